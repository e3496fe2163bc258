#pragma once
// The command menu of the call-list window (window 37): add clients,
// delete the highlighted entry, move it, its status mark, end with saving.

#include "contact/context.h"

namespace orv {

// What the window does after a command of its menu.
enum class AfterCommand { kStay, kFromTop, kLeave };

// The menu for the highlighted `entry`, opened on item `*selection` (which
// keeps the item chosen). A runs `browse_for_list` and draws the window
// again afterwards.
AfterCommand RunCommandMenu(ContactContext& ctx, int entry, int* selection,
                            void (*browse_for_list)(ContactContext&));

}  // namespace orv
