/*
 * Turns calls into fixed-width archive records and back, and stores them in a keyed file whose
 * second key refuses a call it already holds. A call starts as a history line, becomes an
 * ArchivedCall in CallOfHistoryLine and is written by Insert. AppendCallArchive does this for one
 * call on a block of its own, while ImportCallArchive walks a whole client file and writes its
 * history lines in batches. Both take a duplicate key as "already there" and not as a failure, so
 * repeating either adds no second copy.
 */
#include "client/callarchive.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "client/callline.h"
#include "client/clientrecord.h"
#include "client/datesub.h"
#include "formats/text.h"

namespace orv {

namespace {

// Positions count from 1, as in the record layout, hence the minus one. The fields behind this one
// keep their places because the text is fitted to `width` before it replaces that many characters.
void Put(std::string& record, size_t position, std::string_view text, size_t width) {
  record.replace(position - 1, width, FitWidth(text, width));
}

// A field that does not lie wholly inside the record comes back empty, not cut short. The size
// test also keeps substr from throwing on a start past the end.
std::string Take(std::string_view record, size_t position, size_t width) {
  if (record.size() < position - 1 + width) return "";
  return std::string(record.substr(position - 1, width));
}

// Stricter than atoi, which would take blanks, a sign or trailing letters; an empty text is no
// number either.
bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (const char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// MM/DD/YY of a history line as YYYYMMDD; "" when it is not a date.
std::string ArchiveDate(std::string_view shown) {
  if (shown.size() < 8 || shown[2] != '/' || shown[5] != '/') return "";
  const std::string_view mm = shown.substr(0, 2), dd = shown.substr(3, 2), yy = shown.substr(6, 2);
  if (!AllDigits(mm) || !AllDigits(dd) || !AllDigits(yy)) return "";
  const int month = std::atoi(std::string(mm).c_str()), day = std::atoi(std::string(dd).c_str());
  // "13/01/26" has the right shape and digits and is turned away here by its month.
  if (month < 1 || month > 12 || day < 1 || day > 31) return "";
  // Year first, so that comparing dates as text puts them in calendar order: "12/22/26" becomes
  // "20261222".
  return ZeroPad(FullYear(std::atoi(std::string(yy).c_str())), 4) + std::string(mm) +
         std::string(dd);
}

// One call on the archive's own block: open (or make), `op`, close.
int WithArchive(RecordManager& rm, const std::string& path,
                const std::function<int(PositionBlock&)>& work) {
  PositionBlock block;
  const int opened = OpenOrCreateRecordFile(rm, block, path, CallArchiveSpec(), rm::kOpenNormal);
  if (opened != rm::kOk) return opened;
  const int st = work(block);
  std::string data, key;
  uint16_t length = 0;
  const int closed = rm.Call(rm::kClose, block, data, length, key, 0);
  // The block is closed after failed work too. The status of the work goes first; that of the
  // close is reported when the work went well.
  return st != rm::kOk ? st : closed;
}

// Inserts `call`; kOk when it went in, kDuplicateKey when it was there.
int Insert(RecordManager& rm, PositionBlock& block, const ArchivedCall& call) {
  std::string data = CallArchiveRecord(call), key(64, ' ');
  uint16_t length = kCallArchiveLength;
  return rm.Call(rm::kInsert, block, data, length, key, 0);
}

}  // namespace

FileSpec CallArchiveSpec() {
  constexpr uint16_t kDup = rm::kDuplicates | rm::kModifiable;
  constexpr uint16_t kUnique = rm::kModifiable;
  FileSpec s;
  s.record_length = kCallArchiveLength;
  s.page_size = 1024;
  s.keys.push_back(KeySpec{{KeySegment{1, 13, kDup}}});
  // Key 1 joins bytes 14-33, 1-13 and 34-48, 48 bytes in all. Call type, list, name, history line
  // and source lie outside it, so an imported copy of a logged call is a duplicate although its
  // source and list differ. The segmented flag says that another segment follows, so the last one
  // goes without it.
  s.keys.push_back(
      KeySpec{{KeySegment{14, 20, kUnique | rm::kSegmented},
               KeySegment{1, 13, kUnique | rm::kSegmented}, KeySegment{34, 15, kUnique}}});
  return s;
}

std::string CallArchivePath(const std::string& client_file_path) {
  const size_t slash = client_file_path.rfind('/');
  const size_t dot = client_file_path.rfind('.');
  // A dot counts when it comes after the last slash. In "/da.ta/CLIENTS" it belongs to the
  // directory, so nothing is cut and ".ARC" is added to the whole path.
  const bool has_extension =
      dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (has_extension ? client_file_path.substr(0, dot) : client_file_path) + ".ARC";
}

std::string CallArchiveRecord(const ArchivedCall& c) {
  std::string r(kCallArchiveLength, ' ');
  Put(r, 1, c.date, 8);
  Put(r, 9, c.time, 5);
  Put(r, 14, c.account, 20);
  Put(r, 34, c.initials, 3);
  // The length is part of key 1 and has three places: 7 is stored as "007", and 1200 as "999".
  Put(r, 37, ZeroPad(std::clamp(c.minutes, 0, 999), 3), 3);
  Put(r, 40, c.objectives, 3);
  Put(r, 43, c.evaluations, 3);
  Put(r, 46, c.results, 3);
  Put(r, 49, std::string(1, c.call_type), 1);
  Put(r, 50, c.list, 8);
  Put(r, 58, c.client_name, 30);
  Put(r, 88, c.history_line, 74);
  Put(r, 162, std::string(1, c.source), 1);
  return r;
}

// Names and other free text lose their trailing blanks, but the three-character codes keep theirs,
// because the place of a code says which objective it belongs to. Fields missing from a short
// record come back as empty text, 0 minutes or a blank character.
ArchivedCall ParseCallArchiveRecord(std::string_view r) {
  ArchivedCall c;
  c.date = Take(r, 1, 8);
  c.time = Take(r, 9, 5);
  c.account = TrimRight(Take(r, 14, 20));
  c.initials = TrimRight(Take(r, 34, 3));
  c.minutes = std::atoi(Take(r, 37, 3).c_str());
  c.objectives = Take(r, 40, 3);
  c.evaluations = Take(r, 43, 3);
  c.results = Take(r, 46, 3);
  const std::string type = Take(r, 49, 1);
  c.call_type = type.empty() ? ' ' : type[0];
  c.list = TrimRight(Take(r, 50, 8));
  c.client_name = TrimRight(Take(r, 58, 30));
  c.history_line = Take(r, 88, 74);
  const std::string source = Take(r, 162, 1);
  c.source = source.empty() ? ' ' : source[0];
  return c;
}

std::optional<ArchivedCall> CallOfHistoryLine(std::string_view client_record,
                                              std::string_view history_line, std::string_view list,
                                              char source) {
  // Brought to full width first, so the fixed places read below exist even when the line was
  // short.
  const std::string line = FitWidth(history_line, kHistoryWidth);
  ArchivedCall c;
  const auto at = [&line](size_t place, size_t width) { return line.substr(place - 1, width); };
  c.date = ArchiveDate(at(call_line::kDate, 8));
  if (c.date.empty()) return std::nullopt;
  const std::string rec(client_record);
  c.time = at(call_line::kTime, 5);
  c.minutes = std::atoi(at(call_line::kLength, call_line::kLengthWidth).c_str());
  c.initials = TrimRight(at(call_line::kInitials, 3));
  c.objectives = at(call_line::kObjectives, call_line::kObjectiveCount);
  c.evaluations = at(call_line::kEvaluations, call_line::kObjectiveCount);
  c.results = at(call_line::kResults, 3);
  c.call_type = line[call_line::kCallType - 1];
  c.list = TrimRight(list);
  // The line does not name its client; account and name come from the client record.
  c.account = TrimRight(GetField(rec, field::kAccountKey));
  c.client_name = TrimRight(GetField(rec, field::kName));
  c.history_line = line;
  c.source = source;
  return c;
}

int AppendCallArchive(RecordManager& rm, const std::string& path, const ArchivedCall& call) {
  return WithArchive(rm, path, [&](PositionBlock& block) {
    const int st = Insert(rm, block, call);
    // Mapped inside the work, so that WithArchive sees success and goes on to report the status of
    // the close.
    return st == rm::kDuplicateKey ? rm::kOk : st;
  });
}

ArchiveImport ImportCallArchive(RecordManager& rm, const std::string& client_path,
                                const std::string& archive_path) {
  ArchiveImport result;
  PositionBlock clients;
  std::string record(kClientRecordLength, ' '), key = client_path + '\0';
  uint16_t length = kClientRecordLength;
  // The client file is opened before the archive, so a missing one ends the import without making
  // an archive.
  result.status = rm.Call(rm::kOpen, clients, record, length, key, rm::kOpenReadOnly);
  if (result.status != rm::kOk) return result;
  result.status = WithArchive(rm, archive_path, [&](PositionBlock& archive) {
    // The calls go in batches of one transaction each, between which other
    // stations logging calls get their turn.
    constexpr long long kBatch = 500;
    std::string k(64, ' '), none;
    uint16_t none_length = 0;
    const auto transaction = [&](int op) { return rm.Call(op, archive, none, none_length, k, 0); };
    bool open = false;
    // Ends the open transaction: commit on kOk, else abort. The status that led to an abort is
    // returned, not that of the abort itself. With no transaction open, `st` passes straight
    // through.
    const auto end_batch = [&](int st) {
      if (!open) return st;
      open = false;
      const int end = transaction(st == rm::kOk ? rm::kEndTransaction : rm::kAbortTransaction);
      return st == rm::kOk ? end : st;
    };
    for (int st = rm.Call(rm::kGetFirst, clients, record, length, k, 0); st != rm::kEndOfFile;
         st = rm.Call(rm::kGetNext, clients, record, length, k, 0)) {
      if (st != rm::kOk) return end_batch(st);
      // Begun once a client has been read, so an empty client file starts no transaction.
      if (!open) {
        if (const int begun = transaction(rm::kBeginTransaction); begun != rm::kOk) return begun;
        open = true;
      }
      if (++result.clients % kBatch == 0) {
        if (const int ended = end_batch(rm::kOk); ended != rm::kOk) return ended;
        RecordManager::PauseForWaitingStations();
      }
      const int count = HistoryCountValue(record);
      for (int n = 1; n <= count; ++n) {
        // A history line does not tell which call list it came from, so the list stays blank.
        const auto call =
            CallOfHistoryLine(record, GetField(record, kFirstHistoryField + n - 1), "", 'H');
        if (!call) {
          ++result.damaged;
          continue;
        }
        const int in = Insert(rm, archive, *call);
        if (in == rm::kDuplicateKey) {
          ++result.present;
        } else if (in != rm::kOk) {
          return end_batch(in);
        } else {
          ++result.calls;
        }
      }
      // The next read gets the full record length again, whatever the last one left in the
      // variable.
      length = kClientRecordLength;
    }
    return end_batch(rm::kOk);
  });
  std::string data;
  rm.Call(rm::kClose, clients, data, length, key, 0);
  return result;
}

}  // namespace orv
