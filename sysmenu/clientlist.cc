/*
 * Prints one wide line for each client in the order of a chosen key, and supplies the key question
 * and title texts that go with it. Control runs from the key question through the printer's ready
 * test to a walk over the clients, which turns each record into a line and then deals with
 * progress, halting and page breaks. The heading and the client lines are built from two separate
 * column tables whose numbers have to agree, so a column moved in one must be moved in the other.
 */
#include "sysmenu/clientlist.h"

#include <algorithm>

#include "client/clientrecord.h"
#include "client/datesub.h"
#include "formats/text.h"
#include "sysmenu/clientcalls.h"
#include "sysmenu/menuclientfile.h"

namespace orv {
namespace {

constexpr Key kEsc = Key::Char(kEscChar);
constexpr std::string_view kTitle = "CLIENT LIST REPORT BY KEY:";
constexpr std::string_view kKeysLine =
    "Keys: C=Client  A=Account #  Z=Zipcode  T=Type  P=Priority  D=Date(Recall)";
constexpr std::string_view kKeyQuestion = "Press Letter or Number of Key Field desired: ";
constexpr int kKeyRow = 22;
constexpr int kKeyRowsCells = 239;  // rows 22 to 24 but the last cell
constexpr int kPageColumn = 122;

// `line` padded with blanks up to 1-based `column` (text already past it
// stays as it is).
void PadTo(std::string& line, size_t column) {
  // Columns count from 1, so column - 1 characters must stand before the next text: 28 characters
  // and column 30 get one blank, which makes 29.
  if (line.size() + 1 < column) line.append(column - 1 - line.size(), ' ');
}

// The first `width` characters of field `n`, as stored.
std::string_view Cut(std::string_view record, int n, size_t width) {
  // The result points into the record, so it may be used only while the record's text stays alive
  // and unchanged.
  return FieldView(record, n).substr(0, width);
}

// The date check's refusal: "Bad Date ! " and a key.
void MenuBadDateMessage(SystemMenuContext& ctx) {
  ctx.line.Say("Bad Date ! ");
  PressAnyKeyToContinue(ctx);
}

}  // namespace

std::string ReportKeyName(const SystemMenuContext& ctx, int key) {
  // Keys 6 and 7 are named by the user's configuration, so their names come from the context; the
  // rest are fixed. A number outside the list gives an empty text instead of an index past the
  // table.
  if (key == 6) return ctx.user_key_names[0];
  if (key == 7) return ctx.user_key_names[1];
  if (key >= 0 && key < kKeyCount) return std::string(kKeyNames[static_cast<size_t>(key)]);
  return std::string();
}

std::optional<int> SelectReportKey(SystemMenuContext& ctx, std::string_view title) {
  const uint8_t attr = ctx.kit.message_attribute();
  for (;;) {
    // The three rows are written on each pass because the blanking after the answer wipes them,
    // also when the key is then refused.
    ctx.kit.WriteAt(title, kKeyRow, 1, attr);
    ctx.kit.WriteAt(kKeysLine, kKeyRow + 1, 1, attr);
    ctx.kit.WriteAt("      " + ReportKeyName(ctx, 6) + "  " + ReportKeyName(ctx, 7), kKeyRow + 2, 1,
                    attr);
    const Key k = ctx.line.Ask(kKeyQuestion);
    ctx.kit.WriteAt(std::string(kKeyRowsCells, ' '), kKeyRow, 1, attr);
    if (k == kEsc) return std::nullopt;
    if (k.IsExtended() || k.ch == 0) continue;
    // The position in the letter list is itself the key number: in CAZTPD12, Z gives 2 and the
    // digit 1 gives 6. Reordering the letters would therefore change which key is walked.
    const size_t at = kKeyLetters.find(static_cast<char>(k.ch));
    if (at != std::string_view::npos) return static_cast<int>(at);
  }
}

ReportTitles ReportTitlesOf(const SystemMenuContext& ctx, int key) {
  ReportTitles t;
  // The company file may have no lines, and front() needs at least one; the title then stays
  // empty.
  if (!ctx.company.lines.empty()) t.company = TrimRight(ctx.company.lines.front());
  t.long_date = LongDate(SystemDateText(ctx.clock.Now()));
  t.key_name = ReportKeyName(ctx, key);
  return t;
}

std::vector<std::string> ClientListHeading(const ReportTitles& titles, int page) {
  std::string order = "In order by: " + titles.key_name;
  PadTo(order, kPageColumn);
  order += "Page " + PrintNumber(page);
  std::string captions;
  // The zip caption covers two columns: Pri begins ten characters after 99, at 109, where
  // ClientListLine puts the priority.
  const struct {
    size_t column;
    std::string_view text;
  } kCaptions[] = {{1, "Client Name"},     {30, "Contact 1"}, {48, "Phone"},
                   {62, "Type of client"}, {81, "City"},      {95, "St"},
                   {99, "Zipcode   Pri"},  {114, "Re-Call"},  {124, "LastCall"}};
  for (const auto& c : kCaptions) {
    PadTo(captions, c.column);
    captions += c.text;
  }
  return {ReportHeading(titles.company),
          ReportHeading("CLIENT LIST REPORT"),
          ReportHeading(titles.long_date),
          order,
          RulerLine(),
          captions,
          RulerLine()};
}

namespace {

// The phone the client list shows, as a view of the record or of a text
// of its own.
std::string_view PhoneView(std::string_view record) {
  // Only phone 1 is tested for a number below 0. A negative phone 2 or 3 is passed over like an
  // empty one by the loop below.
  if (LeadingValue(FieldView(record, field::kPhone1)) < 0) return {};
  for (const int n : {field::kPhone1, field::kPhone2, field::kPhone3}) {
    const std::string_view phone = FieldView(record, n);
    if (LeadingValue(phone) > 0) return phone;
  }
  return "No Phone";
}

}  // namespace

std::string PhoneText(std::string_view record) { return std::string(PhoneView(record)); }

std::string ClientListLine(std::string_view record, const std::function<void()>& on_bad_date) {
  // A stored recall date is in key form; only text that is not a date goes
  // through the date check (two-digit years 00-31 would be read as months).
  const std::string stored = GetField(record, field::kRecallDate);
  std::string recall;
  if (const auto shown = KeyToDisplay(stored)) {
    recall = *shown;
  } else {
    recall = MenuDateCheck(stored, /*display=*/true, /*quiet=*/false, stored, on_bad_date).text;
  }
  const int count = static_cast<int>(LeadingValue(HistoryCount(record)));
  // Line n holds the latest call; a count of 0 (or one that is not a
  // count) shows line 1, one above 10 the last line there is.
  const int latest = std::clamp(count, 1, kHistoryLines);
  // Kept in a named string because the table below holds only views; a temporary would be gone
  // before the loop reads it.
  const std::string recall_column = FitWidth(recall, 8);
  // Each width ends short of the next column, so PadTo adds at least one blank and nothing is
  // pushed to the right: the name fills 1 to 28 and the contact starts at 30. The last column runs
  // from 124 to 131, the full length of the line.
  const struct {
    size_t column;
    std::string_view text;
  } kColumns[] = {
      {1, Cut(record, field::kName, 28)},
      {30, Cut(record, field::kContact1, 16)},
      {48, PhoneView(record).substr(0, 12)},
      {62, Cut(record, field::kType, 17)},
      {81, Cut(record, field::kAddress1 + kAddressCity, 12)},
      {95, Cut(record, field::kAddress1 + kAddressState, 2)},
      {99, Cut(record, field::kZip, 9)},
      {109, Cut(record, field::kPriority, 2)},
      {114, recall_column},
      {124, Cut(record, kFirstHistoryField + latest - 1, 8)},
  };
  std::string line;
  line.reserve(kPageColumn + 10);
  for (const auto& c : kColumns) {
    PadTo(line, c.column);
    line += c.text;
  }
  return line;
}

std::string PrintingRecordText(long long n, long long total) {
  return "Printing Record #:" + PrintNumber(n) + "of" + PrintNumber(total) + "records";
}

WalkEnd PrintClientList(ReportClients& clients, int key, ClientListRun& run) {
  Printer& printer = run.printer;
  int page = 1;
  int lines = 0;
  // The page number goes up after printing, so the first call shows page 1 and a later call needs
  // no argument.
  auto heading = [&] {
    for (const std::string& l : ClientListHeading(run.titles, page)) printer.PrintLine(l);
    ++page;
  };
  printer.SendPrinterCode(kStartCode);
  printer.SetReportWidth(kReportWidth);
  printer.SendPrinterCode(kWidePrintCode);
  heading();
  // The codes and the first heading are already sent here, so a failed open returns with a page
  // begun and no eject code.
  if (!clients.Open()) return WalkEnd::kFailed;
  const long long total = clients.Count();
  ProgressPace pace;
  const WalkEnd end = WalkClients(clients, key, [&](const std::string& record, long long n) {
    printer.PrintLine(ClientListLine(record, run.on_bad_date));
    if (run.progress && pace.Due(n, total)) run.progress(n, total);
    // Returning false stops the walk after a line that is already printed, before it is counted,
    // so a halt on the last line of a page starts no new heading.
    if (printer.CheckHalt(kHaltReportPrompt)) return false;
    if (++lines >= kClientListLinesPerPage) {
      lines = 0;
      printer.SendPrinterCode(kEjectCode);
      heading();
    }
    return true;
  });
  if (end == WalkEnd::kEndOfFile) printer.SendPrinterCode(kEjectCode);
  return end;
}

void ClientListReport(SystemMenuContext& ctx) {
  const std::optional<int> key = SelectReportKey(ctx, kTitle);
  if (!key) return;
  Printer& printer = ctx.printer();
  // Set before the ready test, so a printer failure during the test already carries this report's
  // number.
  printer.set_place(kStatementClientList);
  if (printer.PrinterReadyTest() == kEsc) return;
  // Begun only once the printer is ready, and declared before the client file, so the file object
  // is destroyed first however the function is left.
  PrintoutScope job(printer);
  MenuClientFile clients(ctx);
  ClientListRun run{
      .printer = printer,
      .titles = ReportTitlesOf(ctx, *key),
      .progress = [&ctx](long long n,
                         long long total) { ctx.line.Say(PrintingRecordText(n, total)); },
      .on_bad_date = [&ctx] { MenuBadDateMessage(ctx); }};
  PrintClientList(clients, *key, run);
  clients.Close();
  // An exception such as BackToMenu from the file calls skips this and leaves the job to its
  // destructor; a halted report does come through here.
  job.Done();
}

}  // namespace orv
