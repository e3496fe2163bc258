#pragma once
// Updating the client shown (main menu column 3, U): the client read again,
// edited on the client page and saved.

#include "contact/context.h"

namespace orv {

void UpdateClient(ContactContext& ctx);

}  // namespace orv
