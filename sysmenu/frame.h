#pragma once
// What the system menu's functions share: reading the setup files as at
// start-up, and the main menu screen behind a function's messages.

#include "sysmenu/context.h"

namespace orv {

// What ReadSetupFiles found missing; the first missing file stops it.
enum class SetupRead {
  kOk,
  kNoFilesTable,   // ORVAFILE.DAT not in the current directory: nothing read
  kNoControlFile,  // the files table read, the control file not found
  kNoCompanyFile,  // everything read but the company file (its lines are empty)
};

// Reads the files table from the current directory, then the control file
// and the company file from the directory of files-table entry 1, into
// `ctx`, and sets the two user-defined key names from control lines 22 and
// 26. Shows nothing: the caller reports what is missing.
SetupRead ReadSetupFiles(SystemMenuContext& ctx);

// Clears the screen and shows the main menu screen with the pull-down of
// the current section, as behind the menu.
void ShowMenuScreen(SystemMenuContext& ctx);

}  // namespace orv
