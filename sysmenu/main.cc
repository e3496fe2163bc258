#include "sysmenu/main.h"

#include "common/errors.h"
#include "platform/files.h"
#include "sysmenu/frame.h"

namespace orv {

bool StartSystemMenu(SystemMenuContext& ctx) {
  ctx.video.Clear();
  switch (ReadSetupFiles(ctx)) {
    case SetupRead::kNoFilesTable:
      ctx.line.ClearScreenWith("Location of Files List not found");
      return false;
    case SetupRead::kNoControlFile:
      ctx.line.ClearScreenWith("System Control File not found");
      return false;
    default:
      break;
  }
  const WindowLoad windows =
      ctx.kit.LoadWindows(ctx.files.PathOf(FilesTable::kFieldNames, "ORVAMENU.WIN"));
  if (!windows.ok()) {
    ctx.line.ClearScreenWith(windows.message);
    return false;
  }
  ctx.station.MakeEditor(SystemMenuClasses(), kSystemMenuEditor);
  ctx.rm = std::make_unique<RecordManager>();
  return true;
}

int RunSystemMenu(SystemMenuContext& ctx) {
  if (!StartSystemMenu(ctx)) return 1;
  ctx.video.Clear();
  ctx.kit.ShowWindow(1);
  ctx.keys.ReadKey();
  ctx.line.ClearScreenWith("The Orvantis(tm) System has been terminated");
  return 0;
}

}  // namespace orv
