#pragma once
// Deleting the client shown (main menu column 3, D), after a question; a
// client another station changed meanwhile is shown again, not deleted.

#include "contact/context.h"

namespace orv {

void DeleteClient(ContactContext& ctx);

}  // namespace orv
