/*
 * Hangs a hook on the client file's writes; it keeps a reference to ctx, which must outlive it.
 */
#include "contact/siderecords.h"

#include <string>

#include "calling/sidekeeper.h"

namespace orv {

void KeepSideRecordsInStep(ContactContext& ctx) {
  ctx.file->SetAfterWrite(
      calling::SideRecordsInStep(*ctx.rm, ctx.config.client_file_path, false, [&ctx](int status) {
        ctx.line.ShowMessage("Calling Record Not Written (" + std::to_string(status) + ") ");
      }));
}

}  // namespace orv
