#include "contact/help.h"

#include "common/errors.h"
#include "common/text.h"
#include "contact/lineedit.h"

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
  const std::string old = TrimRight(ReadHelpDocumentRecord(kHelpDocument, record));
  const std::string text =
      EditOnMessageLine(ctx, 1, static_cast<int>(kHelpRecordWidth), 3, old).value_or(old);
  ctx.line.ClearMessageLine();
  if (!WriteHelpDocumentRecord(kHelpDocument, record, text)) {
    throw RunError(2601, kHelpDocumentError, "cannot write HELPLINE.DOC");
  }
}

}  // namespace orv
