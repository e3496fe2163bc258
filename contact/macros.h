#pragma once
// The contact manager's keystroke macros: the macro menu that the macro
// key (Shift-Tab) opens from any screen, and the machine's messages on the
// message line. The macro machine itself lives in the key reader
// (ui/macros.h).

#include "contact/context.h"

namespace orv {

// Gives the key reader's macro machine the contact manager's menu and
// message line. Called once at start-up.
void InstallMacroScreen(ContactContext& ctx);

// The macro menu: "Macro=" name "  Pos=" position, then R(ecord), P(lay),
// W(ait: step by step) with the macro's name and starting position, or
// Q, Esc or any other key to switch macros off.
void MacroMenu(ContactContext& ctx);

}  // namespace orv
