#include "contact/clientupdate.h"

#include "contact/clientedit.h"
#include "contact/clientpage.h"
#include "contact/frame.h"
#include "formats/text.h"

namespace orv {

void UpdateClient(ContactContext& ctx) {
  ClientFile& f = *ctx.file;
  if (f.client_count() == 0) return;
  ctx.title = "Update Displayed Record";
  if (f.RereadRemembered(site::kRereadBeforeEdit) != rm::kOk) return;
  f.LoadEditCopy();
  FieldValues& v = f.edit();
  for (int n : {field::kObjective1, field::kObjective2, field::kObjective3}) {
    if (Trim(v[n]) == "0") v[n] = " ";
  }
  ShowClientPage(ctx, ctx.title);
  for (;;) {
    const ClientEditResult r = ClientEdit(ctx, EditMode::kUpdating, 1, 38, 1);
    if (r.menu_choice == 'Q') return;
    ShowSavingTitle(ctx, "Saving Updated Record");
    const int st = f.SaveEdited(site::kSaveEdited);
    // Stored, or refused for good by a read-only file (its message said
    // that the changes are not saved).
    if (st == rm::kOk || st == rm::kAccessDenied) return;
    KeepUnsavedEdit(ctx);
  }
}

}  // namespace orv
