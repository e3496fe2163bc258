#pragma once
// Section 3 "F": creating a client file, exporting the current client file
// to an ASCII file and loading one into it.

#include "sysmenu/context.h"

namespace orv {

void CreateAndTransfer(SystemMenuContext& ctx);

}  // namespace orv
