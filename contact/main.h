#pragma once
// The contact manager's run: start-up, the main menu bar with its table of
// commands, the one error handler and the exit menu that chains to the
// system menu or the letter program.

#include <string>

#include "contact/context.h"
#include "ui/pulldownbar.h"

namespace orv {

// Runs the contact manager in `ctx` from start-up to the end; returns the
// exit status. Chaining to another program replaces the process and does
// not return.
int RunContactManager(ContactContext& ctx);

// The main menu bar: its five columns and the command of every item.
const PullDownBar<ContactContext>& MainMenuBar();

// The start-up of the program: configuration, help image, window file,
// client file. False (the message already shown) when the program must end.
bool StartContactManager(ContactContext& ctx);

}  // namespace orv
