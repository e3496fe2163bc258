/*
 * Keeps call lists and the master list of their names in memory and converts both to and from text
 * files. Entries and names are numbered from 1, while the vectors and lines beneath count from 0.
 * The editing functions change only the structure passed to them; the Save functions write it out.
 * Loading goes through the FromLines functions, which also rebuild what the files do not hold: the
 * full flag, the number of names and the position of the current one.
 */
#include "contact/calllistfile.h"

#include <algorithm>

#include "client/datesub.h"
#include "formats/text.h"
#include "platform/files.h"

namespace orv {
namespace {

constexpr int kMasterLines = 1 + 2 * kMaxCallLists;

// Must follow each change in the number of entries, since AppendEntry refuses on this flag even
// when there is room.
void SetFullFlag(CallList& list) { list.full = list.count() >= kCallListLimit; }

}  // namespace

std::string ShownCount(int n) { return FitWidth(NumberText(n), 2); }

void Renumber(CallList& list, int from) {
  for (int k = std::max(from, 1); k <= list.count(); ++k) list.entry(k).number = ShownCount(k);
}

// The number the entry arrives with is overwritten by its position at the end of the list.
bool AppendEntry(CallList& list, CallListEntry entry) {
  if (list.full || list.count() >= kCallListLimit) {
    list.full = true;
    return false;
  }
  entry.number = ShownCount(list.count() + 1);
  list.entries.push_back(std::move(entry));
  SetFullFlag(list);
  return true;
}

// An invalid `k` is ignored. Deleting 3 of 5 turns entries 4 and 5 into 3 and 4, so renumbering
// starts at `k`.
void DeleteEntry(CallList& list, int k) {
  if (k < 1 || k > list.count()) return;
  list.entries.erase(list.entries.begin() + (k - 1));
  Renumber(list, k);
  SetFullFlag(list);
}

// `to` is the position in the finished list, because the entry is taken out before it is put back.
// With A B C D, moving 1 to 3 leaves B C D, then gives B C A D. Moving to the last position
// inserts at the end of the shortened list, which is still valid.
bool MoveEntry(CallList& list, int from, int to) {
  const int n = list.count();
  if (from < 1 || from > n || to < 1 || to > n) return false;
  CallListEntry kept = std::move(list.entry(from));
  list.entries.erase(list.entries.begin() + (from - 1));
  list.entries.insert(list.entries.begin() + (to - 1), std::move(kept));
  Renumber(list, std::min(from, to));
  SetFullFlag(list);
  return true;
}

// Three passes set the priority: an entry marked kStatusNext, then a call-back that is due, then
// one whose status does not begin with "C". Within a pass, list order decides, so the first due
// call-back wins even if a later entry has an earlier time.
std::optional<int> NextToCall(const CallList& list, std::string_view now) {
  for (int k = 1; k <= list.count(); ++k) {
    if (list.entry(k).status == kStatusNext) return k;
  }
  for (int k = 1; k <= list.count(); ++k) {
    const std::string& s = list.entry(k).status;
    if (s.find(':') == std::string::npos) continue;
    // The time follows a one-letter mark: "C14:30" gives "14:30", due when `now` is "14:45".
    // Comparing as text works because both are zero-padded 24-hour times; at "14:00" the entry is
    // not due, and its "C" keeps it out of the last pass too.
    const std::string_view time = std::string_view(s).substr(1, 5);
    if (time <= now) return k;
  }
  for (int k = 1; k <= list.count(); ++k) {
    if (list.entry(k).status.empty() || list.entry(k).status[0] != 'C') return k;
  }
  return std::nullopt;
}

std::string RecallStatus(std::string_view recall_time, std::string_view am_pm) {
  const int hour = static_cast<int>(LeadingValue(recall_time));
  // Only hours 1 to 11 move to the afternoon: "02:30" with P becomes "C14:30", while "12:15" with
  // P stays "C12:15". NextToCall relies on this form, the letter and then five characters of time.
  const bool afternoon = Trim(am_pm) == "P" && hour >= 1 && hour <= 11;
  const std::string time = AddMinutes(recall_time, afternoon ? 720 : 0);
  if (time == "00:00") return std::string(kStatusUnmarked);
  return "C" + time;
}

// The number of names and the current position are not set here; the callers in this file run
// RecountMasterList afterwards.
MasterList DefaultMasterList() {
  MasterList m;
  m.current_name = std::string(kNoCallList);
  m.names.fill(std::string(kEmptyListName));
  m.counts.fill("0");
  return m;
}

// The names end at the first empty slot, so a name after a gap is not counted. The count must be
// settled before PositionOfName runs, as that searches only the counted names and gives 0 for one
// it does not find.
void RecountMasterList(MasterList& master) {
  master.list_count = kMaxCallLists;
  for (int i = 1; i <= kMaxCallLists; ++i) {
    if (master.name(i) == kEmptyListName) {
      master.list_count = i - 1;
      break;
    }
  }
  master.current_index = PositionOfName(master, master.current_name);
}

int PositionOfName(const MasterList& master, std::string_view name) {
  for (int i = 1; i <= master.list_count; ++i) {
    if (master.name(i) == name) return i;
  }
  return 0;
}

// Searches every slot, unlike PositionOfName, so the name of an empty slot is found as well.
bool HasName(const MasterList& master, std::string_view name) {
  return std::find(master.names.begin(), master.names.end(), name) != master.names.end();
}

bool RemoveName(MasterList& master, int i) {
  const int n = master.list_count;
  if (i < 1 || i > n) return false;
  // Names and counts shift together so that each count stays with its list; the slot freed at the
  // end becomes empty.
  for (int j = i; j < n; ++j) {
    master.name(j) = master.name(j + 1);
    master.count(j) = master.count(j + 1);
  }
  master.name(n) = std::string(kEmptyListName);
  master.count(n) = "0 ";
  master.list_count = n - 1;
  return true;
}

std::string CallListPath(std::string_view directory, std::string_view name) {
  return std::string(directory) + std::string(name) + ".CL";
}

CallList CallListFromLines(std::string_view name, const std::vector<std::string>& lines) {
  CallList list;
  list.name = std::string(name);
  // The added 1 lets the last entry lack its final line: 9 lines at five to an entry make 2
  // entries, the second with an empty account key. Entries past the limit are dropped.
  const int count = std::min(static_cast<int>((lines.size() + 1) / kSlotsPerEntry), kCallListLimit);
  auto slot = [&](size_t i) { return i < lines.size() ? lines[i] : std::string(); };
  for (int k = 0; k < count; ++k) {
    const size_t base = static_cast<size_t>(k) * kSlotsPerEntry;
    list.entries.push_back(CallListEntry{.number = slot(base),
                                         .client_name = slot(base + 1),
                                         .date_column = slot(base + 2),
                                         .status = slot(base + 3),
                                         .account_key = slot(base + 4)});
  }
  SetFullFlag(list);
  return list;
}

std::vector<std::string> CallListLines(const CallList& list) {
  std::vector<std::string> lines;
  lines.reserve(static_cast<size_t>(list.count()) * kSlotsPerEntry + 1);
  for (const CallListEntry& e : list.entries) {
    lines.push_back(e.number);
    lines.push_back(e.client_name);
    lines.push_back(e.date_column);
    lines.push_back(e.status);
    lines.push_back(e.account_key);
  }
  // The closing empty line makes no entry when read back: 2 entries give 11 lines, and (11 + 1) /
  // 5 is still 2.
  lines.emplace_back();
  return lines;
}

MasterList MasterListFromLines(const std::vector<std::string>& lines) {
  // Starting from the defaults leaves usable values in the slots a short file does not reach.
  MasterList m = DefaultMasterList();
  if (!lines.empty() && !Trim(lines[0]).empty()) m.current_name = lines[0];
  for (int i = 1; i <= kMaxCallLists; ++i) {
    const size_t name_line = static_cast<size_t>(i);
    const size_t count_line = static_cast<size_t>(i + kMaxCallLists);
    if (name_line < lines.size()) m.name(i) = lines[name_line];
    if (count_line < lines.size()) m.count(i) = lines[count_line];
  }
  RecountMasterList(m);
  return m;
}

std::vector<std::string> MasterListLines(const MasterList& master) {
  std::vector<std::string> lines;
  lines.reserve(kMasterLines);
  lines.push_back(master.current_name);
  for (const std::string& n : master.names) lines.push_back(n);
  for (const std::string& c : master.counts) lines.push_back(c);
  return lines;
}

bool LoadCallList(std::string_view directory, std::string_view name, CallList& list) {
  const std::string path = CallListPath(directory, name);
  // Cleared before reading, so after a failure the caller holds an empty list under the new name,
  // not the previous entries.
  list = CallList{};
  list.name = std::string(name);
  if (!FileExists(path) && !WriteTextLines(path, {})) return false;
  const auto lines = ReadTextLines(path);
  if (!lines) return false;
  list = CallListFromLines(name, *lines);
  return true;
}

bool SaveCallList(std::string_view directory, const CallList& list) {
  // A list that is not active has nothing to write, which counts as success.
  if (!list.active()) return true;
  return WriteTextLines(CallListPath(directory, list.name), CallListLines(list));
}

bool LoadMasterList(const std::string& path, MasterList& master) {
  master = DefaultMasterList();
  RecountMasterList(master);
  if (!FileExists(path) && !SaveMasterList(path, master)) return false;
  const auto lines = ReadTextLines(path);
  if (!lines) return false;
  master = MasterListFromLines(*lines);
  return true;
}

bool SaveMasterList(const std::string& path, const MasterList& master) {
  return WriteTextLines(path, MasterListLines(master));
}

}  // namespace orv
