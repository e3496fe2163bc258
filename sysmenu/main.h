#pragma once
// The system menu's run: start-up, the seven-section pull-down menu with
// its table of functions, the one error handler and the starting of the
// other programs.

#include "sysmenu/context.h"

namespace orv {

// Runs the system menu in `ctx` from start-up to the end; returns the exit
// status. Starting another program replaces the process and does not
// return.
int RunSystemMenu(SystemMenuContext& ctx);

// The start-up of the program: files table (the first-run path when it is
// missing), control and company files, window file, editor. False (the
// message already shown) when the program must end.
bool StartSystemMenu(SystemMenuContext& ctx);

}  // namespace orv
