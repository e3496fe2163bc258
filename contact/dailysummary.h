#pragma once
// The daily call summary: the day's call log printed in name or date and
// time order, 45 calls a page between a page header and footer, then a
// page of statistics; afterwards the log may be cleared for the next day
// (the old one is kept as ".OLD").

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "client/callline.h"
#include "contact/context.h"

namespace orv {

// What the statistics page counts: the call lines of the log
// (client/callline.h). Counts are exact for any log size.
using DailyCallCounts = CallLineTally;

// The pieces of the printed report, each line without its line end.
struct DailySummaryHeading {
  std::string company;
  std::string user_name;
  std::string long_date;    // "December 22, 2026"
  std::string order_label;  // "Name of Client" or "Date & Time"
  std::string objectives;   // "1=...,2=...,...,9=..."
  std::string results;      // likewise for the results
};

// The eight header lines of data page `page`.
std::vector<std::string> DailySummaryPageHeader(const DailySummaryHeading& h, int page);
// The detail line of one log record.
std::string DailySummaryDetailLine(std::string_view log_record);
// The footer of a page holding `lines_on_page` detail lines: filler lines
// to the page length, the ruler and the legend of objectives, results and
// follow-ups (the eject code follows it).
std::vector<std::string> DailySummaryPageFooter(const DailySummaryHeading& h, int lines_on_page);
// The statistics page, numbered `page`.
std::vector<std::string> DailySummaryStatistics(const DailySummaryHeading& h, int page,
                                                const DailyCallCounts& counts);
// The average call length as printed: up to seven significant digits, 0
// for no calls.
std::string AverageText(long long total_minutes, long long calls);
// count / total x 100 rounded to a whole number; 0 when total is 0.
long long Percentage(long long count, long long total);

// Prints the pages of the records `next` gives (true with the next record
// in `record`, false at the end; called first for the first record, which
// must exist): the page headers, the detail lines with a page break after
// every 45th, the footers with their eject codes, then the statistics
// page. Returns the counts. Printer failures leave as PrinterFailure.
DailyCallCounts PrintDailySummaryPages(Printer& printer, PageState& page,
                                       const DailySummaryHeading& h, std::string first_record,
                                       const std::function<bool(std::string*)>& next);

// The main menu's command: the order question, the printer start, the
// report and the clear question. Printer failures leave as PrinterFailure
// (the job abandoned, the log closed); the log is then left as it was.
void PrintDailySummary(ContactContext& ctx);

// Closes the daily log's slot; a log that is not open is left alone.
void CloseDailyLog(ContactContext& ctx);

}  // namespace orv
