/*
 * Prints the day's logged calls as a paged report with a statistics page at the end, then offers
 * to clear the log. PrintDailySummary opens the log, asks for the order, reads the first record
 * and starts the printer; PrintDailySummaryPages then pulls the later records through a callback,
 * so it does not depend on the log itself. The header, detail, footer and statistics functions
 * only build lines of text, which the page loop prints while it tallies the calls. A scope guard
 * closes the log on every way out.
 */
#include "contact/dailysummary.h"

#include <cmath>
#include <cstdio>

#include "client/clientfile.h"
#include "client/datesub.h"
#include "contact/dailylog.h"
#include "formats/text.h"

namespace orv {
namespace {

// Places the printer error trap reports.
constexpr int kPlaceStart = 2701;
constexpr int kPlaceHeader = 2702;
constexpr int kPlaceDetail = 2703;
constexpr int kPlaceFooter = 2704;
constexpr int kPlaceStatistics = 2705;
constexpr int kPlaceEnd = 2706;
// Call sites of the log's record-manager calls.
constexpr int kSiteRead = 7;
constexpr int kSiteClose = 8;

constexpr int kLinesPerPage = 45;
// Two more than kLinesPerPage, so even a full page of 45 calls gets two filler lines, and the
// footer starts on the same row of each page.
constexpr int kPageLength = 47;  // detail lines plus filler on every page
constexpr int kPageColumn = 122;
constexpr int kPercentColumn = 60;

constexpr std::string_view kColumnHeading =
    "Name of Client                Pri Type                Call Date Time   Len Rep Obj Evl "
    "Result Followup Memo Type Comments";
constexpr std::string_view kFollowUpLegend =
    "C-Call Again, L-Literature, A-Appointment, P-Personal Letter , N-Notes to Myself, "
    "S-Special Problem, R-Referral";

// `text` padded to stand before column `column` (1-based); longer text
// gets nothing added.
std::string UpToColumn(std::string text, int column) {
  return PadRight(text, static_cast<size_t>(column - 1));
}

// Joins nine control texts; `line_of` turns the number 1 to 9 into the control line that holds its
// text, so one loop serves both objectives and results.
std::string Legend(const ContactContext& ctx, int (*line_of)(int)) {
  std::string out;
  for (int n = 1; n <= 9; ++n) {
    if (n > 1) out += ',';
    out += std::to_string(n) + "=" + ctx.Control(line_of(n));
  }
  return out;
}

// A record cut short is no error: the start is held to the record's size, since substr throws
// beyond it, and what is missing becomes blanks. The result has exactly `width` characters, which
// keeps the later columns in place.
std::string Field(std::string_view record, size_t at, size_t width) {
  std::string s(record.substr(std::min(at, record.size()), width));
  s.resize(width, ' ');
  return s;
}

}  // namespace

std::string AverageText(long long total_minutes, long long calls) {
  if (calls == 0) return PrintNumber(0);
  // Ten minutes over 4 calls print as " 2.5 " and 100 over 3 as " 33.33333 "; the blank on either
  // side is part of the text.
  const double average = static_cast<double>(total_minutes) / static_cast<double>(calls);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.7g", average);
  return std::string(" ") + buf + " ";
}

long long Percentage(long long count, long long total) {
  if (total == 0) return 0;
  // llround takes halves away from zero: 1 of 8 is 12.5 and prints as 13. Each share is rounded by
  // itself, so three equal parts print as 33 each and add up to 99.
  return std::llround(static_cast<double>(count) / static_cast<double>(total) * 100.0);
}

std::vector<std::string> DailySummaryPageHeader(const DailySummaryHeading& h, int page) {
  return {ReportHeading(h.company),
          ReportHeading("Daily Call Summary"),
          ReportHeading("For " + h.user_name),
          ReportHeading(h.long_date),
          UpToColumn("In order by: " + h.order_label, kPageColumn) + "Page " + PrintNumber(page),
          RulerLine(),
          std::string(kColumnHeading),
          RulerLine()};
}

std::string DailySummaryDetailLine(std::string_view record) {
  // Name, priority, two blanks, type and one blank take 30 + 2 + 2 + 19 + 1 = 54 columns, so the
  // call line starts in column 55, under "Call Date" in kColumnHeading. The offsets 0, 30 and 32
  // must follow the layout DailyLogRecord writes.
  return Field(record, 0, 30) + Field(record, 30, 2) + "  " + Field(record, 32, 19) + " " +
         Field(record, kLoggedCallOffset, kHistoryWidth);
}

std::vector<std::string> DailySummaryPageFooter(const DailySummaryHeading& h, int lines_on_page) {
  std::vector<std::string> out;
  for (int i = lines_on_page; i < kPageLength; ++i) out.push_back(" ");
  out.push_back(RulerLine());
  out.push_back("Objectives:");
  out.push_back(h.objectives);
  out.push_back("Results:");
  out.push_back(h.results);
  out.push_back("Followup:");
  out.push_back(std::string(kFollowUpLegend));
  return out;
}

std::vector<std::string> DailySummaryStatistics(const DailySummaryHeading& h, int page,
                                                const DailyCallCounts& c) {
  std::vector<std::string> out = {ReportHeading(h.company),
                                  ReportHeading("Daily Call Summary - Statistical Information"),
                                  ReportHeading("For " + h.user_name),
                                  ReportHeading(h.long_date),
                                  std::string(kPageColumn - 1, ' ') + "Page " + PrintNumber(page),
                                  RulerLine(),
                                  "",
                                  "",
                                  "Call Volume:",
                                  ""};
  out.push_back("Total number of calls:             " + PrintNumber(c.calls));
  out.push_back("Total length of calls:             " + PrintNumber(c.minutes));
  out.push_back("Average length of calls:           " + AverageText(c.minutes, c.calls) +
                " minute(s)");
  out.push_back("");
  out.push_back("Call Objectives Analysis:");
  out.push_back("");
  long long total = c.met + c.partly + c.not_met;
  // With no objective judged the three counts are 0, and 0 of 1 prints as 0%.
  if (total == 0) total = 1;
  auto with_percent = [&](std::string_view label, long long count, std::string_view percent_label,
                          long long of) {
    out.push_back(UpToColumn(std::string(label) + PrintNumber(count), kPercentColumn) +
                  std::string(percent_label) + PrintNumber(Percentage(count, of)) + "%");
  };
  with_percent("# of objectives totally met:       ", c.met, "% totally met:   ", total);
  with_percent("# of objectives partially met:     ", c.partly, "% partially met: ", total);
  with_percent("# of objectives not met:           ", c.not_met, "% not met:       ", total);
  out.push_back("");
  out.push_back("Type of Calls:");
  out.push_back("");
  with_percent("# of incoming calls:               ", c.incoming, "% to total calls:", c.calls);
  with_percent("# of outgoing calls:               ", c.outgoing, "% to total calls:", c.calls);
  with_percent("# of personal visits (live calls)  ", c.visits, "% to total calls:", c.calls);
  return out;
}

// `record` is a copy of the first record, which `next` overwrites with each later one. With 46
// records the first page holds 45 lines, the second one line and 46 fillers; header() has moved
// the page number on twice by then, so the statistics page takes it as it stands.
DailyCallCounts PrintDailySummaryPages(Printer& printer, PageState& page,
                                       const DailySummaryHeading& h, std::string record,
                                       const std::function<bool(std::string*)>& next) {
  DailyCallCounts counts;
  auto print_all = [&](const std::vector<std::string>& lines, int place) {
    printer.set_place(place);
    for (const std::string& line : lines) printer.PrintLine(line);
  };
  auto header = [&] { print_all(DailySummaryPageHeader(h, page.page_number++), kPlaceHeader); };
  auto footer = [&] {
    print_all(DailySummaryPageFooter(h, page.line_count), kPlaceFooter);
    printer.SendPrinterCode(kEjectCode);
  };
  header();
  for (bool more = true; more; more = next(&record)) {
    printer.set_place(kPlaceDetail);
    printer.PrintLine(DailySummaryDetailLine(record));
    counts.Add(LoggedCallLine(record));
    // The count is reset only after footer(), which works out its filler lines from it.
    if (++page.line_count >= kLinesPerPage) {
      footer();
      page.line_count = 0;
      header();
    }
  }
  footer();
  print_all(DailySummaryStatistics(h, page.page_number, counts), kPlaceStatistics);
  return counts;
}

void CloseDailyLog(ContactContext& ctx) {
  if (ctx.file) ctx.file->CallClientFile(kDailyLogSlot, rm::kClose, 0, "", kSiteClose);
}

void PrintDailySummary(ContactContext& ctx) {
  if (OpenDailyLog(ctx) != rm::kOk) return;
  // Closes the log on each return below and when a printer failure passes through. The destructor
  // must swallow a second exception, because one that left it would end the program.
  struct Closer {
    ContactContext& ctx;
    ~Closer() {
      try {
        CloseDailyLog(ctx);
      } catch (...) {
        // Leaving on a failure already: the close is retried by the trap.
      }
    }
  } closer{ctx};

  const Key order = ctx.line.Ask("[A]lpha by Client name   or  [D]ate and Time order ");
  ctx.line.ClearMessageLine();
  const bool by_name = order == Key::Char('A');
  const int key = by_name ? 0 : 1;
  DailySummaryHeading h;
  h.company = ctx.config.company.lines.empty() ? "" : ctx.config.company.lines.front();
  h.user_name = ctx.Control(kControlUserName);
  h.long_date = LongDate(ctx.today_system);
  h.order_label = by_name ? "Name of Client" : "Date & Time";
  h.objectives = Legend(ctx, ControlObjectiveText);
  h.results = Legend(ctx, ControlResultText);

  // An empty log prints nothing, not even the printer's start codes.
  std::string& buffer = ctx.file->daily_record();
  if (ctx.file->CallClientFile(kDailyLogSlot, rm::kGetFirst, key, "", kSiteRead) != rm::kOk) {
    return;
  }
  // A copy is needed, since `buffer` is the slot's own record buffer and the next read writes over
  // it.
  std::string first = buffer;

  Printer& printer = ctx.printer();
  PageState page;
  printer.set_place(kPlaceStart);
  // Esc leaves before the job scope and the start codes, so no page is printed and the clear
  // question is not reached.
  if (printer.PrinterReadyTest(&page) == Key::Char(kEscChar)) return;
  PrintoutScope job(printer);
  printer.SendPrinterCode(kStartCode);
  printer.SendPrinterCode(kWidePrintCode);
  PrintDailySummaryPages(printer, page, h, std::move(first), [&](std::string* record) {
    if (ctx.file->CallClientFile(kDailyLogSlot, rm::kGetNext, key, "", kSiteRead) != rm::kOk) {
      return false;
    }
    *record = buffer;
    return true;
  });
  // Set before Done, so a failure while the job is finished is reported at the end and not at the
  // statistics page, the last place set.
  printer.set_place(kPlaceEnd);
  job.Done();  // a job that failed at its end is reported before the log may go

  // Esc keeps the log as N does: one slip must not throw the day away.
  const Key clear = ctx.line.Ask("Clear the Daily Summary File (Y/N)? ");
  ctx.line.ClearMessageLine();
  if (clear == Key::Char('N') || clear == Key::Char(kEscChar)) return;
  // CreateDailyLog closes slot 3 before it renames the log, so this station's own open log is not
  // in the way.
  CreateDailyLog(ctx);
}

}  // namespace orv
