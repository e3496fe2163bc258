#pragma once
// Statistics of the call archive (client/callarchive.h) over a range of
// days, narrowed by salesperson, call list, result code or region, in
// total and by hour, day, ISO week, salesperson, result or call list.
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
//
// A region is the client's: the state of its first address (field 24), or
// a prefix of its zip code (field 25). The archive keeps only the account
// key of a call, so the region is looked up in the client file, once per
// client (ClientRegions); a call of a client no longer in the file has no
// region and passes no region filter.

#include <functional>
#include <map>
#include <memory>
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
  // "" for every region; letters: the state (any case), digits: the
  // start of the zip code.
  std::string region;
};

// The region of each client, read from the client file by account key as
// it is asked for and kept for the rest of the run.
class ClientRegions {
 public:
  // `client_path`: the client file, opened read-only at the first question.
  ClientRegions(RecordManager& rm, std::string client_path);
  ~ClientRegions();
  ClientRegions(const ClientRegions&) = delete;
  ClientRegions& operator=(const ClientRegions&) = delete;

  // Whether the client with account key `account` is in `region`
  // (StatsFilter::region); false for a client not in the file.
  bool InRegion(std::string_view account, std::string_view region);
  // The status of the client file's opening (kOk before it is asked).
  int status() const { return status_; }

 private:
  struct Place {
    std::string state;  // upper case
    std::string zip;
  };
  const Place* PlaceOf(std::string_view account);

  RecordManager& rm_;
  std::string path_;
  int status_ = 0;
  bool opened_ = false;
  struct File;
  std::unique_ptr<File> file_;
  std::map<std::string, Place, std::less<>> places_;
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

// The figures, one call at a time: memory grows with the groups, never
// with the calls.
class StatsTally {
 public:
  // `regions` answers the region filter (may be null when it is empty).
  StatsTally(const StatsFilter& filter, StatsBy by, ClientRegions* regions = nullptr);
  // Counts `call` when it passes the filter.
  void Add(const ArchivedCall& call);
  // The figures of the calls added.
  CallStatistics Result() const;

 private:
  CallStatistics stats_;
  ClientRegions* regions_;
  std::map<std::string, StatsCounts, std::less<>> groups_;
};

CallStatistics ComputeStats(const std::vector<ArchivedCall>& calls, const StatsFilter& filter,
                            StatsBy by);

// The archive's calls of the filter's days, read along the date key. The
// status: kOk, or the failure (kFileNotFound for a missing archive).
int ReadArchivedCalls(RecordManager& rm, const std::string& path, const StatsFilter& filter,
                      std::vector<ArchivedCall>* calls);
// The same, each call handed to `each` as it is read instead of kept.
int ForEachArchivedCall(RecordManager& rm, const std::string& path, const StatsFilter& filter,
                        const std::function<void(const ArchivedCall&)>& each);

// The statistics of the archive at `archive_path` read along the date key
// (memory flat in the number of calls); a region filter looks clients up
// in the client file at `client_path`. The status: kOk, or the failure
// (kFileNotFound for a missing archive; a client file that cannot be read
// for a region filter: its status).
int ArchiveStatistics(RecordManager& rm, const std::string& archive_path,
                      const std::string& client_path, const StatsFilter& filter, StatsBy by,
                      CallStatistics* out);

// `part` of `whole` as "12.5%"; "-" when `whole` is 0.
std::string StatsRate(long long part, long long whole);
// The minutes a call as "3.5"; "-" when there are no calls.
std::string StatsAverage(long long minutes, long long calls);

// The figures as a table for a terminal, and as CSV (a header line, the
// rows, then the total), both ending with a line end.
std::string StatsTable(const CallStatistics& stats);
std::string StatsCsv(const CallStatistics& stats);

}  // namespace orv
