/*
 * Takes a new client from a blank edit to a stored record. AddClient repeats the edit until the
 * record is stored, the user quits, the name is left blank or the file denies access.
 * SaveNewClient fills in a missing address choice and mailing label just before storing.
 */
#include "contact/clientadd.h"

#include <vector>

#include "contact/clientedit.h"
#include "contact/clientpage.h"
#include "contact/duplicatescreen.h"
#include "contact/frame.h"
#include "contact/mailinglabel.h"
#include "formats/text.h"

namespace orv {

void AddClient(ContactContext& ctx) {
  ClientFile& f = *ctx.file;
  f.NewClient();
  ctx.title = "Add a New Client";
  ShowClientPage(ctx, ctx.title);
  for (;;) {
    const ClientEditResult r = ClientEdit(ctx, EditMode::kAdding, 1, 38, 1);
    if (r.menu_choice == 'Q') return;
    // A client the file may hold already is named before it is stored;
    // the person goes on or goes back to the edit.
    if (!TrimRight(f.edit()[field::kName]).empty() && !AddDespitePossibleDuplicates(ctx)) {
      KeepUnsavedEdit(ctx);
      continue;
    }
    // A blank name ends the adding with nothing stored. Other failures go back to the edit, except
    // a denied access.
    if (SaveNewClient(ctx) || TrimRight(f.edit()[field::kName]).empty() ||
        f.last_status() == rm::kAccessDenied) {
      return;
    }
    KeepUnsavedEdit(ctx);
  }
}

bool SaveNewClient(ContactContext& ctx) {
  ClientFile& f = *ctx.file;
  FieldValues& v = f.edit();
  if (TrimRight(v[field::kName]).empty()) return false;
  if (TrimRight(v[field::kAddressChoice]).empty()) {
    v[field::kAddressChoice] = ctx.Control(kControlAddressChoice).substr(0, 1);
  }
  // Builds the label only when its second line is blank, so one already typed is kept. Lines the
  // address does not fill are blanked, and the country joins the last line, cut to 30 characters.
  if (TrimRight(v[field::kLabelFirst + 1]).empty()) {
    const std::vector<std::string> lines =
        AddressLabelLines(v, field::kAddress1, 0, ZipForm::kFiveDashFour);
    for (int i = 0; i < 4; ++i) {
      v[field::kLabelFirst + 1 + i] =
          i < static_cast<int>(lines.size()) ? lines[static_cast<size_t>(i)] : "";
    }
    v[field::kLabelFirst] = TrimRight(v[field::kContact1]);
    if (!TrimRight(v[field::kCountry1]).empty()) {
      v[field::kLabelLast] =
          FitWidth(TrimRight(v[field::kLabelLast]) + " " + TrimRight(v[field::kCountry1]), 30);
    }
  }
  ShowSavingTitle(ctx, "Saving New Record");
  if (f.SaveNew() != rm::kOk) return false;
  ShowFields(ctx, v, field::kAccountNumber, field::kAccountNumber, ctx.data_colour);
  f.RememberPosition();
  return true;
}

}  // namespace orv
