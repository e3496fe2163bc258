#pragma once
// Call lists as data and files: the active call list (up to 99 entries of
// five text slots each) in its ".CL" file, and the master list of up to
// nine call-list names in its ".CLM" file. Both are plain text, one slot
// or value per line, CR LF.
//
// The operations here are pure list work and file transfer; the screens
// that use them live in contact/calllists.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

inline constexpr int kCallListLimit = 99;
inline constexpr int kMaxCallLists = 9;
inline constexpr int kSlotsPerEntry = 5;
inline constexpr std::string_view kNoCallList = "none";
inline constexpr std::string_view kEmptyListName = ".";

// Status marks.
inline constexpr std::string_view kStatusUnmarked = "      ";
inline constexpr std::string_view kStatusNext = "Next  ";
inline constexpr std::string_view kStatusCalled = "Called";
// Outside the client's calling hours for the rest of the station's day;
// the date column says when it may be called.
inline constexpr std::string_view kStatusClosed = "Closed";
inline constexpr std::string_view kDateDeleted = "Deleted";
inline constexpr std::string_view kDateDoNotCall =
    "DoNotCall";  // the client is on the do-not-call list
inline constexpr std::string_view kDateNoHours = "NoHours";  // no allowed hour in 28 days

struct CallListEntry {
  std::string number;       // position, 2 characters left-justified ("1 ", "12")
  std::string client_name;  // client field 1, 30 characters with its blanks
  // Last call "MM/DD/YY ", today + "n", today, "Deleted" or "DoNotCall";
  // with status "Closed", when the client may be called ("Tue 09:00",
  // "03/22/27 ") or "NoHours".
  std::string date_column;
  std::string status;       // six blanks, "Next  ", "Called", "Closed" or "C" + HH:MM
  std::string account_key;  // client field 95, 20 characters (key 1)

  bool operator==(const CallListEntry&) const = default;
};

struct CallList {
  std::string name = "none";           // at most 8 characters; "none" when no list is active
  std::vector<CallListEntry> entries;  // in call order; entry k is entries[k - 1]
  bool full = false;                   // the limit of 99 is reached

  int count() const { return static_cast<int>(entries.size()); }
  bool active() const { return name != kNoCallList; }
  // Entry k (1-based); k must be in 1..count().
  CallListEntry& entry(int k) { return entries[static_cast<size_t>(k - 1)]; }
  const CallListEntry& entry(int k) const { return entries[static_cast<size_t>(k - 1)]; }
  // No entries, not full; the name stays.
  void Clear() {
    entries.clear();
    full = false;
  }
};

struct MasterList {
  std::string current_name = "none";
  std::array<std::string, kMaxCallLists> names;   // "." marks an empty position
  std::array<std::string, kMaxCallLists> counts;  // as shown, e.g. "7 "; "0" when fresh
  int list_count = 0;                             // names before the first "."
  int current_index = 0;                          // 1..9, 0 when none

  // Name and count of position i (1..9).
  std::string& name(int i) { return names[static_cast<size_t>(i - 1)]; }
  const std::string& name(int i) const { return names[static_cast<size_t>(i - 1)]; }
  std::string& count(int i) { return counts[static_cast<size_t>(i - 1)]; }
  const std::string& count(int i) const { return counts[static_cast<size_t>(i - 1)]; }
};

// The whole call-list state of the contact manager.
struct CallListState {
  std::string directory;    // files-table entry 2 (host folder, "" or ending in "/")
  std::string master_path;  // directory + control line 1 + ".CLM"
  MasterList master;
  CallList active;
  // On while the active list is being filled (the search adds the clients
  // it accepts instead of listing them).
  bool fill_mode = false;
};

// --- Entries -----------------------------------------------------------------

// A count or position as a call list shows it: 2 characters,
// left-justified ("7 ", "12").
std::string ShownCount(int n);

// Writes every entry's number from entry `from` (1-based) to the end.
void Renumber(CallList& list, int from = 1);

// Appends `entry` as the next entry, numbering it, and sets `full` when the
// list reaches the limit. False, and nothing changes, when the list is
// already full.
bool AppendEntry(CallList& list, CallListEntry entry);

// Removes entry k (1..count), renumbers the entries after it and clears
// `full`. Does nothing for a k outside 1..count.
void DeleteEntry(CallList& list, int k);

// Moves entry `from` so that it becomes entry `to` (both 1..count; the
// entries between shift by one) and renumbers. `full` keeps its meaning:
// the count does not change. False, and nothing changes, when either
// position is outside 1..count.
bool MoveEntry(CallList& list, int from, int to);

// The entry to call next, given the time of day `now` as HH:MM: the first
// entry marked "Next  "; else the first whose status holds ":" and whose
// call-back time (status characters 2 to 6) is not later than `now`
// (compared as text); else the first whose status does not begin with
// "C". nullopt when every entry is called or waits for its call-back time.
std::optional<int> NextToCall(const CallList& list, std::string_view now);

// The status of a client added from a search on the recall date: the
// recall time (HH:MM on the 12-hour clock) and its Am/Pm flag brought to
// the 24-hour clock, "C" + HH:MM; six blanks when there is no recall time
// ("00:00" after the conversion).
std::string RecallStatus(std::string_view recall_time, std::string_view am_pm);

// --- Master list -----------------------------------------------------------

// Line 1 "none", nine lines ".", nine lines "0".
MasterList DefaultMasterList();

// list_count from the names (names before the first ".") and
// current_index from current_name (0 when it is not among the used names).
void RecountMasterList(MasterList& master);

// Position (1..list_count) of `name` among the used names, 0 when absent.
int PositionOfName(const MasterList& master, std::string_view name);

// Any of the nine positions holds `name`.
bool HasName(const MasterList& master, std::string_view name);

// Removes position i (1..list_count): the later names and counts move up,
// the last used position becomes "." with count "0 ", list_count drops by
// one. current_name and current_index are left to the caller. False for
// an i outside 1..list_count.
bool RemoveName(MasterList& master, int i);

// --- Files -----------------------------------------------------------------

// directory + name + ".CL".
std::string CallListPath(std::string_view directory, std::string_view name);

// The entries of a list file's lines: with L lines, (L + 1) / 5 entries
// (so the empty line a save writes after the last entry may be there or
// not), slots missing at the end read as empty; at most 99 entries are
// taken. `full` is set when there are 99.
CallList CallListFromLines(std::string_view name, const std::vector<std::string>& lines);
// The lines a save writes: the five slots of every entry, then one empty
// line.
std::vector<std::string> CallListLines(const CallList& list);

// The master list of a file's 19 lines (missing lines read as "." for
// names and "0" for counts, an empty first line as "none"), recounted.
MasterList MasterListFromLines(const std::vector<std::string>& lines);
std::vector<std::string> MasterListLines(const MasterList& master);

// Loads list `name` from `directory`; a missing file is created empty
// first. A file of zero length is an empty list. False when the file can
// neither be read nor created; `list` is then an empty list of that name.
bool LoadCallList(std::string_view directory, std::string_view name, CallList& list);

// Writes `list` to its file in `directory`. False when it cannot be
// written. A list that is not active ("none") has no file and writes
// nothing.
bool SaveCallList(std::string_view directory, const CallList& list);

// Loads the master list from `path`, creating the file with the default
// contents first when it is missing. False when the file can neither be
// read nor created; `master` then holds the default contents.
bool LoadMasterList(const std::string& path, MasterList& master);
bool SaveMasterList(const std::string& path, const MasterList& master);

}  // namespace orv
