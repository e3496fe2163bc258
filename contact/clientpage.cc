/*
 * Draws the client page from the client file's edit copy, so a redraw shows typed values that are
 * not saved yet. ShowClient first refills that copy from the record. KeepUnsavedEdit leaves it
 * alone, which lets a failed save be repeated.
 */
#include "contact/clientpage.h"

#include "contact/frame.h"
#include "contact/windows.h"
#include "formats/text.h"

namespace orv {

void ShowFields(ContactContext& ctx, const FieldValues& v, int first, int last, uint8_t attr) {
  for (int n = first; n <= last; ++n) {
    const FieldDef& f = Field(n);
    // Row 0 marks a field with no place on the screen.
    if (f.row == 0) continue;
    ctx.kit.WriteAt(FitWidth(v[n], static_cast<size_t>(f.width)), f.row, f.col, attr);
  }
}

void ShowClientPage(ContactContext& ctx, const std::string& title) {
  // Set before WriteScreenHeader, since the header shows the context's title.
  ctx.title = title;
  ctx.kit.ShowWindow(win::kClientTop);
  ctx.kit.ShowWindow(win::kClientBottom);
  ctx.kit.ShowWindow(win::kClientMiddle);
  WriteScreenHeader(ctx);
  const FieldValues& v = ctx.file->edit();
  ShowFields(ctx, v, 1, field::kLastClientPageField, ctx.data_colour);
  ShowFields(ctx, v, field::kCountry1, field::kCountry2, ctx.data_colour);
  ctx.video.SetCursorVisible(false);
}

void ShowClient(ContactContext& ctx) {
  // Replaces whatever was typed, so call this only when unsaved edits may go.
  ctx.file->LoadEditCopy();
  ShowClientPage(ctx, ctx.title);
  ctx.file->RememberPosition();
}

void KeepUnsavedEdit(ContactContext& ctx) {
  ShowClientPage(ctx, ctx.title);
  // In the title's place, where it stays while the editing goes on (the
  // message line is the field editor's).
  ShowSavingTitle(ctx, "Not Saved - Save Again");
}

}  // namespace orv
