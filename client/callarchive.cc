#include "client/callarchive.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "client/callline.h"
#include "client/clientrecord.h"
#include "client/datesub.h"
#include "formats/text.h"
#include "store/batchwriter.h"
#include "store/recordfile.h"

namespace orv {

namespace {

void Put(std::string& record, size_t position, std::string_view text, size_t width) {
  record.replace(position - 1, width, FitWidth(text, width));
}

std::string Take(std::string_view record, size_t position, size_t width) {
  if (record.size() < position - 1 + width) return "";
  return std::string(record.substr(position - 1, width));
}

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
  if (month < 1 || month > 12 || day < 1 || day > 31) return "";
  return ZeroPad(FullYear(std::atoi(std::string(yy).c_str())), 4) + std::string(mm) +
         std::string(dd);
}

// Work on the archive, opened (or made) for it and closed after.
int WithArchive(RecordManager& rm, const std::string& path,
                const std::function<int(RecordFile&)>& work) {
  RecordFile archive(rm);
  const RecordStatus opened = archive.OpenOrMake(path, CallArchiveSpec());
  if (!opened.ok()) return opened.code();
  const int st = work(archive);
  const RecordStatus closed = archive.Close();
  return st != rm::kOk ? st : closed.code();
}

}  // namespace

FileSpec CallArchiveSpec() {
  constexpr uint16_t kDup = rm::kDuplicates | rm::kModifiable;
  constexpr uint16_t kUnique = rm::kModifiable;
  FileSpec s;
  s.record_length = kCallArchiveLength;
  s.page_size = 1024;
  s.keys.push_back(KeySpec{{KeySegment{1, 13, kDup}}});
  s.keys.push_back(
      KeySpec{{KeySegment{14, 20, kUnique | rm::kSegmented},
               KeySegment{1, 13, kUnique | rm::kSegmented}, KeySegment{34, 15, kUnique}}});
  return s;
}

std::string CallArchivePath(const std::string& client_file_path) {
  const size_t slash = client_file_path.rfind('/');
  const size_t dot = client_file_path.rfind('.');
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
  c.account = TrimRight(GetField(rec, field::kAccountKey));
  c.client_name = TrimRight(GetField(rec, field::kName));
  c.history_line = line;
  c.source = source;
  return c;
}

int AppendCallArchive(RecordManager& rm, const std::string& path, const ArchivedCall& call) {
  return WithArchive(rm, path, [&](RecordFile& archive) {
    const RecordStatus st = archive.Insert(CallArchiveRecord(call));
    return st.IsDuplicateKey() ? rm::kOk : st.code();
  });
}

ArchiveImport ImportCallArchive(RecordManager& rm, const std::string& client_path,
                                const std::string& archive_path) {
  ArchiveImport result;
  RecordFile clients(rm);
  result.status = clients.Open(client_path, OpenMode::kReadOnly).code();
  if (result.status != rm::kOk) return result;
  result.status = WithArchive(rm, archive_path, [&](RecordFile& archive) {
    // The calls go in batches of the calls of 500 clients, one transaction
    // each, between which other stations logging calls get their turn.
    BatchWriter batch(archive, {.batch = 500});
    const auto stop = [&](RecordStatus st) {
      batch.Abort();
      return st.code();
    };
    RecordStatus st = clients.First(0);
    for (; st.ok(); st = clients.Next(0)) {
      if (const RecordStatus begun = batch.Begin(); !begun.ok()) return begun.code();
      ++result.clients;
      const std::string& record = clients.record();
      const int count = HistoryCountValue(record);
      for (int n = 1; n <= count; ++n) {
        const auto call =
            CallOfHistoryLine(record, GetField(record, kFirstHistoryField + n - 1), "", 'H');
        if (!call) {
          ++result.damaged;
          continue;
        }
        const RecordStatus in = archive.Insert(CallArchiveRecord(*call));
        if (in.IsDuplicateKey()) {
          ++result.present;
        } else if (!in.ok()) {
          return stop(in);
        } else {
          ++result.calls;
        }
      }
      if (const RecordStatus ended = batch.Wrote(); !ended.ok()) return ended.code();
    }
    if (!st.IsEndOfFile()) return stop(st);
    return batch.Finish().code();
  });
  return result;
}

}  // namespace orv
