/*
 * Prints one address label per client, and copies of a blank client information form. Each menu
 * function asks its question first, then takes the printer, names the statement its failures are
 * placed at, and opens the print job only after the ready test has passed. The text itself is put
 * together by functions that touch no printer, so it can be tested alone. Done ends the job once
 * the last output is sent, also when the user stopped a run early.
 */
#include "sysmenu/labelsforms.h"

#include <cmath>

#include "client/clientrecord.h"
#include "formats/errors.h"
#include "formats/text.h"
#include "platform/files.h"
#include "print/addresslabel.h"
#include "sysmenu/menuclientfile.h"
#include "ui/lineinput.h"

namespace orv {
namespace {

constexpr Key kEsc = Key::Char(kEscChar);
constexpr int kLabelTextLines = 5;
constexpr int kDefaultLabelLines = 6;
constexpr int kNameKey = 0;
constexpr int kZipKey = 2;
constexpr int kFileNotFound = 53;
constexpr int kNumberClass = 2;  // the editor's class of digits

}  // namespace

MailingLabel BuildMailingLabel(std::string_view record) {
  const std::string_view choice = FieldView(record, field::kAddressChoice);
  std::vector<std::string> lines;
  if (choice == "L") {
    for (int n = field::kLabelFirst; n <= field::kLabelLast; ++n) {
      lines.push_back(TrimRight(FieldView(record, n)));
    }
  } else {
    // Only "2" turns to the second address; an empty choice, "1" or a letter such as "T" all take
    // the first.
    const bool second = choice == "2";
    const int first = second ? field::kAddress2 : field::kAddress1;
    const int country = second ? field::kCountry2 : field::kCountry1;
    lines = AddressLabelLines(LabelFieldsOf(record, first, country), first, country,
                              ZipForm::kAsStored);
  }
  // Its strings start out empty, so an address of three lines leaves the last two blank, and lines
  // past the fifth are dropped.
  MailingLabel label;
  // A city line without state or zip would end in blanks.
  for (size_t i = 0; i < label.size() && i < lines.size(); ++i) label[i] = TrimRight(lines[i]);
  return label;
}

int LinesPerLabel(std::string_view answer) {
  // Rounded before the test, so 4.5 counts as 5 and is taken, while 4.4 falls back to 6. The
  // ceiling of 99 is applied before the cast to int, which keeps a huge number from overflowing
  // it.
  const double n = std::round(LeadingValue(answer));
  if (n < kLabelTextLines) return kDefaultLabelLines;
  return n > 99 ? 99 : static_cast<int>(n);
}

WalkEnd PrintMailingLabels(ReportClients& clients, int key, LabelRun& run) {
  Printer& printer = run.printer;
  if (printer.settings().SendsExtraCode()) printer.SendPrinterCode(kExtraCode);
  if (!clients.Open()) return WalkEnd::kFailed;
  const long long total = clients.Count();
  ProgressPace pace;
  return WalkClients(clients, key, [&](const std::string& record, long long n) {
    if (run.progress && pace.Due(n, total)) run.progress(n, total);
    std::string text;
    for (const std::string& line : BuildMailingLabel(record)) text += line + "\r\n";
    for (int i = kLabelTextLines; i < run.lines_per_label; ++i) text += " \r\n";
    printer.Print(text);
    // False stops the walk, so a halt takes effect between labels and leaves no label half sent.
    return !printer.CheckHalt(kHaltPrintingPrompt);
  });
}

std::string BlankFormText(const std::vector<FormLine>& form, const CustomLabels& labels,
                          std::string_view company_name) {
  std::string out = CenterText(TrimRight(company_name), kFormWidth) + "\r\n";
  out += "------------------------CLIENT INFORMATION AS OF:_______________--------------\r\n";
  out += "\r\n";
  for (const FormLine& line : form) out += BlankFormLine(line, labels) + "\r\n";
  return out;
}

void MailingLabels(SystemMenuContext& ctx) {
  const std::optional<std::string> answer =
      AskLine(ctx.station, "Lines per label: ", 2, kNumberClass);
  if (!answer) return;
  const int lines = LinesPerLabel(*answer);
  const Key order = ctx.line.Ask("Print in what order? [A]lpha by client name  [Z]ipcode order ");
  ctx.line.ClearMessageLine();
  int key = 0;
  if (order == Key::Char('A')) {
    key = kNameKey;
  } else if (order == Key::Char('Z')) {
    key = kZipKey;
  } else {
    return;
  }
  Printer& printer = ctx.printer();
  printer.set_place(kStatementLabels);
  if (printer.PrinterReadyTest() == kEsc) return;
  PrintoutScope job(printer);
  MenuClientFile clients(ctx);
  LabelRun run{.printer = printer,
               .lines_per_label = lines,
               .progress = [&ctx](long long n, long long total) {
                 ctx.line.Say("Now printing:" + PrintNumber(n) + "of" + PrintNumber(total) +
                              "mailing labels (Press [Esc] to abort) ");
               }};
  PrintMailingLabels(clients, key, run);
  clients.Close();
  job.Done();
}

void BlankForms(SystemMenuContext& ctx) {
  const std::optional<std::string> answer =
      AskLine(ctx.station, "How many blank forms do you need? ", 3, kNumberClass);
  if (!answer) return;
  const long long count = std::llround(LeadingValue(*answer));
  if (count <= 0) return;
  // The template is read before the printer is asked for, so that a
  // missing one prints nothing.
  const std::string path = ctx.files.PathOf(FilesTable::kFieldNames, kFormTemplateName);
  const auto lines = ReadTextLines(path);
  if (!lines) throw RunError(kStatementFormTemplate, kFileNotFound, path + " not found");
  // The company file can be missing, which leaves no lines; the form is then printed without a
  // name.
  const std::string company = ctx.company.lines.empty() ? std::string() : ctx.company.lines[0];
  const std::string text =
      BlankFormText(ParseFormTemplate(*lines), CustomLabelsOf(ctx.control), company);

  Printer& printer = ctx.printer();
  printer.set_place(kStatementBlankForms);
  if (printer.PrinterReadyTest() == kEsc) return;
  PrintoutScope job(printer);
  for (long long i = 1; i <= count; ++i) {
    ctx.line.Say("Printing form:" + PrintNumber(i) + "of" + PrintNumber(count) +
                 "forms...Press [Esc] to abort ");
    printer.SetReportWidth(kFormWidth);
    printer.SendPrinterCode(kStartCode);
    printer.Print(text);
    printer.SendPrinterCode(kEjectCode);
    // PollKey only looks at the key and ReadKey takes it out; one other than Esc is dropped and
    // printing goes on. Since this comes after the eject code, Esc never cuts a form short.
    if (const std::optional<Key> waiting = ctx.keys.PollKey()) {
      ctx.keys.ReadKey();
      if (*waiting == kEsc) break;
    }
  }
  // The progress goes before the job ends, so that the notice of where
  // the job went stays on the message line.
  ctx.line.ClearMessageLine();
  job.Done();
}

}  // namespace orv
