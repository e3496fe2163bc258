#pragma once
// Call List Control (window 10, main menu column 1, B and R): the next
// client of the active list to call, with its menu: view, set objectives,
// the bulletin board, call, the list, status marks, return.

#include "contact/context.h"

namespace orv {

void CallFromList(ContactContext& ctx);

}  // namespace orv
