/*
 * Builds the callback that refreshes a client's side record after a write. Its state holds the
 * side file, the paths and the default region, and is set up by the first open that succeeds, then
 * reused. A failure goes to `failed`, not to the writer.
 */
#include "calling/sidekeeper.h"

#include "calling/callingrecord.h"
#include "calling/callingsettings.h"
#include "client/clientrecord.h"
#include "formats/text.h"

namespace orv::calling {
namespace {

struct SideRecords {
  explicit SideRecords(RecordManager& rm) : file(rm) {}

  int Open() {
    // Settings are read before the open and not again once it succeeds, so a later change of
    // default region goes unnoticed by this keeper.
    if (open) return rm::kOk;
    region = CallingSettings::Load(paths.settings, nullptr).default_region;
    const int st = file.OpenOrMake(paths.side_file);
    open = st == rm::kOk;
    return st;
  }

  CallingFile file;
  CallingPaths paths;
  std::string region;
  bool open = false;
};

}  // namespace

std::function<void(std::string_view record, const FieldValues* before)> SideRecordsInStep(
    RecordManager& rm, const std::string& client_file_path, bool open_now,
    std::function<void(int status)> failed) {
  // Copies of the returned function share this one state, and so one open file.
  auto side = std::make_shared<SideRecords>(rm);
  side->paths = CallingPaths::Beside(client_file_path);
  int opened = open_now ? side->Open() : rm::kOk;
  return [side, opened, failed = std::move(failed)](std::string_view record,
                                                    const FieldValues* before) mutable {
    if (TrimRight(GetField(record, field::kAccountKey)).empty()) return;  // nothing to key it by
    int st = opened != rm::kOk ? opened : side->Open();
    opened = rm::kOk;  // a failed eager open is told once, then tried again
    if (st == rm::kOk) st = side->file.Refresh(record, side->region, nullptr, nullptr, before);
    if (st != rm::kOk && failed) failed(st);
  };
}

}  // namespace orv::calling
