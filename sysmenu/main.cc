#include "sysmenu/main.h"

#include "common/errors.h"
#include "platform/files.h"

namespace orv {

bool StartSystemMenu(SystemMenuContext& ctx) {
  ctx.video.Clear();
  auto files = FilesTable::Load(std::string(kFilesTableName), ctx.devices);
  if (!files) {
    ctx.line.ClearScreenWith("Location of Files List not found");
    return false;
  }
  ctx.files = std::move(*files);
  auto control = ControlFile::Load(ctx.files.PathOf(FilesTable::kSetup, kControlFileName),
                                   ControlFile::Reading::kWhole);
  if (!control) {
    ctx.line.ClearScreenWith("System Control File not found");
    return false;
  }
  ctx.control = std::move(*control);
  if (auto company = CompanyFile::Load(ctx.files.PathOf(FilesTable::kSetup, kCompanyFileName))) {
    ctx.company = std::move(*company);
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
