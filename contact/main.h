#pragma once
// The frame of the contact manager: start-up, the main menu bar with its
// dispatch table, the screen header, the one error handler and the exit
// menu that chains to the system menu or the letter program.

#include <string>

#include "contact/context.h"

namespace orv {

// Runs the contact manager in `ctx` from start-up to the end; returns the
// exit status. Chaining to another program replaces the process and does
// not return.
int RunContactManager(ContactContext& ctx);

// The start-up of the program: configuration, help image, window file,
// client file. False (the message already shown) when the program must end.
bool StartContactManager(ContactContext& ctx);

// The seven texts of the screen header, in the highlight colour, with the
// current title.
void WriteScreenHeader(ContactContext& ctx);

// Shows "not available yet" for a command that comes with a later part of
// the program, and waits for a key.
void NotAvailableYet(ContactContext& ctx);

}  // namespace orv
