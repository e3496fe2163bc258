#pragma once
// The system menu's run: start-up, the seven-section pull-down menu with
// its table of functions, the one error handler and the starting of the
// other programs.

#include <functional>

#include "sysmenu/context.h"
#include "ui/pulldownbar.h"

namespace orv {

// Runs the system menu in `ctx` from start-up to the end; returns the exit
// status. Starting another program replaces the process and does not
// return.
int RunSystemMenu(SystemMenuContext& ctx);

// The seven-section menu bar and the function of every item.
const PullDownBar<SystemMenuContext>& SystemMenuBar();

// The start-up of the program: files table (the first-run path when it is
// missing), control and company files, window file, editor. False (the
// message already shown) when the program must end.
bool StartSystemMenu(SystemMenuContext& ctx);

// Runs `step` under the program's one error handler, as every start-up
// step and every function of the menu runs: a printer fault is reported
// ("Problem with the printer [...]--Press Enter") and the step is over; any
// other failure is a "General Error (" with the question whether to end,
// where Y (and any answer while `starting`) ends the program by throwing
// ProgramEnd after the record manager is reset and the screen cleared.
// BackToMenu ends the step quietly (while starting: the program).
void RunUnderErrorHandler(SystemMenuContext& ctx, int statement, bool starting,
                          const std::function<void()>& step);

}  // namespace orv
