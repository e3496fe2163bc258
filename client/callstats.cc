#include "client/callstats.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "client/datesub.h"
#include "formats/text.h"

namespace orv {

namespace {

bool Digits(std::string_view s) {
  if (s.empty()) return false;
  for (const char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

int Number(std::string_view s) { return std::atoi(std::string(s).c_str()); }

std::string Percent(long long part, long long whole) {
  if (whole == 0) return "-";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f%%", 100.0 * double(part) / double(whole));
  return buf;
}

std::string Average(long long minutes, long long calls) {
  if (calls == 0) return "-";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", double(minutes) / double(calls));
  return buf;
}

std::string ShownDate(std::string_view d) {
  return std::string(d.substr(0, 4)) + "-" + std::string(d.substr(4, 2)) + "-" +
         std::string(d.substr(6, 2));
}

// The labels a call counts under.
std::vector<std::string> Labels(const ArchivedCall& c, StatsBy by) {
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
  if (!ymd.ok()) return "";
  return ZeroPad(y, 4) + ZeroPad(m, 2) + ZeroPad(d, 2);
}

bool ParseStatsBy(std::string_view w, StatsBy* by) {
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
  const int week = int((thursday - first).count() / 7) + 1;
  return ZeroPad(int(t.year()), 4) + "-W" + ZeroPad(week, 2);
}

bool PassesFilter(const ArchivedCall& c, const StatsFilter& f) {
  if (!f.from.empty() && c.date < f.from) return false;
  if (!f.to.empty() && c.date > f.to) return false;
  if (!f.initials.empty() && c.initials != f.initials) return false;
  if (!f.list.empty() && c.list != f.list) return false;
  if (f.result != 0 && c.results.find(f.result) == std::string::npos) return false;
  return true;
}

CallStatistics ComputeStats(const std::vector<ArchivedCall>& calls, const StatsFilter& filter,
                            StatsBy by) {
  CallStatistics s;
  s.filter = filter;
  s.by = by;
  std::map<std::string, StatsCounts> groups;
  for (const ArchivedCall& c : calls) {
    if (!PassesFilter(c, filter)) continue;
    s.total.Add(c);
    for (const std::string& label : Labels(c, by)) groups[label].Add(c);
  }
  for (auto& [label, counts] : groups) s.rows.push_back({label, counts});
  return s;
}

int ReadArchivedCalls(RecordManager& rm, const std::string& path, const StatsFilter& filter,
                      std::vector<ArchivedCall>* calls) {
  PositionBlock block;
  std::string data(kCallArchiveLength, ' '), key = path + '\0';
  uint16_t length = kCallArchiveLength;
  int st = rm.Call(rm::kOpen, block, data, length, key, rm::kOpenReadOnly);
  if (st != rm::kOk) return st;
  key = FitWidth(filter.from, 13);
  for (st = rm.Call(rm::kGetGreaterOrEqual, block, data, length, key, 0); st == rm::kOk;
       st = rm.Call(rm::kGetNext, block, data, length, key, 0)) {
    ArchivedCall c = ParseCallArchiveRecord(data);
    if (!filter.to.empty() && c.date > filter.to) break;
    calls->push_back(std::move(c));
    length = kCallArchiveLength;
  }
  std::string unused;
  rm.Call(rm::kClose, block, unused, length, key, 0);
  return st == rm::kOk || st == rm::kEndOfFile || st == rm::kKeyNotFound ? rm::kOk : st;
}

std::string StatsTable(const CallStatistics& s) {
  std::string out = "Calls from " + ShownDate(s.filter.from) + " to " + ShownDate(s.filter.to);
  if (!s.filter.initials.empty()) out += ", salesperson " + s.filter.initials;
  if (!s.filter.list.empty()) out += ", call list " + s.filter.list;
  if (s.filter.result != 0) out += ", result " + std::string(1, s.filter.result);
  out += "\n\n";
  char line[256];
  auto row = [&](const std::string& label, const StatsCounts& c) {
    std::snprintf(line, sizeof line, "%-12s %7lld %8lld %8lld %7lld %8s %8s %7s %7s\n",
                  label.c_str(), c.calls, c.contacts, c.meetings, c.sales,
                  Percent(c.contacts, c.calls).c_str(), Percent(c.meetings, c.calls).c_str(),
                  Percent(c.sales, c.calls).c_str(), Average(c.minutes, c.calls).c_str());
    out += line;
  };
  std::snprintf(line, sizeof line, "%-12s %7s %8s %8s %7s %8s %8s %7s %7s\n",
                s.by == StatsBy::kNone ? "" : ByName(s.by), "calls", "contacts", "meetings",
                "sales", "contact", "meeting", "sale", "avg min");
  out += line;
  for (const StatsRow& r : s.rows) row(r.label, r.counts);
  row("total", s.total);
  const StatsCounts& t = s.total;
  out += "\nFunnel: " + std::to_string(t.calls) + " calls > " + std::to_string(t.contacts) +
         " contacts (" + Percent(t.contacts, t.calls) + ") > " + std::to_string(t.meetings) +
         " meetings (" + Percent(t.meetings, t.calls) + ") > " + std::to_string(t.sales) +
         " sales (" + Percent(t.sales, t.calls) + ")\n";
  return out;
}

std::string StatsCsv(const CallStatistics& s) {
  std::string out = std::string(s.by == StatsBy::kNone ? "group" : ByName(s.by)) +
                    ",calls,contacts,meetings,sales,contact_rate,meeting_rate,sale_rate,"
                    "average_minutes\n";
  auto row = [&](const std::string& label, const StatsCounts& c) {
    auto rate = [](long long part, long long whole) {
      if (whole == 0) return std::string();
      char buf[32];
      std::snprintf(buf, sizeof buf, "%.4f", double(part) / double(whole));
      return std::string(buf);
    };
    std::string avg = Average(c.minutes, c.calls);
    if (avg == "-") avg.clear();
    std::string quoted = label;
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
  row("total", s.total);
  return out;
}

}  // namespace orv
