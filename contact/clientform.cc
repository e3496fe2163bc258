/*
 * Prints one chosen client on a form of fixed width. ClientInformationForm has the client picked
 * on the client page, builds the whole text in memory with ClientFormText, and only then tests the
 * printer. The printing itself runs as start code, text and eject code, and the place set before
 * each step tells the error handler which statement a failure belongs to.
 */
#include "contact/clientform.h"

#include "client/config.h"
#include "client/datesub.h"
#include "contact/clientpage.h"
#include "contact/keysearch.h"
#include "formats/errors.h"
#include "formats/text.h"
#include "platform/files.h"
#include "print/printer.h"

namespace orv {
namespace {

// Statement numbers of the form's printing; the error handler reports
// printer failures of the 17xx statements as printer faults.
constexpr int kStatementTemplate = 1790;
constexpr int kStatementStart = 1791;
constexpr int kStatementLines = 1792;
constexpr int kStatementEnd = 1793;
constexpr int kFileNotFound = 53;

constexpr std::string_view kTitle = "Selected Client Report";
}  // namespace

std::string ClientFormText(const std::vector<FormLine>& form, std::string_view record,
                           const CustomLabels& labels, std::string_view company_name,
                           std::string_view date) {
  std::string out = CenterText(TrimRight(company_name), kFormWidth) + "\r\n";
  out += "------------------------Client Information as of: " + std::string(date) +
         "------------------\r\n";
  out += "\r\n";
  for (const FormLine& line : form) out += FillFormLine(line, record, labels) + "\r\n";
  return out;
}

void ClientInformationForm(ContactContext& ctx) {
  ClientFile& f = *ctx.file;
  if (f.client_count() == 0) return;
  ctx.title = std::string(kTitle);
  ShowClientPage(ctx, ctx.title);
  if (!ChooseClientByKey(ctx)) return;

  // The template is read before the printer is asked for, so that a
  // missing or unreadable one prints nothing.
  const std::string path = ctx.config.files.PathOf(FilesTable::kFieldNames, kFormTemplateName);
  const auto lines = ReadTextLines(path);
  // ReadTextLines gives no reason for a failure, so a template that exists but can't be read is
  // reported as not found too.
  if (!lines) throw RunError(kStatementTemplate, kFileNotFound, path + " not found");
  // Without company lines the name is empty, but its line is still printed, so the form keeps its
  // line count.
  const std::string company =
      ctx.config.company.lines.empty() ? std::string() : ctx.config.company.lines.front();
  const std::string text =
      ClientFormText(ParseFormTemplate(*lines), f.record(), CustomLabelsOf(ctx.config.control),
                     company, ctx.today_system);

  Printer& printer = ctx.printer();
  PrintoutScope job(printer);
  printer.set_place(kStatementStart);
  // Esc at the ready test leaves before the start code and the text are sent.
  if (printer.PrinterReadyTest() == Key::Char(kEscChar)) return;
  printer.SetReportWidth(kFormWidth);
  printer.SendPrinterCode(kStartCode);
  printer.set_place(kStatementLines);
  printer.Print(text);
  printer.set_place(kStatementEnd);
  printer.SendPrinterCode(kEjectCode);
  job.Done();
  ctx.line.ClearMessageLine();
}

}  // namespace orv
