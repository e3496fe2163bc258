#pragma once
// The client search's global-change menu: on the message line, the
// action (Replace, Clear, Exchange, Move, Append, Label, Subtract), its
// fields and its text. The search then applies the change to every client
// it selects (ApplyGlobalChange in contact/searchconditions.h) and stores
// it through the client file's update path.

#include <optional>

#include "contact/context.h"
#include "contact/searchconditions.h"

namespace orv {

// Asks for the change; nullopt when the user gives up (Esc, an empty
// answer, a key that is no action, a field that no client has). The
// account key (field 95), and the account number (field 12) while it is
// stored as the key (switch 29 not "N"), cannot be a field the change
// writes: such a change is refused with a message.
std::optional<GlobalChange> AskGlobalChange(ContactContext& ctx);

}  // namespace orv
