#pragma once
// Adding a client (main menu column 3, A), and the save steps of a new
// client that the cold call shares.

#include "contact/context.h"

namespace orv {

void AddClient(ContactContext& ctx);

// The save steps of a new client (label lines, account number, Insert).
// False when nothing was stored (no name, or the insert failed).
bool SaveNewClient(ContactContext& ctx);

}  // namespace orv
