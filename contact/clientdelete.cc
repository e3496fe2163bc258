#include "contact/clientdelete.h"

#include "contact/clientpage.h"

namespace orv {

void DeleteClient(ContactContext& ctx) {
  ClientFile& f = *ctx.file;
  if (ctx.Switch(kSwitchDeleteClients) == "N" || f.client_count() == 0) return;
  if (f.RereadRemembered(site::kRereadBeforeShow) == rm::kOk) f.LoadEditCopy();
  ShowClientPage(ctx, "Delete a Record");
  for (;;) {
    ctx.line.ClearMessageLine();
    ctx.line.Show("Delete Record Shown - ", ctx.highlight_colour);
    ctx.line.Show("Are you sure (Y/N)? ", ctx.highlight_colour);
    const Key k = UpperKey(ctx.keys.ReadKey());
    if (k == Key::Char('N')) {
      ctx.line.ClearMessageLine();
      return;
    }
    if (k == Key::Char('Y')) break;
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
