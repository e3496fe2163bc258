#include "contact/help.h"

#include "common/errors.h"
#include "common/text.h"

namespace orv {
namespace {

constexpr char kHelpDocument[] = "HELPLINE.DOC";
constexpr int kHelpDocumentError = 57;

}  // namespace

void ShowHelpLine(ContactContext& ctx, int menu, int item) {
  if (HelpBase(menu) == 0) return;  // a menu without help lines
  ctx.line.ClearMessageLine();
  ctx.line.Show(HelpLineText(ctx.help.ForItem(menu, item)), kAttrMessage);
}

void EditHelpLine(ContactContext& ctx, int menu, int item) {
  const int record = HelpBase(menu) + item;
  if (!ctx.editor || HelpBase(menu) == 0) return;
  ctx.line.ClearMessageLine();
  // The record's text is edited in place on row 25, as one field.
  std::array<std::string, 2> values = {"",
                                       TrimRight(ReadHelpDocumentRecord(kHelpDocument, record))};
  EditScreen screen;
  screen.table[1] = FieldAt(kMessageRow, 1, static_cast<int>(kHelpRecordWidth), 3);
  screen.values = values;
  screen.options.text_attribute = ctx.kit.message_attribute();
  screen.options.fill_attribute = ctx.fill_colour;
  const std::string old = values[1];
  const Key last = EditFields(*ctx.editor, screen, 1, 1, 1);
  const std::string text = last == Key::Char(kEscChar) ? old : values[1];
  ctx.line.ClearMessageLine();
  if (!WriteHelpDocumentRecord(kHelpDocument, record, text)) {
    throw RunError(2601, kHelpDocumentError, "cannot write HELPLINE.DOC");
  }
}

}  // namespace orv
