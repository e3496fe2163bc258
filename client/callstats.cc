/*
 * Counts the archived calls that pass a filter, groups them by a chosen label and writes the
 * outcome as a text table or as CSV. ArchiveStatistics ties the parts together:
 * ForEachArchivedCall reads the date range from the archive, StatsTally filters and counts the
 * calls, and ClientRegions looks up a client's state and zip when a region is asked for. The
 * counts stay in the tally until Result copies them out with one row per label, and both writers
 * work from that copy.
 */
#include "client/callstats.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "client/clientrecord.h"
#include "client/datesub.h"
#include "formats/text.h"
#include "store/recordfile.h"

namespace orv {

namespace {

bool Digits(std::string_view s) {
  if (s.empty()) return false;
  for (const char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The client file's key on the account key, and the state of the first
// address.
constexpr int kClientAccountKey = 1;
constexpr int kStateField = field::kAddress1 + 3;

// Copied into a string because atoi needs a closing NUL, which a view does not promise.
int Number(std::string_view s) { return std::atoi(std::string(s).c_str()); }

// Turns "20261222" into "2026-12-22". The date must be complete: substr throws when the text has
// fewer than six characters.
std::string ShownDate(std::string_view d) {
  return std::string(d.substr(0, 4)) + "-" + std::string(d.substr(4, 2)) + "-" +
         std::string(d.substr(6, 2));
}

// The labels a call counts under.
std::vector<std::string> Labels(const ArchivedCall& c, StatsBy by) {
  // Grouping by result can give a call several labels, so those rows may add up to more than the
  // total. The other groupings give one label, and kNone gives none, which leaves just the total.
  switch (by) {
    case StatsBy::kHour:
      return {c.time.substr(0, 2) + ":00"};
    case StatsBy::kDay:
      return {ShownDate(c.date)};
    case StatsBy::kWeek:
      return {IsoWeek(c.date)};
    case StatsBy::kSalesperson:
      return {c.initials.empty() ? "(none)" : c.initials};
    case StatsBy::kList:
      return {c.list.empty() ? "(none)" : c.list};
    case StatsBy::kResult: {
      std::vector<std::string> codes;
      // A code given for two objectives counts once: "AAB" yields A and B, so the call is added
      // once to each of those rows.
      for (const char r : c.results) {
        const std::string code(1, r);
        if (r != ' ' && std::find(codes.begin(), codes.end(), code) == codes.end()) {
          codes.push_back(code);
        }
      }
      if (codes.empty()) codes.push_back("(none)");
      return codes;
    }
    case StatsBy::kNone:
      break;
  }
  return {};
}

const char* ByName(StatsBy by) {
  switch (by) {
    case StatsBy::kHour:
      return "hour";
    case StatsBy::kDay:
      return "day";
    case StatsBy::kWeek:
      return "week";
    case StatsBy::kSalesperson:
      return "salesperson";
    case StatsBy::kResult:
      return "result";
    case StatsBy::kList:
      return "list";
    case StatsBy::kNone:
      break;
  }
  return "";
}

}  // namespace

std::string StatsAverage(long long minutes, long long calls) {
  // No calls means no average, and the dash avoids a division by zero. 25 minutes over 10 calls
  // give "2.5".
  if (calls == 0) return "-";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", double(minutes) / double(calls));
  return buf;
}

std::string StatsRate(long long part, long long whole) {
  if (whole == 0) return "-";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f%%", 100.0 * double(part) / double(whole));
  return buf;
}

// A result code or an evaluation Y or P makes the call a contact; N alone does not. Sales count
// calls, not objectives, so "YYN" is one sale. Meetings go by the call type alone, so a meeting
// need not be a contact.
void StatsCounts::Add(const ArchivedCall& c) {
  ++calls;
  minutes += c.minutes;
  const bool met = c.evaluations.find('Y') != std::string::npos;
  const bool partly = c.evaluations.find('P') != std::string::npos;
  const bool results = TrimRight(c.results) != "";
  if (results || met || partly) ++contacts;
  if (c.call_type == 'L') ++meetings;
  if (met) ++sales;
}

std::string StatsDate(std::string_view t) {
  int y = 0, m = 0, d = 0;
  // The length is tested before the separators, so a short text is not indexed past its end. The
  // accepted forms are 2026-12-22 and 12/22/26.
  if (t.size() == 10 && t[4] == '-' && t[7] == '-' && Digits(t.substr(0, 4)) &&
      Digits(t.substr(5, 2)) && Digits(t.substr(8, 2))) {
    y = Number(t.substr(0, 4));
    m = Number(t.substr(5, 2));
    d = Number(t.substr(8, 2));
  } else if (t.size() == 8 && t[2] == '/' && t[5] == '/' && Digits(t.substr(0, 2)) &&
             Digits(t.substr(3, 2)) && Digits(t.substr(6, 2))) {
    m = Number(t.substr(0, 2));
    d = Number(t.substr(3, 2));
    y = FullYear(Number(t.substr(6, 2)));
  } else {
    return "";
  }
  using namespace std::chrono;
  const year_month_day ymd{year{y}, month{unsigned(m)}, day{unsigned(d)}};
  // Checks against the real calendar, so 2026-02-30 gives "" although its parts are in range.
  if (!ymd.ok()) return "";
  return ZeroPad(y, 4) + ZeroPad(m, 2) + ZeroPad(d, 2);
}

bool ParseStatsBy(std::string_view w, StatsBy* by) {
  // kNone is left out because its name is empty and would match an empty word. When nothing
  // matches, `*by` keeps its value.
  for (const StatsBy b : {StatsBy::kHour, StatsBy::kDay, StatsBy::kWeek, StatsBy::kSalesperson,
                          StatsBy::kResult, StatsBy::kList}) {
    if (w == ByName(b)) {
      *by = b;
      return true;
    }
  }
  return false;
}

std::string IsoWeek(std::string_view date) {
  using namespace std::chrono;
  const year_month_day ymd{year{Number(date.substr(0, 4))},
                           month{unsigned(Number(date.substr(4, 2)))},
                           day{unsigned(Number(date.substr(6, 2)))}};
  const sys_days day_of = ymd;
  // The week belongs to the year of its Thursday.
  const int from_monday = (weekday{day_of}.c_encoding() + 6) % 7;
  const sys_days thursday = day_of - days{from_monday} + days{3};
  const year_month_day t{thursday};
  const sys_days first = sys_days{t.year() / January / 1};
  // 2027-01-01 is a Friday, so its Thursday is 2026-12-31, 364 days after January 1: 364 / 7 + 1 =
  // 53, giving "2026-W53".
  const int week = int((thursday - first).count() / 7) + 1;
  return ZeroPad(int(t.year()), 4) + "-W" + ZeroPad(week, 2);
}

// An empty or zero field of the filter lets all calls through. Dates compare as text, which works
// for YYYYMMDD, and both end days are included. The region is not tested here, since it needs the
// client file; StatsTally::Add does that.
bool PassesFilter(const ArchivedCall& c, const StatsFilter& f) {
  if (!f.from.empty() && c.date < f.from) return false;
  if (!f.to.empty() && c.date > f.to) return false;
  if (!f.initials.empty() && c.initials != f.initials) return false;
  if (!f.list.empty() && c.list != f.list) return false;
  if (f.result != 0 && c.results.find(f.result) == std::string::npos) return false;
  return true;
}

struct ClientRegions::File {
  explicit File(RecordManager& rm) : handle(rm) {}
  RecordFile handle;
};

ClientRegions::ClientRegions(RecordManager& rm, std::string client_path)
    : rm_(rm), path_(std::move(client_path)) {}

// Defined here, where File is complete, because destroying `file_` has to destroy a File.
ClientRegions::~ClientRegions() = default;

// Answers from the places already looked up, so an account is searched for once however many calls
// it has. The client file is opened at the first account not yet known. A failed open or read
// stays in `status_`, and from then on new accounts get nullptr without another try.
const ClientRegions::Place* ClientRegions::PlaceOf(std::string_view account) {
  const std::string key = TrimRight(account);
  if (auto it = places_.find(key); it != places_.end()) return &it->second;
  if (!opened_) {
    // Set before the open, so a failed one is not tried again for the next account.
    opened_ = true;
    file_ = std::make_unique<File>(rm_);
    status_ = file_->handle.Open(path_, OpenMode::kReadOnly).code();
  }
  if (status_ != rm::kOk) return nullptr;
  Place place;
  const RecordStatus st = file_->handle.Equal(kClientAccountKey, key);
  if (st.ok()) {
    place.state = UpperAscii(Trim(GetField(file_->handle.record(), kStateField)));
    place.zip = Trim(GetField(file_->handle.record(), field::kZip));
  } else if (!st.IsNotFound()) {
    status_ = st.code();
    return nullptr;
  }
  // An account not in the client file is stored too, with an empty place; it matches no region and
  // is not searched for again.
  return &places_.emplace(key, std::move(place)).first->second;
}

bool ClientRegions::InRegion(std::string_view account, std::string_view region) {
  const Place* p = PlaceOf(account);
  if (p == nullptr || region.empty()) return p != nullptr;
  // A region of digits is the start of a zip, so "941" takes in "94110". Anything else is compared
  // with the state in capitals.
  if (Digits(region)) return p->zip.starts_with(region);
  return p->state == UpperAscii(region);
}

StatsTally::StatsTally(const StatsFilter& filter, StatsBy by, ClientRegions* regions)
    : regions_(regions) {
  stats_.filter = filter;
  stats_.by = by;
}

void StatsTally::Add(const ArchivedCall& c) {
  const StatsFilter& f = stats_.filter;
  if (!PassesFilter(c, f)) return;
  // Tested after the other filters, so the client file is read just for calls that passed them.
  // Without `regions_` a region filter turns all calls away.
  if (!f.region.empty() && (regions_ == nullptr || !regions_->InRegion(c.account, f.region))) {
    return;
  }
  stats_.total.Add(c);
  // The total above takes the call once, while a group takes it once per label.
  for (const std::string& label : Labels(c, stats_.by)) {
    auto it = groups_.find(label);
    if (it == groups_.end()) it = groups_.emplace(label, StatsCounts{}).first;
    it->second.Add(c);
  }
}

CallStatistics StatsTally::Result() const {
  // Works on a copy, so the tally can go on adding and a later Result does not repeat rows.
  CallStatistics s = stats_;
  for (const auto& [label, counts] : groups_) s.rows.push_back({label, counts});
  return s;
}

CallStatistics ComputeStats(const std::vector<ArchivedCall>& calls, const StatsFilter& filter,
                            StatsBy by) {
  StatsTally tally(filter, by);
  for (const ArchivedCall& c : calls) tally.Add(c);
  return tally.Result();
}

// Applies only the dates of the filter; `each` must test the rest, as StatsTally::Add does.
int ForEachArchivedCall(RecordManager& rm, const std::string& path, const StatsFilter& filter,
                        const std::function<void(const ArchivedCall&)>& each) {
  RecordFile archive(rm);
  RecordStatus st = archive.Open(path, OpenMode::kReadOnly);
  if (!st.ok()) return st.code();
  // The start date is widened to the 13 bytes of key 0. Blanks sort before digits, so the read
  // begins with the first call of that day, or with the first of the archive when `from` is empty.
  for (st = archive.GreaterOrEqual(0, FitWidth(filter.from, 13)); st.ok(); st = archive.Next(0)) {
    const std::string_view r(archive.record());
    // The date leads the record: the range ends before anything is parsed.
    if (!filter.to.empty() && r.substr(0, 8) > std::string_view(filter.to)) break;
    each(ParseCallArchiveRecord(r));
  }
  // `st` is still ok when the loop stopped at the end date. End of file and not found mean that no
  // more calls follow, so an empty range is a success.
  return st.ok() || st.IsEndOfFile() || st.IsNotFound() ? rm::kOk : st.code();
}

int ReadArchivedCalls(RecordManager& rm, const std::string& path, const StatsFilter& filter,
                      std::vector<ArchivedCall>* calls) {
  // Adds to what `calls` already holds, without clearing it.
  return ForEachArchivedCall(rm, path, filter, [&](const ArchivedCall& c) { calls->push_back(c); });
}

int ArchiveStatistics(RecordManager& rm, const std::string& archive_path,
                      const std::string& client_path, const StatsFilter& filter, StatsBy by,
                      CallStatistics* out) {
  ClientRegions regions(rm, client_path);
  StatsTally tally(filter, by, &regions);
  const int st =
      ForEachArchivedCall(rm, archive_path, filter, [&](const ArchivedCall& c) { tally.Add(c); });
  if (st != rm::kOk) return st;
  // Asked after the walk, because a failed client lookup looks to the tally like a call outside
  // the region. `*out` is written only when both statuses are good.
  if (regions.status() != rm::kOk) return regions.status();
  *out = tally.Result();
  return rm::kOk;
}

std::string StatsTable(const CallStatistics& s) {
  std::string out = "Calls from " + ShownDate(s.filter.from) + " to " + ShownDate(s.filter.to);
  if (!s.filter.initials.empty()) out += ", salesperson " + s.filter.initials;
  if (!s.filter.list.empty()) out += ", call list " + s.filter.list;
  if (s.filter.result != 0) out += ", result " + std::string(1, s.filter.result);
  if (!s.filter.region.empty()) out += ", region " + s.filter.region;
  out += "\n\n";
  char line[256];
  auto row = [&](const std::string& label, const StatsCounts& c) {
    // The widths match those of the heading below and must change together. They are minimum
    // widths, so a label longer than 12 characters moves its row to the right.
    std::snprintf(line, sizeof line, "%-12s %7lld %8lld %8lld %7lld %8s %8s %7s %7s\n",
                  label.c_str(), c.calls, c.contacts, c.meetings, c.sales,
                  StatsRate(c.contacts, c.calls).c_str(), StatsRate(c.meetings, c.calls).c_str(),
                  StatsRate(c.sales, c.calls).c_str(), StatsAverage(c.minutes, c.calls).c_str());
    out += line;
  };
  std::snprintf(line, sizeof line, "%-12s %7s %8s %8s %7s %8s %8s %7s %7s\n",
                s.by == StatsBy::kNone ? "" : ByName(s.by), "calls", "contacts", "meetings",
                "sales", "contact", "meeting", "sale", "avg min");
  out += line;
  for (const StatsRow& r : s.rows) row(r.label, r.counts);
  row("total", s.total);
  const StatsCounts& t = s.total;
  // The percentages are shares of all calls, not of the stage before: 40 calls, 10 contacts and 4
  // meetings show 25.0% and 10.0%.
  out += "\nFunnel: " + std::to_string(t.calls) + " calls > " + std::to_string(t.contacts) +
         " contacts (" + StatsRate(t.contacts, t.calls) + ") > " + std::to_string(t.meetings) +
         " meetings (" + StatsRate(t.meetings, t.calls) + ") > " + std::to_string(t.sales) +
         " sales (" + StatsRate(t.sales, t.calls) + ")\n";
  return out;
}

std::string StatsCsv(const CallStatistics& s) {
  std::string out = std::string(s.by == StatsBy::kNone ? "group" : ByName(s.by)) +
                    ",calls,contacts,meetings,sales,contact_rate,meeting_rate,sale_rate,"
                    "average_minutes\n";
  auto row = [&](const std::string& label, const StatsCounts& c) {
    // Written as a fraction, 1 of 3 as 0.3333 where the table shows 33.3%, and left empty when
    // there are no calls.
    auto rate = [](long long part, long long whole) {
      if (whole == 0) return std::string();
      char buf[32];
      std::snprintf(buf, sizeof buf, "%.4f", double(part) / double(whole));
      return std::string(buf);
    };
    std::string avg = StatsAverage(c.minutes, c.calls);
    // An empty cell in place of the dash keeps text out of a column of numbers.
    if (avg == "-") avg.clear();
    std::string quoted = label;
    // A comma or quote in a label would break the columns, so such a label is put in quotes and
    // its own quotes are doubled.
    if (quoted.find_first_of(",\"") != std::string::npos) {
      std::string q = "\"";
      for (const char ch : quoted) q += ch == '"' ? "\"\"" : std::string(1, ch);
      quoted = q + "\"";
    }
    out += quoted + "," + std::to_string(c.calls) + "," + std::to_string(c.contacts) + "," +
           std::to_string(c.meetings) + "," + std::to_string(c.sales) + "," +
           rate(c.contacts, c.calls) + "," + rate(c.meetings, c.calls) + "," +
           rate(c.sales, c.calls) + "," + avg + "\n";
  };
  for (const StatsRow& r : s.rows) row(r.label, r.counts);
  // The total is the last row here too, so anyone adding up the column must leave it out.
  row("total", s.total);
  return out;
}

}  // namespace orv
