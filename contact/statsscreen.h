#pragma once
// The call statistics screen (main menu column 4, the key T): a range of
// days and optional filters (salesperson, call list, region, result), then
// the figures of the call archive (client/callstats) drawn as bar charts
// of block characters with the numbers beside the bars: by hour, day,
// week, salesperson and result, and the funnel from calls to sales with
// its rates. The bars are code page 437's full and left-half blocks, which
// every console font has; a terminal without UTF-8 shows them as '#'. No
// figure is told by colour alone: the screen reads the same in monochrome.

#include <string>
#include <vector>

#include "client/callstats.h"
#include "contact/context.h"

namespace orv {

// What the chart shows: the calls of each group, or the funnel.
enum class StatsView { kHour, kDay, kWeek, kSalesperson, kResult, kList, kFunnel };

inline constexpr int kStatsChartRows = 14;  // bars a page
inline constexpr int kStatsBarWidth = 40;   // cells of the longest bar

// A bar of `value` against the longest `most`, `width` cells at most, in
// half cells: full blocks (DBh) and a left-half block (DDh) for an odd
// half; a value above 0 gets half a cell at least. Code page 437.
std::string StatsBar(long long value, long long most, int width);

// The chart's lines (code page 437, 76 characters each): a heading line,
// then for page `page` (from 0) up to kStatsChartRows bars: label, bar,
// calls, contact rate and sale rate of the group, or for the funnel each
// stage with its count and its rates of the calls and of the contacts
// (meetings and sales are made with clients reached).
std::vector<std::string> StatsChartLines(const CallStatistics& stats, StatsView view, int page);
// The pages of the view (1 at least).
int StatsChartPages(const CallStatistics& stats, StatsView view);

// The grouping a view reads the archive by.
StatsBy StatsByOf(StatsView view);

// The screen: the form, then the chart until Esc.
void CallStatisticsScreen(ContactContext& ctx);

}  // namespace orv
