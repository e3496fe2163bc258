/*
 * Opens the client file for the print-outs and tells the call routine which site number each
 * operation carries.
 */
#include "sysmenu/menuclientfile.h"

#include "client/clientrecord.h"
#include "formats/text.h"

namespace orv {
namespace {

int ReportSite(int op) {
  return op == rm::kGetFirst ? menusite::kFirstClient : menusite::kNextClient;
}

}  // namespace

MenuClientFile::MenuClientFile(SystemMenuContext& ctx) : ctx_(ctx), calls_(ctx, ReportSite) {}

bool MenuClientFile::Open() {
  const std::string path = ctx_.files.PathOf(FilesTable::kClientFile,
                                             TrimRight(ctx_.Control(kControlClientFile)) + ".BTR");
  // A failed open leaves count_ as it was, 0 before the first success.
  if (calls_.Open(path, /*read_only=*/true) != rm::kOk) return false;
  count_ = calls_.Count();
  return true;
}

}  // namespace orv
