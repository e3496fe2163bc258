/*
 * Loads the setup files into the shared context in order of dependence, since the files table
 * supplies the directory of the other two, and redraws the menu screen behind a function's
 * messages.
 */
#include "sysmenu/frame.h"

#include "sysmenu/windows.h"

namespace orv {

SetupRead ReadSetupFiles(SystemMenuContext& ctx) {
  auto files = FilesTable::Load(std::string(kFilesTableName), ctx.devices);
  if (!files) return SetupRead::kNoFilesTable;
  ctx.files = std::move(*files);
  auto control = ControlFile::Load(ctx.files.PathOf(FilesTable::kSetup, kControlFileName),
                                   ControlFile::Reading::kWhole);
  if (!control) return SetupRead::kNoControlFile;
  ctx.control = std::move(*control);
  ctx.user_key_names[0] = "1=" + ctx.control.Line(22);
  ctx.user_key_names[1] = "2=" + ctx.control.Line(26);
  ctx.ResetPrinter();
  auto company = CompanyFile::Load(ctx.files.PathOf(FilesTable::kSetup, kCompanyFileName));
  ctx.company = company ? std::move(*company) : CompanyFile{};
  // Moving from *company leaves the optional engaged, so this still tells whether the file was
  // loaded.
  return company ? SetupRead::kOk : SetupRead::kNoCompanyFile;
}

void ShowMenuScreen(SystemMenuContext& ctx) {
  ctx.video.Clear();
  ctx.kit.ShowWindow(menuwin::kMenuScreen);
  ctx.kit.ShowWindow(ctx.menu.window);
}

}  // namespace orv
