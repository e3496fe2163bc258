#include "ui/helpline.h"

#include "formats/errors.h"
#include "formats/text.h"
#include "ui/lineinput.h"

namespace orv {
namespace {

constexpr char kHelpDocument[] = "HELPLINE.DOC";
constexpr int kHelpDocumentError = 57;

}  // namespace

void ShowHelpLine(Station& station, int menu, int item) {
  if (HelpBase(menu) == 0) return;  // a menu without help lines
  // A message kept in sight until the next key (a flash, where a print
  // job went) is not covered by the help line; the next move shows it.
  if (station.console.message_row_held()) return;
  station.line.ClearMessageLine();
  station.line.Show(HelpLineText(station.help.ForItem(menu, item)), kAttrMessage);
}

void EditHelpLine(Station& station, int menu, int item) {
  const int record = HelpBase(menu) + item;
  if (!station.editor || HelpBase(menu) == 0) return;
  station.line.ClearMessageLine();
  // The record's text is edited in place on row 25, as one field.
  const std::string old = TrimRight(ReadHelpDocumentRecord(kHelpDocument, record));
  // An edit given up returns no value; the old text, already trimmed on the right, then stands in
  // and the write below still runs.
  const std::string text =
      EditOnMessageLine(station, 1, static_cast<int>(kHelpRecordWidth), 3, old).value_or(old);
  station.line.ClearMessageLine();
  if (!WriteHelpDocumentRecord(kHelpDocument, record, text)) {
    throw RunError(2601, kHelpDocumentError, "cannot write HELPLINE.DOC");
  }
}

}  // namespace orv
