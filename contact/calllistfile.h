#pragma once
// Call lists as data and files: the active call list (up to 99 entries of
// five text slots each) in its ".CL" file, and the master list of up to
// nine call-list names in its ".CLM" file. Both are plain text, one slot
// or value per line, CR LF.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

inline constexpr int kCallListLimit = 99;
inline constexpr int kMaxCallLists = 9;

struct CallListEntry {
  std::string number;       // position, 2 characters left-justified ("1 ", "12")
  std::string client_name;  // client field 1, 30 characters with its blanks
  std::string date_column;  // last call "MM/DD/YY ", today + "n", today, or "Deleted"
  std::string status;       // six blanks, "Next  ", "Called", or "C" + HH:MM
  std::string account_key;  // client field 95, 20 characters (key 1)
};

struct CallList {
  std::string name = "none";           // at most 8 characters; "none" when no list is active
  std::vector<CallListEntry> entries;  // in call order; entry k is entries[k - 1]
  bool full = false;                   // the limit of 99 is reached

  int count() const { return static_cast<int>(entries.size()); }
};

struct MasterList {
  std::string current_name = "none";
  std::array<std::string, kMaxCallLists> names;   // "." marks an empty position
  std::array<std::string, kMaxCallLists> counts;  // as shown, e.g. "7 "; "0" when fresh
  int list_count = 0;                             // names before the first "."
  int current_index = 0;                          // 1..9, 0 when none
};

// The whole call-list state of the contact manager.
struct CallListState {
  std::string directory;    // files-table entry 2 (host folder, "" or ending in "/")
  std::string master_path;  // directory + control line 1 + ".CLM"
  MasterList master;
  CallList active;
};

}  // namespace orv
