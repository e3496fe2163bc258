#include "contact/mailinglabel.h"

#include "common/errors.h"
#include "common/text.h"
#include "contact/clientpage.h"
#include "contact/windows.h"
#include "platform/printer.h"
#include "ui/lineinput.h"

namespace orv {
namespace {

constexpr int kPrinterStatement = 1750;

}  // namespace

void MailingLabel(ContactContext& ctx, bool view_only, const std::function<void()>& edit) {
  ShownWindow w(ctx.kit, win::kLabel);
  FieldValues& v = ctx.file->edit();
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
  ctx.label_blank_lines = lines >= 6 ? lines - 5 : 1;
  int port = static_cast<int>(LeadingValue(ctx.Control(kControlLabelPrinter)));
  if (port < 1 || port > 3) port = 1;
  auto printer = OpenPrinter(port, ctx.devices);
  std::string text;
  for (int n = field::kLabelFirst; n <= field::kLabelLast; ++n) text += TrimRight(v[n]) + "\r\n";
  for (int i = 0; i < ctx.label_blank_lines; ++i) text += " \r\n";
  int error = printer->Write(text);
  if (error == 0) error = printer->EndJob();
  if (error != 0) throw RunError(kPrinterStatement, error, "printer");
}

std::string SwappedName(std::string_view name) {
  const std::string n = TrimRight(name);
  const size_t semi = n.find(';');
  if (semi == std::string::npos) return n;
  return Trim(n.substr(semi + 1) + " " + n.substr(0, semi));
}

std::string CityLine(const FieldValues& v, int first_field, std::string_view between) {
  std::string zip = TrimRight(v[first_field + kAddressZip]);
  if (zip.size() == 9) zip = zip.substr(0, 5) + "-" + zip.substr(5);
  return TrimRight(v[first_field + kAddressCity]) + ", " +
         FitWidth(v[first_field + kAddressState], 2) + std::string(between) + zip;
}

std::vector<std::string> BuildLabelLines(const FieldValues& v, int first_field, int country) {
  std::vector<std::string> lines;
  lines.push_back(SwappedName(v[field::kName]));
  lines.push_back(TrimRight(v[first_field]));
  if (!TrimRight(v[first_field + kAddressLine2]).empty()) {
    lines.push_back(TrimRight(v[first_field + kAddressLine2]));
  }
  lines.push_back(CityLine(v, first_field));
  if (country != 0 && !TrimRight(v[country]).empty()) lines.push_back(TrimRight(v[country]));
  return lines;
}

std::optional<std::string> LabelLineFill(const FieldValues& v, int n) {
  const bool line2 = !TrimRight(v[field::kAddress1Line2]).empty();
  switch (n) {
    case 81:
      return TrimRight(v[field::kContact1]);
    case 82:
      return SwappedName(v[field::kName]);
    case 83:
      return TrimRight(v[field::kAddress1]);
    case 84:
      return line2 ? TrimRight(v[field::kAddress1Line2]) : CityLine(v, field::kAddress1, "  ");
    case 85:
      if (line2) return CityLine(v, field::kAddress1, "  ");
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

}  // namespace orv
