#include "contact/mailinglabel.h"

#include "contact/clientpage.h"
#include "contact/windows.h"
#include "formats/errors.h"
#include "formats/text.h"
#include "platform/printer.h"
#include "ui/lineinput.h"

namespace orv {
namespace {

constexpr int kPrinterStatement = 1750;

}  // namespace

void MailingLabel(ContactContext& ctx, bool view_only, const std::function<void()>& edit) {
  ShownWindow w(ctx.kit, win::kLabel);
  FieldValues& v = ctx.file->edit();
  // Trims the edit copy itself, even when the label is only viewed.
  for (int n = field::kLabelFirst; n <= field::kLabelLast; ++n) v[n] = TrimRight(v[n]);
  ShowFields(ctx, v, field::kLabelFirst, field::kLabelLast, ctx.highlight_colour);
  if (view_only) {
    ctx.keys.ReadKey();
    return;
  }
  edit();
}

void PrintLabel(ContactContext& ctx, const FieldValues& v) {
  const auto answer =
      AskLine(ctx.station, "Labels:  Alignment and # of Lines on Label  (Default=6) ", 2, 2);
  if (!answer) return;
  const int lines = static_cast<int>(LeadingValue(*answer));
  // Five lines are text, so the rest are blank: 8 gives 3 and 6 gives 1. Smaller or empty answers
  // also give 1.
  ctx.label_blank_lines = lines >= 6 ? lines - 5 : 1;
  int port = static_cast<int>(LeadingValue(ctx.Control(kControlLabelPrinter)));
  // Anything outside 1 to 3 falls back to the first port.
  if (port < 1 || port > 3) port = 1;
  auto printer = OpenPrinter(port, ctx.devices);
  std::string text;
  for (int n = field::kLabelFirst; n <= field::kLabelLast; ++n) text += TrimRight(v[n]) + "\r\n";
  for (int i = 0; i < ctx.label_blank_lines; ++i) text += " \r\n";
  int error = printer->Write(text);
  // The job is ended only after a successful write, so the first error is the one reported.
  if (error == 0) error = printer->EndJob();
  if (error != 0) throw RunError(kPrinterStatement, error, "printer");
}

std::optional<std::string> LabelLineFill(const FieldValues& v, int n) {
  // Decides the last two lines: with a second address line, 84 takes it and 85 the city; without
  // one, the city moves up to 84 and 85 stays as it is.
  const bool line2 = !TrimRight(v[field::kAddress1Line2]).empty();
  switch (n) {
    case 81:
      return TrimRight(v[field::kContact1]);
    case 82:
      return SwappedName(v[field::kName]);
    case 83:
      return TrimRight(v[field::kAddress1]);
    case 84:
      return line2 ? TrimRight(v[field::kAddress1Line2])
                   : CityLine(v, field::kAddress1, ZipForm::kFiveDashFour, "  ");
    case 85:
      if (line2) return CityLine(v, field::kAddress1, ZipForm::kFiveDashFour, "  ");
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

}  // namespace orv
