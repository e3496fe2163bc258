#pragma once
// The custom window (window 53, F2 in the client edit): the five fields
// 86 to 90 that each office names for itself.

#include <functional>

#include "contact/context.h"

namespace orv {

// Shows the custom window with fields 86 to 90 of the edit copy, then runs
// `edit` with the window's text attribute (the client edit on those
// fields). The window is hidden again on return.
void CustomWindow(ContactContext& ctx, const std::function<void(uint8_t attr)>& edit);

}  // namespace orv
