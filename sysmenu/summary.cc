/*
 * Turns client records into printed lines and sends them to the printer page by page.
 * SummaryOfContactsReport asks for the key, tests the printer and hands a SummaryRun to
 * PrintSummary, which walks the clients and uses each record twice: SummaryLine makes its printed
 * line and ContactTotals::Add counts its latest call. Both take that call from LatestCall, so the
 * lines and the statistics agree on who counts as called. The functions that build lines touch no
 * printer; page number, line count and totals live in PrintSummary for one run. The totals are
 * complete only when the walk has reached the end of the file.
 */
#include "sysmenu/summary.h"

#include <algorithm>
#include <cmath>

#include "client/clientrecord.h"
#include "formats/numbermask.h"
#include "formats/text.h"
#include "sysmenu/menuclientfile.h"

namespace orv {
namespace {

constexpr Key kEsc = Key::Char(kEscChar);
constexpr std::string_view kTitle = "SUMMARY OF CONTACTS REPORT BY KEY:";
constexpr std::string_view kCaptions =
    "Name of Client                Pri Type                Call Date Time   Len Rep Obj Evl "
    "Result Followup Memo Type Comments        #";
constexpr std::string_view kFollowUpCodes =
    "C-Call Again, L-Literature, A-Appointment, P-Personal Letter , N-Notes to Myself, "
    "S-Special Problem, R-Referral";
constexpr int kPageColumn = 122;
// Columns count from 1, as PadTo takes them. A history line of 74 characters from column 55 ends
// in column 128, which leaves one blank before the count at 130.
constexpr size_t kHistoryColumn = 55;
constexpr size_t kCountColumn = 130;
constexpr int kCodeTexts = 9;

// Fills with blanks so that the next text appended starts in `column`, counted from 1: a line of
// 28 characters padded to 31 gets 2 blanks. A line that already reaches the column is neither cut
// nor spaced, so longer text pushes what follows to the right.
void PadTo(std::string& line, size_t column) {
  if (line.size() + 1 < column) line.append(column - 1 - line.size(), ' ');
}

// The history count as a whole number (0 when it holds no number).
long long HistoryCountOf(std::string_view record) {
  // A negative count stays negative here, which is why LatestCall tests for n <= 0 and not for 0
  // alone.
  return std::llround(LeadingValue(HistoryCount(record)));
}

std::string OrderLine(const ReportTitles& titles, int page) {
  std::string order = "In order by: " + titles.key_name;
  PadTo(order, kPageColumn);
  return order + "PAGE: " + PrintNumber(page);
}

// "1=" text 1 "," "2=" text 2 ... "9=" text 9 of the nine control lines
// from `first`.
std::string CodesLine(const ControlFile& control, int first) {
  std::string line;
  for (int k = 1; k <= kCodeTexts; ++k) {
    if (k > 1) line += ",";
    line += std::to_string(k) + "=" + TrimRight(control.Line(first + k - 1));
  }
  return line;
}

// A percentage rounded to a whole number (halves away from zero); 0 when
// the whole is 0.
double Percent(int64_t part, int64_t whole) {
  // The multiplication comes first and in floating point, so nothing is lost before the rounding:
  // 2 of 3 gives 66.67 and prints as 67. Each share is rounded by itself, so three equal shares
  // print as 33, 33 and 33 and need not add up to 100.
  return std::round(Ratio(static_cast<double>(part) * 100, static_cast<double>(whole)));
}

}  // namespace

std::optional<std::string> LatestCall(std::string_view record) {
  const long long n = HistoryCountOf(record);
  if (n <= 0) return std::nullopt;
  const int line = static_cast<int>(std::min<long long>(n, kHistoryLines));
  return GetField(record, kFirstHistoryField + line - 1);
}

void ContactTotals::Add(std::string_view record) {
  const std::optional<std::string> call = LatestCall(record);
  if (!call) return;
  // The whole history count goes into `calls`, but only one call into `latest`: a client with
  // count 12 adds 12 here and a single call there. The statistics print the two sums as different
  // figures.
  calls += HistoryCountOf(record);
  latest.Add(*call);
}

std::vector<std::string> SummaryHeading(const ReportTitles& titles, int page) {
  return {ReportHeading(titles.company),
          ReportHeading("SUMMARY OF CONTACTS REPORT"),
          ReportHeading(titles.long_date),
          OrderLine(titles, page),
          RulerLine(),
          std::string(kCaptions),
          RulerLine()};
}

std::string SummaryLine(std::string_view record) {
  // The cut at 28 keeps columns 29 and 30 blank before the priority in column 31, however long the
  // name is.
  std::string line = GetField(record, field::kName).substr(0, 28);
  PadTo(line, 31);
  line += GetField(record, field::kPriority);
  PadTo(line, 35);
  line += GetField(record, field::kType);
  // Without a latest call the history columns stay blank; the count is still printed in its own
  // column.
  if (const auto call = LatestCall(record)) {
    PadTo(line, kHistoryColumn);
    line += *call;
  }
  PadTo(line, kCountColumn);
  line += NumberText(HistoryCountOf(record));
  return line;
}

std::vector<std::string> SummaryLegend(const ControlFile& control, int lines) {
  // Brings the page body to the same length whatever `lines` is, so the legend starts at the same
  // height: 48 client lines get 2 blank lines, 10 get 40. The max keeps a larger `lines` from
  // becoming a huge size_t.
  std::vector<std::string> out(static_cast<size_t>(std::max(0, kSummaryPageBody - lines)), " ");
  out.push_back(RulerLine());
  out.push_back("OBJECTIVES:");
  out.push_back(CodesLine(control, kControlObjectiveTexts));
  for (std::string& l : SummaryLegendEnd(control)) out.push_back(std::move(l));
  return out;
}

std::vector<std::string> SummaryLegendEnd(const ControlFile& control) {
  return {"RESULTS:", CodesLine(control, kControlResultTexts),
          "FOLLOWUP:", std::string(kFollowUpCodes)};
}

std::vector<std::string> SummaryStatistics(const ReportTitles& titles, int page,
                                           const ContactTotals& totals, int64_t clients) {
  const CallLineTally& t = totals.latest;
  const auto d = [](int64_t n) { return static_cast<double>(n); };
  // The percentages are shares of the codes that were recognised, not of the calls: one call can
  // bring several evaluations, and a call of another type is missing from `typed` though it counts
  // in t.calls.
  const int64_t evaluated = t.met + t.partly + t.not_met;
  const int64_t typed = t.incoming + t.outgoing + t.visits;
  // t.calls rises by one for each called client, so it serves both as the number of latest calls
  // and as the number of clients called.
  const int64_t never = clients - t.calls;
  const std::string dashes(kReportColumns, '-');
  return {
      ReportHeading(titles.company),
      ReportHeading("SUMMARY OF CONTACTS-STATISTICS SECTION"),
      ReportHeading(titles.long_date),
      OrderLine(titles, page),
      RulerLine(),
      "",
      "",
      "",
      "Summary of last contact to those clients who have been called at least once",
      dashes,
      "",
      "ACTUAL CONTACTS MADE:",
      "",
      FormatMask("Total number of calls:          ####", {d(t.calls)}),
      FormatMask("Total length of calls:          ####", {d(t.minutes)}) + " minutes",
      FormatMask("Average length of calls:          ##.##", {Ratio(d(t.minutes), d(t.calls))}) +
          " minutes",
      "",
      "CALL OBJECTIVES ANALYSIS:",
      "",
      FormatMask("Objectives totally met:          ###           % totally met:        ## %",
                 {d(t.met), Percent(t.met, evaluated)}),
      FormatMask("Objectives partially met:        ###           % partially met:      ## %",
                 {d(t.partly), Percent(t.partly, evaluated)}),
      FormatMask("Objectives not met:              ###           % not met:            ## %",
                 {d(t.not_met), Percent(t.not_met, evaluated)}),
      "",
      "TYPE OF CALLS:",
      "",
      FormatMask("Incoming calls:                  ###           % of total:           ## %",
                 {d(t.incoming), Percent(t.incoming, typed)}),
      FormatMask("Outgoing calls:                  ###           % of total:           ## %",
                 {d(t.outgoing), Percent(t.outgoing, typed)}),
      FormatMask("Personal visits (live):          ###           % of total:           ## %",
                 {d(t.visits), Percent(t.visits, typed)}),
      "",
      "",
      "",
      "General information about all clients in your file",
      dashes,
      "",
      FormatMask("Number of clients on file                           ####", {d(clients)}),
      FormatMask("Number with no call history                         ####", {d(never)}),
      FormatMask("Total calls made to all clients called:             ####", {d(totals.calls)}),
      FormatMask("Total clients with a history of 1 or more calls:    ####", {d(t.calls)}),
      FormatMask("Percentage of clients called at least once:           ## %",
                 {Ratio(d(t.calls) * 100, d(clients))}),
      FormatMask("Percentage of clients never called:                   ## %",
                 {Ratio(d(never) * 100, d(clients))}),
  };
}

WalkEnd PrintSummary(ReportClients& clients, int key, SummaryRun& run) {
  Printer& printer = run.printer;
  auto print = [&printer](const std::vector<std::string>& lines) {
    for (const std::string& l : lines) printer.PrintLine(l);
  };
  int page = 1;
  int lines = 0;
  // Moves `page` on after printing, so it holds the number of the next page: 100 clients fill
  // pages 1 to 3 and the statistics get page 4.
  auto heading = [&] {
    print(SummaryHeading(run.titles, page));
    ++page;
    lines = 0;
  };
  printer.SetReportWidth(kReportWidth);
  printer.SendPrinterCode(kWidePrintCode);
  if (!clients.Open()) return WalkEnd::kFailed;
  const long long total = clients.Count();
  ContactTotals totals;
  ProgressPace pace;
  const WalkEnd end = WalkClients(clients, key, [&](const std::string& record, long long n) {
    // Waiting for the first record keeps the heading off the paper when the file is empty.
    if (n == 1) heading();
    printer.PrintLine(SummaryLine(record));
    totals.Add(record);
    // The next heading is printed as soon as a page is full, before it is known whether another
    // client follows; `lines` is then 0 again for the legend that closes the report.
    if (++lines >= kSummaryLinesPerPage) {
      print(SummaryLegend(run.control, lines));
      printer.SendPrinterCode(kEjectCode);
      heading();
    }
    if (run.progress && pace.Due(n, total)) run.progress(n, total);
    // Returning false stops the walk. The halt is asked for after the record is printed and
    // counted, so a halt never splits a client line.
    return !printer.CheckHalt(kHaltReportPrompt);
  });
  switch (end) {
    case WalkEnd::kEmpty:
      print(SummaryLegendEnd(run.control));
      printer.SendPrinterCode(kEjectCode);
      break;
    case WalkEnd::kEndOfFile:
      print(SummaryLegend(run.control, lines));
      printer.SendPrinterCode(kEjectCode);
      print(SummaryStatistics(run.titles, page, totals, total));
      printer.SendPrinterCode(kEjectCode);
      break;
    // The page stays as it is, because totals of a walk that broke off would not describe the
    // file.
    case WalkEnd::kFailed:
    case WalkEnd::kHalted:
      break;
  }
  return end;
}

void SummaryOfContactsReport(SystemMenuContext& ctx) {
  const std::optional<int> key = SelectReportKey(ctx, kTitle);
  if (!key) return;
  Printer& printer = ctx.printer();
  // Set before the ready test, so that a printer failure during the test is already reported with
  // this statement number.
  printer.set_place(kStatementSummary);
  if (printer.PrinterReadyTest() == kEsc) return;
  PrintoutScope job(printer);
  MenuClientFile clients(ctx);
  // The run holds references to the printer and the control file and its progress function refers
  // to ctx, so it must not outlive this call.
  SummaryRun run{.printer = printer,
                 .control = ctx.control,
                 .titles = ReportTitlesOf(ctx, *key),
                 .progress = [&ctx](long long n, long long total) {
                   ctx.line.Say(PrintingRecordText(n, total));
                 }};
  PrintSummary(clients, *key, run);
  clients.Close();
  job.Done();
}

}  // namespace orv
