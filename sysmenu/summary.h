#pragma once
// The summary of contacts report (main menu section 2, S): for every
// client, in the order of a chosen key, the latest call as its history
// holds it, 48 clients a page with the legend of the call codes at the
// foot of every page, and a closing statistics section over the latest
// call of every client called at least once and over the whole file.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/callline.h"
#include "print/printer.h"
#include "print/reportwalk.h"
#include "sysmenu/clientlist.h"
#include "sysmenu/context.h"

namespace orv {

// Statement number a printer failure of the summary is reported with.
inline constexpr int kStatementSummary = 3510;

// Client lines a page holds; the legend fills the page to 50 lines.
inline constexpr int kSummaryLinesPerPage = 48;
inline constexpr int kSummaryPageBody = 50;

// The totals over the latest call of every called client.
struct ContactTotals {
  // Their latest calls: latest.calls is C, the clients called; minutes L,
  // the evaluations Y, P, N; the call types I, O and V (personal visits).
  CallLineTally latest;
  int64_t calls = 0;  // T: the sum of their history counts

  // Adds client `record`: nothing unless its history count is above 0;
  // else its latest history line (line n, or line 10 for a count above
  // 10) is counted.
  void Add(std::string_view record);
};

// The latest history line of `record` (74 characters), or nullopt for a
// client never called.
std::optional<std::string> LatestCall(std::string_view record);

// The 7 heading lines of page `page`.
std::vector<std::string> SummaryHeading(const ReportTitles& titles, int page);

// The printed line of client `record`: name, priority, type, the latest
// history line and the history count.
std::string SummaryLine(std::string_view record);

// The page legend after `lines` client lines: blank lines up to 50, the
// rule, the objectives and results of the control file, the follow-up
// codes.
std::vector<std::string> SummaryLegend(const ControlFile& control, int lines);
// Its last part alone (results and follow-up), which an empty file prints.
std::vector<std::string> SummaryLegendEnd(const ControlFile& control);

// The statistics section on page `page` over `totals` and `clients` (the
// record count of the file). An average or a percentage over nothing is
// 0.
std::vector<std::string> SummaryStatistics(const ReportTitles& titles, int page,
                                           const ContactTotals& totals, int64_t clients);

struct SummaryRun {
  Printer& printer;
  const ControlFile& control;
  ReportTitles titles;
  std::function<void(long long n, long long total)> progress;
};

// Prints the report once the printer is ready: width 132 and the wide-print
// code, then every client along `key`, a legend and a new page after every
// 48, the last legend, the eject code, the statistics and the eject code.
// An empty file prints the end of the legend and the eject code only;
// halted ("Y"): no legend, no eject code, no statistics.
WalkEnd PrintSummary(ReportClients& clients, int key, SummaryRun& run);

// Main menu section 2, S.
void SummaryOfContactsReport(SystemMenuContext& ctx);

}  // namespace orv
