#pragma once
// Statistics of the call archive (client/callarchive.h) over a range of
// days, narrowed by salesperson, call list or result code, in total and
// by hour, day, ISO week, salesperson, result or call list.
//
// What is counted, per archived call:
//   call      every call of the range that passes the filters
//   contact   the client was reached: a result code was entered, or an
//             objective was met totally or partly ("Y" or "P")
//   meeting   a personal visit (call type "L")
//   sale      an objective met totally ("Y")
// Rates are per call; the average length is the minutes over the calls.
// The funnel is calls, contacts, meetings, sales. By result, a call with
// several result codes counts once under each.

#include <string>
#include <string_view>
#include <vector>

#include "client/callarchive.h"
#include "store/recordmanager.h"

namespace orv {

struct StatsFilter {
  std::string from, to;  // YYYYMMDD, both days included
  std::string initials;  // "" for every salesperson
  std::string list;      // "" for every call list
  char result = 0;       // 0 for every result
};

enum class StatsBy { kNone, kHour, kDay, kWeek, kSalesperson, kResult, kList };

struct StatsCounts {
  long long calls = 0, contacts = 0, meetings = 0, sales = 0, minutes = 0;
  void Add(const ArchivedCall& call);
};

struct StatsRow {
  std::string label;
  StatsCounts counts;
};

struct CallStatistics {
  StatsFilter filter;
  StatsBy by = StatsBy::kNone;
  StatsCounts total;
  std::vector<StatsRow> rows;  // in label order; empty for kNone
};

// A date typed as YYYY-MM-DD or MM/DD/YY (century window of
// client/datesub) as YYYYMMDD; "" when it is not a date.
std::string StatsDate(std::string_view typed);
// "hour", "day", "week", "salesperson", "result" or "list"; false else.
bool ParseStatsBy(std::string_view word, StatsBy* by);

bool PassesFilter(const ArchivedCall& call, const StatsFilter& filter);
// The ISO week of a YYYYMMDD day, as YYYY-Www.
std::string IsoWeek(std::string_view date);

CallStatistics ComputeStats(const std::vector<ArchivedCall>& calls, const StatsFilter& filter,
                            StatsBy by);

// The archive's calls of the filter's days, read along the date key. The
// status: kOk, or the failure (kFileNotFound for a missing archive).
int ReadArchivedCalls(RecordManager& rm, const std::string& path, const StatsFilter& filter,
                      std::vector<ArchivedCall>* calls);

// The figures as a table for a terminal, and as CSV (a header line, the
// rows, then the total), both ending with a line end.
std::string StatsTable(const CallStatistics& stats);
std::string StatsCsv(const CallStatistics& stats);

}  // namespace orv
