#pragma once
// Section 1 of the main menu: the system configuration (six pages of the
// control file, the company file and the account counter, and the labels
// of the contact manager's window file) and the files table.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sysmenu/context.h"

namespace orv {

// "S": the system configuration. Reads the control file, the company file
// and the account counter, edits their 72 values on six pages and, when the
// user saves, rewrites the three files (the counter never goes backwards
// except to 0), reads the setup files again and offers to write the labels
// into the contact manager's window file. A file that cannot be read or
// written leaves as a RunError.
void SystemConfiguration(SystemMenuContext& ctx);

// "W": the files table, saved as ORVAFILE.DAT in the current directory.
// Starts from ORVAFILE.DAT there, or from ctx.files when there is none yet
// (the first run). The running menu keeps the directories it has.
void FilesTableScreen(SystemMenuContext& ctx);

// The initials proposed for a user name: its first character, the one
// after its first blank, then the one after its second blank or, with no
// second blank, the one after its first "."; blanks and characters beyond
// the name are left out. Trailing blanks of the name do not count.
std::string ProposeInitials(const std::string& name);

// A text the configuration writes into the contact manager's window file:
// the window that shows it, the screen row and column of its first
// character and the number of cells it owns there.
struct WindowLabel {
  int window = 0;
  int row = 0;
  int column = 0;
  int span = 0;
  std::string text;  // at most `span` characters; the rest of the place is blanked
};

// The fourteen labels built from configuration values 1..72 (`values[n]`
// is value n): the six custom field labels, the three lines of general
// objectives and of results, and the names of the two user-defined keys.
std::vector<WindowLabel> ContactWindowLabels(std::span<const std::string> values);

// Writes `labels` into the character bytes of their cells in the window
// file at `path` (the contact manager's layout, read from the file's own
// window records); attribute bytes and every other byte stay, and the file
// is replaced in one step. nullopt on success, else the message to show
// (nothing is written then).
std::optional<std::string> WriteWindowLabels(const std::string& path,
                                             const std::vector<WindowLabel>& labels);

}  // namespace orv
