#pragma once
// The status-mark menu (window 42) of a call-list entry.

#include "contact/context.h"

namespace orv {

// The status-mark menu (window 42) for `entry`: Called, Next, Unmark, and
// (not in browse-only mode) Reset every mark. Esc leaves without a change.
void StatusMarkMenu(ContactContext& ctx, int entry, bool browse_only);

}  // namespace orv
