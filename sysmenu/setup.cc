#include "sysmenu/setup.h"

namespace orv {

void SystemConfiguration(SystemMenuContext& ctx) { ctx.line.Notice("not available yet"); }

void FilesTableScreen(SystemMenuContext& ctx) { ctx.line.Notice("not available yet"); }

}  // namespace orv
