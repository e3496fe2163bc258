#include "contact/clientdelete.h"

#include "contact/clientpage.h"

namespace orv {

void DeleteClient(ContactContext& ctx) {
  ClientFile& f = *ctx.file;
  if (ctx.Switch(kSwitchDeleteClients) == "N" || f.client_count() == 0) return;
  if (f.RereadRemembered(site::kRereadBeforeShow) == rm::kOk) f.LoadEditCopy();
  ShowClientPage(ctx, "Delete a Record");
  if (!ctx.line.AskYesNo("Delete Record Shown - Are you sure (Y/N)? ", ctx.highlight_colour)) {
    return;
  }
  ctx.line.Say("Deleting Record");
  const int st = f.DeleteShown();
  if (st == rm::kOk) {
    if (f.client_count() > 0) ShowClient(ctx);
  } else if (st == rm::kConflict) {
    // Another station changed the client meanwhile: its version is shown
    // and nothing is deleted.
    ShowClient(ctx);
    ctx.line.Notice("Client was changed at another station - not deleted-- ");
  }
  ctx.line.ClearMessageLine();
}

}  // namespace orv
