#include "contact/siderecords.h"

#include <memory>

#include "calling/callingrecord.h"
#include "calling/callingsettings.h"
#include "client/clientrecord.h"
#include "formats/text.h"

namespace orv {
namespace {

// The side file, opened (made when missing) at the first save.
struct SideRecords {
  explicit SideRecords(RecordManager& rm) : file(rm) {}
  calling::CallingFile file;
  calling::CallingPaths paths;
  std::string region;
  bool open = false;
};

}  // namespace

void KeepSideRecordsInStep(ContactContext& ctx) {
  auto side = std::make_shared<SideRecords>(*ctx.rm);
  side->paths = calling::CallingPaths::Beside(ctx.config.client_file_path);
  ctx.file->SetAfterWrite([side, &ctx](std::string_view record, const FieldValues* before) {
    if (TrimRight(GetField(record, field::kAccountKey)).empty()) return;  // nothing to key it by
    int st = rm::kOk;
    if (!side->open) {
      side->region = calling::CallingSettings::Load(side->paths.settings, nullptr).default_region;
      st = side->file.OpenOrMake(side->paths.side_file);
      side->open = st == rm::kOk;
    }
    if (st == rm::kOk) st = side->file.Refresh(record, side->region, nullptr, nullptr, before);
    if (st != rm::kOk) {
      ctx.line.ShowMessage("Calling Record Not Written (" + std::to_string(st) + ") ");
    }
  });
}

}  // namespace orv
