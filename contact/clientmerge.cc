/*
 * Merges one client into another and can take the newest such merge back. ProposeMerge picks a
 * side for each field, MergedImage builds the survivor's record from those sides, and MergeClients
 * stores it, deletes the other client and moves its archived call lines in one transaction.
 * Do-not-call numbers, the pair's decision and call lists follow after the commit, so a failure
 * there doesn't drop the merge. The steps write their old state to the merge log, which UndoMerge
 * reads as its source for putting things back. Both directions refuse when a record differs from
 * the image they expect.
 */
#include "contact/clientmerge.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "calling/callingsettings.h"
#include "calling/donotcall.h"
#include "calling/duplicatedecisions.h"
#include "client/historyarchive.h"
#include "formats/text.h"
#include "platform/files.h"
#include "store/recordfile.h"

namespace orv {
namespace {

// The merge log: one record per part of a merge, keyed by the survivor's
// account key, the merge's time, the part's letter and its number.
//   K  the survivor as it was          G  the merged-away client as it was
//   S  the survivor as written         A  a call line put in the archive
//   R  an archived line of the merged-away client given to the survivor
//   L  a call-list entry changed or taken off (list, place, the entry)
//   D  a do-not-call entry given to the survivor (its number)
//   U  the merge was undone
constexpr int kAccountWidth = 20;
// The merge's time (YYMMDDHHMMSS) and a number that tells merges into the
// same client within one second apart.
constexpr int kTimeWidth = 12;
constexpr int kSerialWidth = 4;
constexpr int kStampWidth = kTimeWidth + kSerialWidth;
// The parts of a log record lie end to end: account at 0, stamp at 20, part letter at 36, number
// at 37, payload at 41.
constexpr int kPartAt = kAccountWidth + kStampWidth;
constexpr int kNumberAt = kPartAt + 1;
constexpr int kNumberWidth = 4;
constexpr int kPayloadAt = kNumberAt + kNumberWidth;
constexpr int kMergeLogLength = kPayloadAt + kClientRecordLength;
static_assert(kMergeLogLength <= 4096);

// An 'L' part's payload: list name, place, what was done (C changed to the
// survivor, X taken off) and the entry's five slots as they were.
constexpr int kListNameWidth = 8;
constexpr int kPlaceWidth = 3;

FileSpec MergeLogSpec() {
  FileSpec s;
  s.record_length = kMergeLogLength;
  s.page_size = 4096;
  // The key covers everything before the payload, so records sort by survivor, then stamp, then
  // part letter, then number. Newest relies on this to find the last merge at the end of a
  // client's range.
  s.keys.push_back(KeySpec{{KeySegment{1, kPayloadAt, 0}}});
  return s;
}

struct MergeLogPart {
  char part = ' ';
  std::string payload;
};

// A merge as its log holds it.
struct LoggedMerge {
  std::string keep;
  std::string stamp;
  // In key order: by part letter, and within a letter in the order in which the parts were added.
  std::vector<MergeLogPart> parts;
  const MergeLogPart* Find(char part) const {
    for (const MergeLogPart& p : parts) {
      if (p.part == part) return &p;
    }
    return nullptr;
  }
};

// Add needs the file open already, while Newest opens it itself. Numbering starts again with each
// object, so one object should write the parts of one merge only; a second stamp would carry on
// with the first one's numbers.
class MergeLog {
 public:
  MergeLog(RecordManager& rm, std::string path) : path_(std::move(path)), file_(rm) {}
  int Open() { return file_.IsOpen() ? rm::kOk : file_.OpenOrMake(path_, MergeLogSpec()).code(); }
  int Add(std::string_view keep, std::string_view stamp, char part, std::string_view payload) {
    std::string r = FitWidth(keep, kAccountWidth) + FitWidth(stamp, kStampWidth) + part +
                    ZeroPad(++numbers_[part], kNumberWidth);
    // A payload longer than a client record is cut, and a shorter one is filled with blanks to the
    // fixed record length, so readers trim what they take out.
    r += std::string(payload.substr(0, kClientRecordLength));
    r.resize(kMergeLogLength, ' ');
    return file_.Insert(std::move(r)).code();
  }
  // The newest merge into `keep`; stamp "" when there is none.
  int Newest(std::string_view keep, LoggedMerge* out) {
    *out = LoggedMerge{std::string(TrimRight(keep)), "", {}};
    // Looking for a merge doesn't create the log: without a file the answer is an empty stamp and
    // kOk.
    if (!file_.IsOpen() && !RecordFileExists(file_.manager(), path_)) return rm::kOk;
    if (const int st = Open(); st != rm::kOk) return st;
    const std::string wanted = FitWidth(keep, kAccountWidth);
    file_.manager().EndReadSnapshot();
    // The blanks, digits and letters of a stored key sort below '~', so this lands just past the
    // client's last record and one step back reaches it. When nothing sorts after it, the last
    // record of the file is the candidate, and the account check in the loop turns away another
    // client's record.
    RecordStatus st =
        file_.GreaterOrEqual(0, wanted + std::string(kPayloadAt - kAccountWidth, '~'));
    st = st.ok() ? file_.Previous(0) : file_.Last(0);
    for (; st.ok(); st = file_.Previous(0)) {
      const std::string_view r(file_.record());
      if (r.substr(0, kAccountWidth) != wanted) break;
      const std::string stamp(r.substr(kAccountWidth, kStampWidth));
      if (out->stamp.empty()) out->stamp = stamp;
      // An older merge into the same client begins here, so the walk stops with one merge
      // collected.
      if (stamp != out->stamp) break;
      out->parts.push_back({r[kPartAt], std::string(r.substr(kPayloadAt))});
    }
    // The walk went backwards, so the parts are turned round into key order; UndoMerge replays the
    // 'L' parts in that order.
    std::reverse(out->parts.begin(), out->parts.end());
    return st.ok() || st.IsEndOfFile() || st.IsNotFound() ? rm::kOk : st.code();
  }

