#include "sysmenu/createtransfer.h"

namespace orv {

void CreateAndTransfer(SystemMenuContext& ctx) { ctx.line.Notice("not available yet"); }

}  // namespace orv
