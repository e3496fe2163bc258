#pragma once
// Section 1 of the main menu: the system configuration (six pages of the
// control file, the company file and the account counter, and the labels
// of the contact manager's window file) and the files table.

#include "sysmenu/context.h"

namespace orv {

// "S": the system configuration.
void SystemConfiguration(SystemMenuContext& ctx);

// "W": the files table, saved as ORVAFILE.DAT in the current directory.
void FilesTableScreen(SystemMenuContext& ctx);

}  // namespace orv