 private:
  std::string path_;
  RecordFile file_;
  std::map<char, int> numbers_;
};

// List name in 8 places, place in 3, the done letter at offset 11, then the five slots, each ended
// by a line feed so that empty slots keep their position.
std::string ListPartPayload(std::string_view list, int place, char done, const CallListEntry& e) {
  return FitWidth(list, kListNameWidth) + ZeroPad(place, kPlaceWidth) + done + e.number + "\n" +
         e.client_name + "\n" + e.date_column + "\n" + e.status + "\n" + e.account_key + "\n";
}

struct ListPart {
  std::string list;
  // Counted from 1, as the list stood when the merge reached the entry.
  int place = 0;
  char done = ' ';
  CallListEntry entry;
};

ListPart ParseListPart(std::string_view payload) {
  ListPart p;
  p.list = TrimRight(payload.substr(0, kListNameWidth));
  p.place = static_cast<int>(LeadingValue(payload.substr(kListNameWidth, kPlaceWidth)));
  p.done = payload[kListNameWidth + kPlaceWidth];
  std::vector<std::string> slots;
  std::string slot;
  // A slot is stored when its line feed comes, so the blanks that fill the log record after the
  // fifth one are dropped.
  for (char c : payload.substr(kListNameWidth + kPlaceWidth + 1)) {
    if (c != '\n') {
      slot += c;
      continue;
    }
    slots.push_back(std::move(slot));
    slot.clear();
  }
  slots.resize(kSlotsPerEntry);
  p.entry = {slots[0], slots[1], slots[2], slots[3], slots[4]};
  return p;
}

bool IsCallLine(int n) { return n >= kFirstHistoryField && n <= kLastHistoryField; }

std::vector<std::string> CallLinesOf(std::string_view record) {
  std::vector<std::string> lines;
  for (int n = kFirstHistoryField; n <= kLastHistoryField; ++n) {
    std::string line = TrimRight(GetField(record, n));
    if (!line.empty()) lines.push_back(std::move(line));
  }
  return lines;
}

// The time of the newest change of each field in `changes`, and of any.
struct ChangeTimes {
  std::map<int, std::string> field;
  std::string any;
};

// Without a history only the call lines count, and then no single field has a time of its own.
ChangeTimes TimesOf(ClientHistory* history, std::string_view record) {
  ChangeTimes t;
  if (history != nullptr) {
    std::vector<ClientChange> changes;
    history->Read(TrimRight(GetField(record, field::kAccountKey)), &changes);
    for (const ClientChange& c : changes) {
      t.any = std::max(t.any, c.time);
      for (const HistoryField& f : c.fields) t.field[f.field] = std::max(t.field[f.field], c.time);
    }
  }
  // A client's last call counts as a change of it too.
  for (const std::string& line : CallLinesOf(record)) {
    const std::string order = CallLineOrder(line);  // YYYYMMDDHHMM
    // Brought to the form of the history's times so that the two compare as text: 202503140915
    // becomes 250314091500.
    t.any = std::max(t.any, order.substr(2) + "00");
  }
  return t;
}

// The newest change of the client `account` as the refusals name it.
std::string NewestChangeOf(ClientFile& file, const std::string& account) {
  std::vector<ClientChange> changes;
  if (file.history() == nullptr || file.history()->Read(account, &changes) != rm::kOk ||
      changes.empty()) {
    return "no change of it is in the history";
  }
  std::string text = ChangeHeading(changes.front(), static_cast<int>(changes.size()));
  if (!changes.front().fields.empty()) text += ", " + FieldChangeText(changes.front().fields[0]);
  return text;
}

std::string AccountOf(std::string_view record) {
  return TrimRight(GetField(record, field::kAccountKey));
}

// Writes `image` over the client the file has just read (its edit copy
// made from it, so that a change another station makes in between is
// merged with it as every save is).
int WriteOverRead(ClientFile& file, const std::string& image) {
  file.record() = image;
  file.LoadEditCopy();
  return file.CallClientFile(kClientSlot, rm::kUpdate, 1, "", site::kSaveEdited);
}

// Runs `body` in one record-manager transaction: committed when it gives
// a result that is done, dropped otherwise.
template <class Body>
MergeResult InOneTransaction(RecordManager& rm, Body body) {
  // When no transaction could be begun here, the body still runs, but its writes are neither
  // committed nor dropped by this function.
  const bool own = BeginTransaction(rm).ok();
  MergeResult r = body();
  if (own) {
    const RecordStatus end = r.Done() ? EndTransaction(rm) : AbortTransaction(rm);
    // A failed commit puts its code into the result, so that the caller doesn't take the merge for
    // stored and go on to the lists.
    if (r.Done() && !end.ok()) r.status = end.code();
  }
  return r;
}

MergeResult Refusal(std::string why) {
  MergeResult r;
  r.refusal = std::move(why);
  return r;
}

// The call lists of the master list, each loaded, changed by `change` and
// saved when it changed; the contact manager's active list in memory.
template <class Change>
int ForEachCallList(const MergePlaces& places, Change change) {
  if (places.master_list.empty()) return 0;
  MasterList master;
  if (!LoadMasterList(places.master_list, master)) return 0;
  int changed = 0;
  for (int i = 1; i <= master.list_count; ++i) {
    const std::string& name = master.name(i);
    // The active list is changed in memory and not saved here; loading its file instead would miss
    // what the contact manager has done to it since.
    const bool active = places.active_list != nullptr && places.active_list->name == name;
    CallList loaded;
    if (!active && !FileExists(CallListPath(places.call_list_directory, name))) continue;
    if (!active && !LoadCallList(places.call_list_directory, name, loaded)) continue;
    CallList& list = active ? *places.active_list : loaded;
    const int n = change(list);
    if (n > 0 && !active) SaveCallList(places.call_list_directory, list);
    changed += n;
  }
  return changed;
}

// Keys come both trimmed and filled to 20 places, so trailing blanks don't count.
bool SameAccount(std::string_view a, std::string_view b) { return TrimRight(a) == TrimRight(b); }

}  // namespace

// The survivor keeps its own search value, account key, account number and change number whatever
// the proposal says, and call lines are combined rather than chosen.
bool ChosenInMerge(int n) {
  return n >= 1 && n <= kFieldCount && Field(n).Stored() && !IsCallLine(n) &&
         n != field::kSearchValue && n != field::kAccountKey && n != field::kAccountNumber &&
         n != field::kChangeNumber;
}

// Recall time and AM/PM go with the recall date, so that a merged client can't get the date of one
// client and the time of the other.
int MergeGroupOf(int n) {
  return n == field::kRecallTime || n == field::kRecallAmPm ? field::kRecallDate : n;
}

// The survivor's value stands unless the other client's is filled in, different and newer. A group
// is judged by its first field alone: with equal recall dates, the survivor's recall time stays
// even if the other client's differs.
MergeProposal ProposeMerge(std::string keep, std::string gone, ClientHistory* history) {
  MergeProposal p;
  p.side.fill(MergeSide::kKeep);
  const ChangeTimes tk = TimesOf(history, keep), tg = TimesOf(history, gone);
  for (int n = 1; n <= kFieldCount; ++n) {
    if (!ChosenInMerge(n) || MergeGroupOf(n) != n) continue;
    const std::string a = TrimRight(GetField(keep, n)), b = TrimRight(GetField(gone, n));
    if (b.empty() || a == b) continue;
    // An empty field of the survivor is filled without looking at any times.
    bool gone_newer = a.empty();
    if (!gone_newer) {
      const std::string ka = tk.field.contains(n) ? tk.field.at(n) : "";
      const std::string kb = tg.field.contains(n) ? tg.field.at(n) : "";
      // A field with no known change has the time "", which sorts before every real one, so a
      // change known on one side wins. When both times are equal or unknown, the client changed
      // last as a whole decides, and a tie there keeps the survivor's value.
      gone_newer = ka != kb ? kb > ka : tg.any > tk.any;
    }
    if (gone_newer) p.side[static_cast<size_t>(n)] = MergeSide::kGone;
  }
  // The other fields of a group now take the side of its first field, which the loop above skipped
  // them for.
  for (int n = 1; n <= kFieldCount; ++n) {
    p.side[static_cast<size_t>(n)] = p.side[static_cast<size_t>(MergeGroupOf(n))];
  }
  p.keep = std::move(keep);
  p.gone = std::move(gone);
  return p;
}

std::string MergedImage(const MergeProposal& p, std::vector<std::string>* archived) {
  std::string out = p.keep;
  for (int n = 1; n <= kFieldCount; ++n) {
    if (ChosenInMerge(n) && p.side[static_cast<size_t>(MergeGroupOf(n))] == MergeSide::kGone) {
      SetField(out, n, GetField(p.gone, n));
    }
  }
  std::vector<std::string> lines = CallLinesOf(p.keep);
  for (std::string& l : CallLinesOf(p.gone)) lines.push_back(std::move(l));
  lines = InDateOrder(std::move(lines));
  // What doesn't fit in the record comes off the front of the date order: with kHistoryLines + 3
  // lines in all, the first 3 go to the archive and the rest stay.
  const size_t older = lines.size() > kHistoryLines ? lines.size() - kHistoryLines : 0;
  archived->assign(lines.begin(), lines.begin() + static_cast<long>(older));
  for (int i = 0; i < kHistoryLines; ++i) {
    const size_t at = older + static_cast<size_t>(i);
    // Slots past the last line are blanked, or lines from the survivor's old record would remain
    // there.
    SetField(out, kFirstHistoryField + i, at < lines.size() ? lines[at] : "");
  }
  SetHistoryCount(out, static_cast<int>(lines.size() - older));
  return out;
}

// The log lies beside the client file under the same name: CLIENTS.DAT gives CLIENTS.MRG.
std::string MergeLogPath(const std::string& client_path) {
  return std::filesystem::path(client_path).replace_extension(".MRG").string();
}

// Refuses a merge without two different account keys. The clients are read inside the transaction,
// the one to go first and the survivor second, because WriteOverRead writes over the client read
// last.
MergeResult MergeClients(ClientFile& file, const MergePlaces& places, const MergeProposal& p,
                         std::string_view initials) {
  const std::string keep = AccountOf(p.keep), gone = AccountOf(p.gone);
  if (keep.empty() || gone.empty() || keep == gone) {
    return Refusal("a client is merged with another client only");
  }
  RecordManager& rm = file.rm();
  HistoryArchive archive(rm, HistoryArchivePath(places.client_file));
  MergeLog log(rm, MergeLogPath(places.client_file));
  // Every file is open before the transaction, whose writes they join.
  if (file.history() != nullptr) file.history()->Open();
  MergeResult r;
  if ((r.status = archive.Open()) != rm::kOk || (r.status = log.Open()) != rm::kOk) return r;
  const ChangeSourceScope source(file, change_source::kMerge);
  std::vector<std::string> archived;
  const std::string merged = MergedImage(p, &archived);
  // The merge's place in the log: after every merge into the survivor
  // before it, however many came within this second.
  const std::string now = file.Timestamp();
  LoggedMerge last;
  if ((r.status = log.Newest(keep, &last)) != rm::kOk) return r;
  // With the last stamp 2503140915070000 and the same second now, the new one is 2503140915070001.
  // A log without a merge has the stamp "", which doesn't match, so the serial is 0 and its digits
  // aren't looked at.
  const bool same_second = last.stamp.substr(0, kTimeWidth) == now;
  const std::string stamp =
      now +
      ZeroPad(same_second ? LeadingValue(last.stamp.substr(kTimeWidth)) + 1 : 0, kSerialWidth);
  rm.EndReadSnapshot();
  r = InOneTransaction(rm, [&]() -> MergeResult {
    MergeResult in;
    in.stamp = stamp;
    // Both clients must be as the person saw them.
    for (const std::string* seen : {&p.gone, &p.keep}) {
      const std::string account = AccountOf(*seen);
      const int st = file.ReadByAccount(account);
      if (st == rm::kKeyNotFound) return Refusal("client " + account + " is no longer in the file");
      if (st != rm::kOk) return in.status = st, in;
      if (file.record() != *seen) {
        return Refusal("client " + account +
                       " has changed since it was shown: " + NewestChangeOf(file, account));
      }
    }
    // Both old images are logged before the first change, in the same transaction, so a stored
    // merge has what its undo needs.
    if ((in.status = log.Add(keep, stamp, 'K', p.keep)) != rm::kOk ||
        (in.status = log.Add(keep, stamp, 'G', p.gone)) != rm::kOk) {
      return in;
    }
    // The file stands on the survivor, read last.
    if ((in.status = WriteOverRead(file, merged)) != rm::kOk) return in;
    // Read back because the save may store something other than the image given to it. UndoMerge
    // compares the survivor with this 'S' part, so it must be the record as stored.
    if ((in.status = file.ReadByAccount(keep)) != rm::kOk) return in;
    in.survivor = file.record();
    if ((in.status = log.Add(keep, stamp, 'S', in.survivor)) != rm::kOk) return in;
    if ((in.status = file.ReadByAccount(gone)) != rm::kOk) return in;
    if ((in.status = file.DeleteShown()) != rm::kOk) return in;
    if ((in.status = archive.Append(keep, archived)) != rm::kOk) return in;
    for (const std::string& line : archived) {
      if ((in.status = log.Add(keep, stamp, 'A', line)) != rm::kOk) return in;
    }
    std::vector<std::string> moved;
    // Logged line by line as 'R', apart from the 'A' lines: the undo returns these to the other
    // client's archive, while the 'A' lines are already in the old records.
    if ((in.status = archive.Move(gone, keep, &moved)) != rm::kOk) return in;
    for (const std::string& line : moved) {
      if ((in.status = log.Add(keep, stamp, 'R', line)) != rm::kOk) return in;
    }
    in.archived = static_cast<long long>(archived.size() + moved.size());
    return in;
  });
  if (!r.Done()) return r;
  // The last client read in the transaction was the deleted one, so the file is put back on the
  // survivor.
  file.ReadByAccount(keep);

  // What lives outside the client file follows: the pair's decision, the
  // do-not-call mark and the call-list entries.
  calling::DuplicateDecisions decisions(rm);
  if (decisions.OpenOrMake(calling::DuplicateDecisionsPath(places.client_file)) == rm::kOk) {
    // The log's time has a two-digit year, and "20" in front makes it four: 250314091507 becomes
    // 20250314091507.
    decisions.Set(keep, gone, calling::PairDecision::kMerged, "20" + now, initials);
  }
  const std::string dnc_path = calling::CallingPaths::Beside(places.client_file).do_not_call;
  // A merge doesn't create a do-not-call file where there is none.
  if (RecordFileExists(rm, dnc_path)) {
    calling::DoNotCallList dnc(rm);
    std::vector<std::string> numbers;
    if (dnc.OpenOrMake(dnc_path) == rm::kOk && dnc.Reassign(gone, keep, &numbers) == rm::kOk) {
      for (const std::string& n : numbers) log.Add(keep, stamp, 'D', n);
      r.do_not_call = static_cast<int>(numbers.size());
    }
  }
  const std::string keep_name = GetField(r.survivor, field::kName);
  // Each list ends with no entry for the merged-away client. Its first entry is turned into the
  // survivor's, unless the survivor is already listed; entries after that are taken off, so the
  // merge adds no second entry for the survivor.
  r.list_entries = ForEachCallList(places, [&](CallList& list) {
    const bool has_keep =
        std::any_of(list.entries.begin(), list.entries.end(),
                    [&](const CallListEntry& e) { return SameAccount(e.account_key, keep); });
    int moved = 0;
    bool keep_there = has_keep;
    for (int k = 1; k <= list.count(); ++k) {
      CallListEntry& e = list.entry(k);
      if (!SameAccount(e.account_key, gone)) continue;
      // Logged before the entry is changed or deleted, since the payload must hold its old slots.
      log.Add(keep, stamp, 'L', ListPartPayload(list.name, k, keep_there ? 'X' : 'C', e));
      ++moved;
      if (keep_there) {
        // The next entry moves up into this place, so k steps back to look at the same place
        // again.
        DeleteEntry(list, k--);
        continue;
      }
      e.account_key = FitWidth(keep, kAccountWidth);
      e.client_name = keep_name;
      keep_there = true;
    }
    return moved;
  });
  return r;
}

// Takes back the newest merge into this client. It needs the merged-away account key to be free
// and the survivor to be exactly as the merge left it; otherwise a later change would be lost
// under the old image.
MergeResult UndoMerge(ClientFile& file, const MergePlaces& places, std::string_view keep_key) {
  const std::string keep = TrimRight(keep_key);
  RecordManager& rm = file.rm();
  MergeLog log(rm, MergeLogPath(places.client_file));
  LoggedMerge m;
  MergeResult r;
  if ((r.status = log.Newest(keep, &m)) != rm::kOk) return r;
  const MergeLogPart* k = m.Find('K');
  const MergeLogPart* g = m.Find('G');
  const MergeLogPart* s = m.Find('S');
  if (m.stamp.empty() || k == nullptr || g == nullptr || s == nullptr) {
    return Refusal("no merge into client " + keep + " is in the merge log");
  }
  // The mark has the stamp of the merge it undid, so that merge remains the newest one and an
  // earlier merge isn't reached through it.
  if (m.Find('U') != nullptr) return Refusal("the last merge into client " + keep + " is undone");
  const std::string keep_image = k->payload.substr(0, kClientRecordLength);
  const std::string gone_image = g->payload.substr(0, kClientRecordLength);
  const std::string survivor = s->payload.substr(0, kClientRecordLength);
  const std::string gone = AccountOf(gone_image);
  HistoryArchive archive(rm, HistoryArchivePath(places.client_file));
  if (file.history() != nullptr) file.history()->Open();
  if ((r.status = archive.Open()) != rm::kOk || (r.status = log.Open()) != rm::kOk) return r;
  const ChangeSourceScope source(file, change_source::kMergeUndo);
  rm.EndReadSnapshot();
  r = InOneTransaction(rm, [&]() -> MergeResult {
    MergeResult in;
    int st = file.ReadByAccount(gone);
    if (st == rm::kOk) return Refusal("a client with account key " + gone + " is in the file");
    // The expected answer here is kKeyNotFound; any other status is a read failure and ends the
    // undo.
    if (st != rm::kKeyNotFound) return in.status = st, in;
    st = file.ReadByAccount(keep);
    if (st == rm::kKeyNotFound) return Refusal("client " + keep + " is no longer in the file");
    if (st != rm::kOk) return in.status = st, in;
    if (file.record() != survivor) {
      return Refusal("client " + keep +
                     " has changed since the merge: " + NewestChangeOf(file, keep));
    }
    if ((in.status = WriteOverRead(file, keep_image)) != rm::kOk) return in;
    // The survivor has its old image again, and the other client is now inserted as a new record
    // from its logged image.
    file.record() = gone_image;
    file.LoadEditCopy();
    in.status = file.CallClientFile(kClientSlot, rm::kInsert, 1, "", site::kSaveNew);
    if (in.status != rm::kOk) return in;
    std::vector<std::string> added, given;
    for (const MergeLogPart& part : m.parts) {
      if (part.part == 'A') added.push_back(TrimRight(part.payload));
      if (part.part == 'R') given.push_back(TrimRight(part.payload));
    }
    // Both kinds leave the survivor's archive, but only the 'R' lines are appended to the other
    // client's. The 'A' lines are back among the call lines of the two restored records and would
    // otherwise be held twice.
    std::vector<std::string> both = added;
    both.insert(both.end(), given.begin(), given.end());
    if ((in.status = archive.Remove(keep, both)) != rm::kOk) return in;
    if ((in.status = archive.Append(gone, given)) != rm::kOk) return in;
    // Written in the same transaction, so the mark is stored together with the undo or not at all.
    in.status = log.Add(keep, m.stamp, 'U', "");
    return in;
  });
  if (!r.Done()) return r;
  file.ReadByAccount(keep);

  calling::DuplicateDecisions decisions(rm);
  if (decisions.OpenOrMake(calling::DuplicateDecisionsPath(places.client_file)) == rm::kOk) {
    decisions.Clear(keep, gone);
  }
  std::vector<std::string> numbers;
  std::vector<ListPart> lists;
  for (const MergeLogPart& part : m.parts) {
    // Only the numbers this merge moved go back; the ones the survivor had before stay with it.
    if (part.part == 'D') numbers.push_back(TrimRight(part.payload));
    if (part.part == 'L') lists.push_back(ParseListPart(part.payload));
  }
  const std::string dnc_path = calling::CallingPaths::Beside(places.client_file).do_not_call;
  if (!numbers.empty() && RecordFileExists(rm, dnc_path)) {
    calling::DoNotCallList dnc(rm);
    if (dnc.OpenOrMake(dnc_path) == rm::kOk) dnc.ReassignNumbers(numbers, gone);
    r.do_not_call = static_cast<int>(numbers.size());
  }
  r.list_entries = ForEachCallList(places, [&](CallList& list) {
    int put_back = 0;
    // In the order the merge met them, so that the places are right again.
    for (const ListPart& part : lists) {
      if (part.list != list.name) continue;
      ++put_back;
      if (part.done == 'X') {
        CallListEntry e = part.entry;
        // Places count from 1 and positions from 0, so place 3 goes in before position 2. In a
        // list that has become shorter than that, the entry goes to the end.
        list.entries.insert(list.entries.begin() + std::min(part.place - 1, list.count()), e);
        Renumber(list);
        continue;
      }
      // The entry at its place, else the survivor's first entry.
      int at = part.place;
      // The list may have changed since the merge, so the logged place counts only if the survivor
      // still stands there.
      if (at < 1 || at > list.count() || !SameAccount(list.entry(at).account_key, keep)) {
        at = 0;
        for (int i = 1; i <= list.count() && at == 0; ++i) {
          if (SameAccount(list.entry(i).account_key, keep)) at = i;
        }
      }
      if (at == 0) continue;
      // Only the client's key and name go back; the number, date and status keep what the list
      // holds now.
      list.entry(at).account_key = part.entry.account_key;
      list.entry(at).client_name = part.entry.client_name;
    }
    return put_back;
  });
  return r;
}

// The account key of the client last merged into `keep`, or "" when there is no merge, the log
// can't be read or that merge is undone.
std::string MergedAwayInto(RecordManager& rm, const std::string& client_path,
                           std::string_view keep) {
  MergeLog log(rm, MergeLogPath(client_path));
  LoggedMerge m;
  if (log.Newest(keep, &m) != rm::kOk || m.Find('U') != nullptr) return "";
  const MergeLogPart* g = m.Find('G');
  return g == nullptr ? "" : AccountOf(g->payload);
}

}  // namespace orv
