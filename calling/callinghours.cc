/*
 * Works out whether a client may be called at a moment by the clock where the client is, and when
 * calling opens next. Settings lines and the zone and holiday tables become a `CallingHours`;
 * `ClientOf` then finds a client's zones and holiday regions, and the checks of the hours work
 * from those. Station times are turned into instants on the way in and back on the way out, so
 * only the conversions deal with clock changes. The functions at the end start from a client file
 * path: they take the folder's cached hours, read the client's side record and ask those methods.
 */
#include "calling/callinghours.h"

#include <date/date.h>
#include <date/tz.h>
#include <phonenumbers/geocoding/phonenumber_offline_geocoder.h>
#include <phonenumbers/phonenumberutil.h>
#include <unicode/locid.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "calling/callingrecord.h"
#include "calling/callingsettings.h"
#include "calling/phonenumbers.h"
#include "client/clientrecord.h"
#include "client/datesub.h"
#include "client/installation.h"
#include "formats/text.h"
#include "platform/files.h"

namespace orv::calling {
namespace {

using std::chrono::minutes;
using std::chrono::seconds;
using LocalSeconds = date::local_seconds;

// How many days ahead an opening is looked for. `CallableText` spells the same number out in "none
// in 28 days", so the two have to change together.
constexpr int kSearchDays = 28;
// Sunday comes first because the index found here is compared with `WeekdayOf` and also picks the
// entry of `HoursSettings::days`.
constexpr std::string_view kWeekdays[] = {"SUNDAY",   "MONDAY", "TUESDAY", "WEDNESDAY",
                                          "THURSDAY", "FRIDAY", "SATURDAY"};
// The index is one less than the month's number, so callers add 1.
constexpr std::string_view kMonths[] = {"JANUARY",   "FEBRUARY", "MARCH",    "APRIL",
                                        "MAY",       "JUNE",     "JULY",     "AUGUST",
                                        "SEPTEMBER", "OCTOBER",  "NOVEMBER", "DECEMBER"};
// The index is one less than the ordinal; a word that is not here gives -1, which becomes 0 after
// the caller adds 1 and is refused.
constexpr std::string_view kOrdinals[] = {"1ST", "2ND", "3RD", "4TH", "5TH"};

// The fields of a "A | B | C" line, trimmed.
std::vector<std::string> Fields(std::string_view line) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    const size_t bar = line.find('|', start);
    out.push_back(Trim(line.substr(start, bar == std::string_view::npos ? bar : bar - start)));
    // The last field is stored before the return, so there is at least one, even for an empty
    // line. "A || C" gives an empty middle field, which callers have to check for.
    if (bar == std::string_view::npos) return out;
    start = bar + 1;
  }
}

std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> out;
  std::string word;
  for (char c : text) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) out.push_back(std::move(word));
      // A moved-from string has no promised content, so it is emptied before the next word is
      // collected.
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) out.push_back(std::move(word));
  return out;
}

// Finds `word` in any capitals, as a whole name or as a beginning of at least `letters` letters.
// With 3, "Thur" finds THURSDAY at index 4, while "Th" finds nothing. A word longer than the name
// does not match, and the first match wins.
template <size_t N>
int IndexOf(const std::string_view (&names)[N], std::string_view word, size_t letters) {
  const std::string w = UpperAscii(word);
  for (size_t i = 0; i < N; ++i) {
    if (w == names[i] || (w.size() >= letters && names[i].substr(0, w.size()) == w)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// A weekday by its name or the name's first three letters or more.
int WeekdayNamed(std::string_view word) { return IndexOf(kWeekdays, word, 3); }
int MonthNamed(std::string_view word) { return IndexOf(kMonths, word, 3); }

// "MM-DD" as month and day; false when it is not one.
bool ParseMonthDay(std::string_view text, int& month, int& day) {
  if (text.size() != 5 || text[2] != '-') return false;
  for (size_t i : {0u, 1u, 3u, 4u}) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  // Both outputs are written before the date is checked, so they mean something only when the
  // result is true.
  month = (text[0] - '0') * 10 + (text[1] - '0');
  day = (text[3] - '0') * 10 + (text[4] - '0');
  // 2000 is a leap year, so 02-29 is accepted while 02-30 and 13-01 are not.
  return date::year_month_day(date::year(2000), date::month(static_cast<unsigned>(month)),
                              date::day(static_cast<unsigned>(day)))
      .ok();
}

// "0900-2100" as minutes; "closed" as a closed day.
std::optional<DayHours> ParseHours(std::string_view text) {
  const std::string t = UpperAscii(Trim(text));
  if (t == "CLOSED") return DayHours{};
  if (t.size() != 9 || t[4] != '-') return std::nullopt;
  // Reads the four digits at `at` as minutes since midnight, or gives -1. "2100" becomes 1260.
  // "2400" is allowed as 1440 so that a day can stay open to its end, but nothing beyond it is.
  const auto minute = [&](size_t at) {
    for (size_t i = at; i < at + 4; ++i) {
      if (t[i] < '0' || t[i] > '9') return -1;
    }
    const int h = (t[at] - '0') * 10 + (t[at + 1] - '0');
    const int m = (t[at + 2] - '0') * 10 + (t[at + 3] - '0');
    return h > 24 || m > 59 || (h == 24 && m > 0) ? -1 : h * 60 + m;
  };
  const int open = minute(0);
  const int close = minute(5);
  // The close has to come after the opening, so the hours of a day never run past midnight; the
  // searches below rely on this when they treat each date by itself.
  if (open < 0 || close < 0 || close <= open) return std::nullopt;
  return DayHours{open, close};
}

date::year_month_day EasterSunday(int y) {
  // The anonymous Gregorian computus.
  const int a = y % 19, b = y / 100, c = y % 100, d = b / 4, e = b % 4, f = (b + 8) / 25;
  const int g = (b - f + 1) / 3, h = (19 * a + b - d - g + 15) % 30, i = c / 4, k = c % 4;
  const int l = (32 + 2 * e + 2 * i - h - k) % 7, m = (a + 11 * h + 22 * l) / 451;
  // Month and day are the quotient and remainder of one sum. For 2024, h is 4, l is 5 and m is 0,
  // so the sum is 123: month 3, day 30 + 1, which is 31 March.
  const int month = (h + l - 7 * m + 114) / 31, day = (h + l - 7 * m + 114) % 31 + 1;
  return date::year(y) / month / day;
}

date::sys_days DaysOf(int y, int m, int d) {
  return date::sys_days(date::year(y) / static_cast<unsigned>(m) / static_cast<unsigned>(d));
}

// Sunday is 0 and Saturday 6, as in `kWeekdays` and the days of the settings.
int WeekdayOf(date::sys_days day) { return static_cast<int>(date::weekday(day).c_encoding()); }

std::string TwoDigits(long v) { return (v < 10 ? "0" : "") + std::to_string(v); }

// `locate_zone` throws for a name it does not know. Names come from tables and typing, so here
// that is an ordinary answer, nullptr.
const date::time_zone* ZoneOrNull(std::string_view name) {
  try {
    return date::locate_zone(std::string(name));
  } catch (const std::exception&) {
    return nullptr;
  }
}

// tzdata's zone.tab: the zones of each country.
const std::map<std::string, std::vector<const date::time_zone*>>& CountryZones() {
  // Read once, at the first question, and kept as long as the program runs. Without a readable
  // zone.tab the table is empty, no country has zones, and `ClientOf` ends at the station's zone.
  static const auto table = [] {
    std::map<std::string, std::vector<const date::time_zone*>> out;
    const char* dir = std::getenv("TZDIR");
    const std::string path = std::string(dir && *dir ? dir : "/usr/share/zoneinfo") + "/zone.tab";
    for (const std::string& line : ReadTextLines(path).value_or(std::vector<std::string>{})) {
      if (line.empty() || line[0] == '#') continue;
      std::vector<std::string> cols;
      size_t start = 0;
      // Takes the columns that end in a tab; the one after the last tab is added below the loop.
      // The country code is column 0 and the zone name column 2.
      for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
        cols.push_back(line.substr(start, tab - start));
      }
      cols.push_back(line.substr(start));
      if (cols.size() < 3) continue;
      // A name the loaded time zone database lacks is passed over, so a country may have fewer
      // zones here than in the file.
      if (const date::time_zone* z = ZoneOrNull(TrimRight(cols[2]))) out[cols[0]].push_back(z);
    }
    return out;
  }();
  return table;
}

// The geocoder's place for a number, shared: building it reads its data.
std::string PlaceOfNumber(const i18n::phonenumbers::PhoneNumber& number) {
  // One geocoder serves all callers, one at a time under this lock.
  static std::mutex mutex;
  static i18n::phonenumbers::PhoneNumberOfflineGeocoder geocoder;
  std::lock_guard lock(mutex);
  // The place is later looked up among the names of the AREA lines, so its language has to be the
  // one those lines use.
  return geocoder.GetDescriptionForNumber(number, icu::Locale::getEnglish());
}

// The zones of a text "America/New_York America/Chicago"; the names tzdata
// does not know go to `unknown`.
std::vector<const date::time_zone*> ZoneList(std::string_view text, std::string* unknown) {
  // The names that are known are returned even when others are not. A caller that wants all or
  // nothing has to look at `unknown`, as the zone table's loading does; with nullptr the unknown
  // ones are dropped without a word.
  std::vector<const date::time_zone*> out;
  for (const std::string& name : Words(text)) {
    if (const date::time_zone* z = ZoneOrNull(name)) {
      out.push_back(z);
    } else if (unknown) {
      *unknown += (unknown->empty() ? "" : ", ") + name;
    }
  }
  return out;
}

DateTime CivilOf(LocalSeconds t) {
  // Floor, not truncation, finds the day, so a moment before 1970 also gets its own date and a
  // time of day that is not negative.
  const auto day = date::floor<date::days>(t);
  const date::year_month_day ymd(day);
  const date::hh_mm_ss<seconds> tod(t - day);
  return DateTime{static_cast<int>(ymd.year()),
                  static_cast<int>(unsigned(ymd.month())),
                  static_cast<int>(unsigned(ymd.day())),
                  static_cast<int>(tod.hours().count()),
                  static_cast<int>(tod.minutes().count()),
                  static_cast<int>(tod.seconds().count())};
}

// The fields are taken as they are, without a check of the date; `RecallDue` checks the one it
// builds before it gets here.
LocalSeconds LocalOf(const DateTime& t) {
  return LocalSeconds(date::local_days(date::year(t.year) / static_cast<unsigned>(t.month) /
                                       static_cast<unsigned>(t.day))
                          .time_since_epoch()) +
         std::chrono::hours(t.hour) + minutes(t.minute) + seconds(t.second);
}

// A local moment of zone `z` as an instant; a moment a spring change skips
// is the moment the clocks jump, one a fall change repeats the first.
Instant ToInstant(const date::time_zone* z, LocalSeconds t) {
  const date::local_info info = z->get_info(t);
  // If the clocks jump from 02:00 to 03:00, 02:30 does not exist and the instant of the jump is
  // returned, which the clock shows as 03:00.
  if (info.result == date::local_info::nonexistent) return info.first.end;
  // For an ordinary moment `first` is the only offset. For a repeated one it is the offset before
  // the change, which gives the earlier of the two instants.
  return Instant((t - info.first.offset).time_since_epoch());
}

}  // namespace

// --- Settings and rules -------------------------------------------------------

bool ReadHoursSetting(std::string_view key, std::string_view value, HoursSettings& s,
                      std::string* problem) {
  // The result says whether the key belongs here, not whether the line was good: a bad line also
  // returns true, with its reason in `problem`, which must not be null. False leaves the key to
  // the caller.
  const std::string k = UpperAscii(Trim(key));
  if (k == "HOURS" || k.rfind("HOURS.", 0) == 0) {
    int day = -1;
    if (k != "HOURS") {
      day = IndexOf(kWeekdays, k.substr(6), 3);
      // The length of 9 holds the key to three letters after "HOURS.", since `IndexOf` alone would
      // also take "HOURS.SUND".
      if (day < 0 || k.size() != 9) {
        *problem = "unknown weekday " + k.substr(6) + " (SUN, MON, TUE, WED, THU, FRI, SAT)";
        return true;
      }
    }
    const auto hours = ParseHours(value);
    if (!hours) {
      *problem = "hours " + std::string(value) + " are not HHMM-HHMM or closed";
      return true;
    }
    if (day < 0) {
      // Every day not given a line of its own yet keeps it.
      for (DayHours& d : s.days) d = *hours;
    } else {
      s.days[static_cast<size_t>(day)] = *hours;
    }
    // Reached only by a line that could be read, so a bad line does not make the hours count as
    // set.
    s.set = true;
    return true;
  }
  if (k == "HOLIDAY") {
    // The rule is parsed here only to report a mistake. The text itself is stored, and `FromLines`
    // parses it again when the hours are built.
    if (!ParseHolidayRule(value, problem)) return true;
    s.holidays_added.push_back(std::string(value));
    return true;
  }
  if (k == "NOHOLIDAY") {
    const std::vector<std::string> f = Fields(value);
    if (f.size() != 2 || f[0].empty() || f[1].empty()) {
      *problem = "expected NOHOLIDAY=REGION | NAME";
      return true;
    }
    // Region and name are joined in capitals, just as `FromLines` builds the key it compares; the
    // two forms have to stay the same.
    s.holidays_removed.push_back(UpperAscii(f[0]) + "|" + UpperAscii(f[1]));
    return true;
  }
  return false;
}

std::optional<HolidayRule> ParseHolidayRule(std::string_view line, std::string* problem) {
  const std::vector<std::string> f = Fields(line);
  const auto fail = [&](const std::string& why) -> std::optional<HolidayRule> {
    if (problem) *problem = why;
    return std::nullopt;
  };
  if (f.size() != 3 || f[0].empty() || f[1].empty() || f[2].empty()) {
    return fail("expected REGION | RULE | NAME");
  }
  HolidayRule r;
  r.region = UpperAscii(f[0]);
  r.name = f[2];
  const std::vector<std::string> w = Words(f[1]);
  const std::string first = UpperAscii(w[0]);
  // The offset is written against the word: "Easter-2" leaves "-2" and so Good Friday, while
  // "Easter -2" is two words and is refused.
  if (first.rfind("EASTER", 0) == 0) {
    r.kind = HolidayRule::Kind::kEaster;
    const std::string rest = first.substr(6);
    char* end = nullptr;
    r.offset = rest.empty() ? 0 : static_cast<int>(std::strtol(rest.c_str(), &end, 10));
    // `end` is looked at only when there was something to read, since it is null otherwise; a lone
    // sign as in "Easter+" stops on the sign and is refused. Within 60 days either way the holiday
    // falls between late January and late June, so `Falls` needs the Easter of the same year only.
    if (w.size() != 1 || (!rest.empty() && *end != '\0') || r.offset < -60 || r.offset > 60) {
      return fail("rule " + f[1] + ": expected Easter, Easter-N or Easter+N");
    }
    return r;
  }
  if (ParseMonthDay(w[0], r.month, r.day)) {
    r.kind = HolidayRule::Kind::kFixed;
    // A second word is allowed only when it is "observed"; the check below refuses any other
    // instead of ignoring it.
    r.observed = w.size() == 2 && UpperAscii(w[1]) == "OBSERVED";
    if (w.size() > 2 || (w.size() == 2 && !r.observed)) {
      return fail("rule " + f[1] + ": expected MM-DD or MM-DD observed");
    }
    return r;
  }
  // "4th Thursday of November", "last Monday of May", "Monday before 05-25"
  if (w.size() == 3 && UpperAscii(w[1]) == "BEFORE") {
    r.kind = HolidayRule::Kind::kWeekdayBefore;
    r.weekday = WeekdayNamed(w[0]);
    if (r.weekday < 0 || !ParseMonthDay(w[2], r.month, r.day)) {
      return fail("rule " + f[1] + ": expected WEEKDAY before MM-DD");
    }
    return r;
  }
  if (w.size() == 4 && UpperAscii(w[2]) == "OF") {
    r.weekday = WeekdayNamed(w[1]);
    // An unknown month gives -1 and so 0 here, which the check at the end of the block refuses. An
    // unknown ordinal is caught the same way.
    r.month = MonthNamed(w[3]) + 1;
    if (first == "LAST") {
      r.kind = HolidayRule::Kind::kLastWeekday;
    } else {
      r.kind = HolidayRule::Kind::kNthWeekday;
      r.nth = IndexOf(kOrdinals, first, 3) + 1;
    }
    // A "last" rule never sets `nth`, so its default value has to be 1 or more for the rule to
    // pass. A failed check drops to the general message below.
    if (r.weekday >= 0 && r.month >= 1 && r.nth >= 1) return r;
  }
  return fail("rule " + f[1] +
              ": expected MM-DD, \"4th Thursday of November\", \"last Monday of May\", "
              "\"Monday before 05-25\" or Easter+N");
}

// Whether the rule makes this date a holiday. It is asked about one date at a time, so a holiday
// kept on another day is found by looking from that day back to the rule's date.
bool HolidayRule::Falls(int y, int m, int d) const {
  const date::sys_days on = DaysOf(y, m, d);
  switch (kind) {
    case Kind::kFixed: {
      if (m == month && d == day) return true;
      if (!observed) return false;
      // A Saturday's holiday is kept on the Friday before, a Sunday's on
      // the Monday after.
      const int wd = WeekdayOf(on);
      if (wd != 5 && wd != 1) return false;
      // The neighbour is a full date, so the year may change: 1 January 2022 was a Saturday, and
      // Friday 31 December 2021 is found as its day off. The date itself stays a holiday too, by
      // the first test.
      const date::year_month_day other(wd == 5 ? on + date::days(1) : on - date::days(1));
      return unsigned(other.month()) == static_cast<unsigned>(month) &&
             unsigned(other.day()) == static_cast<unsigned>(day);
    }
    case Kind::kNthWeekday:
      // Days 1 to 7 hold the first of each weekday, 8 to 14 the second. The 28th gives 27 / 7 + 1
      // = 4, so a Thursday on it is the fourth.
      return m == month && WeekdayOf(on) == weekday && (d - 1) / 7 + 1 == nth;
    case Kind::kLastWeekday: {
      if (m != month || WeekdayOf(on) != weekday) return false;
      // It is the last one of the month when the same weekday a week later lies in another month.
      const date::year_month_day next(on + date::days(7));
      return unsigned(next.month()) != static_cast<unsigned>(m);
    }
    case Kind::kWeekdayBefore: {
      if (WeekdayOf(on) != weekday) return false;
      const date::sys_days limit = DaysOf(y, month, day);
      // The seven days before the limit, without the limit itself. For "Monday before 05-25" these
      // are 18 to 24 May; when the 25th is a Monday, the holiday is the 18th.
      return on < limit && on + date::days(7) >= limit;
    }
    case Kind::kEaster:
      return on == date::sys_days(EasterSunday(y)) + date::days(offset);
  }
  return false;
}

const char* ZoneSourceText(ZoneSource source) {
  switch (source) {
    case ZoneSource::kTyped:
      return "typed for the client";
    case ZoneSource::kPostal:
      return "from the zip code";
    case ZoneSource::kPhone:
      return "from the phone";
    case ZoneSource::kCountry:
      return "from the country";
    case ZoneSource::kStation:
      return "the station's: nothing else says";
  }
  return "";
}

std::string TzdataZoneName(std::string_view typed) {
  const std::string name = Trim(typed);
  if (name.empty()) return "";
  // The exact name is tried first because it needs no walk through the whole database.
  if (FindZone(name)) return name;
  // Typed in other capitals (Caps Lock on): tzdata's own spelling.
  const std::string upper = UpperAscii(name);
  const date::tzdb& db = date::get_tzdb();
  for (const date::time_zone& z : db.zones) {
    if (UpperAscii(z.name()) == upper) return std::string(z.name());
  }
  return "";
}

// Returns "" when the name can be used. An empty name is a problem as well, since `TzdataZoneName`
// finds nothing for it.
std::string ZoneNameProblem(std::string_view name) {
  if (!TzdataZoneName(name).empty()) return "";
  return std::string(Trim(name)) + " is not a time zone of tzdata (such as America/Chicago)";
}

std::string ClientZone::Describe() const {
  std::string out;
  for (const date::time_zone* z : zones) out += (out.empty() ? "" : " or ") + z->name();
  return Unsure() ? out + " (unsure)" : out;
}

const date::time_zone* FindZone(std::string_view name) { return ZoneOrNull(Trim(name)); }

// TZ comes first, with or without the leading colon POSIX allows. When it is unset, empty or not a
// zone name, the system's zone is taken, and UTC when that cannot be found, so the result is not
// null. The variable is read at each call, which lets `HoursOfFolder` notice a change.
const date::time_zone* StationZone() {
  if (const char* tz = std::getenv("TZ"); tz && *tz) {
    if (const date::time_zone* z = ZoneOrNull(tz[0] == ':' ? tz + 1 : tz)) return z;
  }
  try {
    return date::current_zone();
  } catch (const std::exception&) {
    return date::locate_zone("Etc/UTC");
  }
}

// --- Loading ----------------------------------------------------------------------

CallingHours CallingHours::Load(const std::string& data_folder, const HoursSettings& settings,
                                std::string_view default_region,
                                std::vector<std::string>* problems) {
  // Each table is looked for by itself, first in the data folder and then in the installation
  // folder, so the two may come from different places. A table found in neither is empty and is
  // not reported.
  const auto lines_of = [&](const char* name) {
    const std::filesystem::path here = std::filesystem::path(data_folder) / name;
    auto lines = ReadTextLines(here.string());
    // Joined without a separator, so the installation folder has to end in one.
    if (!lines) lines = ReadTextLines(InstallationFolder() + name);
    return lines.value_or(std::vector<std::string>{});
  };
  return FromLines(lines_of(kZoneTableName), lines_of(kHolidayTableName), settings, default_region,
                   problems);
}

// Builds the hours from lines already read. A line that cannot be used is reported and left out,
// and the rest still loads; `problems` may be null when nobody wants the reports.
CallingHours CallingHours::FromLines(const std::vector<std::string>& zone_table,
                                     const std::vector<std::string>& holidays,
                                     const HoursSettings& settings, std::string_view default_region,
                                     std::vector<std::string>* problems) {
  CallingHours h;
  h.settings_ = settings;
  h.default_region_ = UpperAscii(default_region);
  h.station_ = StationZone();
  const auto problem = [&](const char* file, size_t line, const std::string& what) {
    if (problems) {
      // Lines are counted from 0 in the loops and from 1 in the messages.
      problems->push_back(std::string(file) + " line " + std::to_string(line + 1) + ": " + what);
    }
  };
  for (size_t i = 0; i < zone_table.size(); ++i) {
    const std::string line = Trim(zone_table[i]);
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> f = Fields(line);
    // A ZIP line has region, prefix and zones after its kind; an AREA line has region, two names
    // of the area and zones. The kind has to be in capitals.
    const bool zip = f.size() == 4 && f[0] == "ZIP";
    const bool area = f.size() == 5 && f[0] == "AREA";
    if (!zip && !area) {
      problem(kZoneTableName, i, "expected ZIP | REGION | PREFIX | ZONES or AREA | ...");
      continue;
    }
    // A line naming a zone tzdata does not know is left out whole: what
    // is left of it could make a split place look sure.
    std::string unknown;
    const auto zones = ZoneList(f.back(), &unknown);
    if (!unknown.empty() || zones.empty()) {
      problem(kZoneTableName, i,
              unknown.empty() ? std::string("no time zone") : "unknown time zone " + unknown);
      continue;
    }
    const std::string region = UpperAscii(f[1]);
    if (area) {
      // Both names lead to the same zones, because the geocoder's place may give either of them
      // (see `ZonesOfPhone`).
      h.areas_[region][UpperAscii(f[2])] = zones;
      h.areas_[region][UpperAscii(f[3])] = zones;
      continue;
    }
    // A prefix or a range of prefixes of one length ("850-865").
    const size_t dash = f[2].find('-');
    const std::string low = UpperAscii(f[2].substr(0, dash));
    const std::string high = dash == std::string::npos ? low : UpperAscii(f[2].substr(dash + 1));
    const bool digits = low.find_first_not_of("0123456789") == std::string::npos &&
                        high.find_first_not_of("0123456789") == std::string::npos;
    // These conditions make the loop below end: the ends have the same length, the first is not
    // above the last, and a real range is digits only. A single prefix may hold letters.
    if (low.empty() || low.size() != high.size() || (low != high && !digits) || high < low) {
      problem(kZoneTableName, i, "bad postal prefix " + f[2]);
      continue;
    }
    // "008-012" stores 008, 009, 010, 011 and 012: the number is raised by one and the zeros lost
    // in that are put back. The end is tested before the counting, so a single prefix with letters
    // is never read as a number. A later line replaces an earlier one for the same prefix.
    for (std::string p = low;;) {
      h.postal_[region][p] = zones;
      if (p == high) break;
      p = std::to_string(std::stol(p) + 1);
      p.insert(0, low.size() - p.size(), '0');
    }
    // Tells `ZonesOfPostal` the longest prefix worth trying.
    h.longest_postal_ = std::max(h.longest_postal_, low.size());
  }
  const auto add_rule = [&](const char* file, size_t line, std::string_view text) {
    std::string why;
    if (auto rule = ParseHolidayRule(text, &why)) {
      h.holidays_.push_back(std::move(*rule));
    } else {
      problem(file, line, why);
    }
  };
  for (size_t i = 0; i < holidays.size(); ++i) {
    const std::string line = Trim(holidays[i]);
    if (!line.empty() && line[0] != '#') add_rule(kHolidayTableName, i, line);
  }
  for (const std::string& line : settings.holidays_added) add_rule(kCallingSettingsName, 0, line);
  // Runs after the table's rules and the added ones are in, so a NOHOLIDAY line strikes out every
  // rule of that region and name, wherever it came from.
  std::erase_if(h.holidays_, [&](const HolidayRule& r) {
    const std::string key = r.region + "|" + UpperAscii(r.name);
    return std::find(settings.holidays_removed.begin(), settings.holidays_removed.end(), key) !=
           settings.holidays_removed.end();
  });
  return h;
}

// --- The client's zone ----------------------------------------------------------

std::vector<const date::time_zone*> CallingHours::ZonesOfPostal(std::string_view region,
                                                                std::string_view postal) const {
  const auto table = postal_.find(UpperAscii(region));
  if (table == postal_.end()) return {};
  // Only letters and digits count, in capitals, so a code typed with blanks or a hyphen matches
  // the same prefixes.
  std::string code;
  for (char c : postal) {
    if (std::isalnum(static_cast<unsigned char>(c))) code += static_cast<char>(std::toupper(c));
  }
  // A US zip code is five digits (nine with its extension): anything else
  // is not one, and its first digits say nothing.
  if (UpperAscii(region) == "US" && ((code.size() != 5 && code.size() != 9) ||
                                     code.find_first_not_of("0123456789") != std::string::npos)) {
    return {};
  }
  // The longest prefix is tried first, so a narrow line beats a wider one: 85001 takes the zones
  // of "850" before those of "85".
  for (size_t n = std::min(code.size(), longest_postal_); n > 0; --n) {
    if (auto it = table->second.find(code.substr(0, n)); it != table->second.end()) {
      return it->second;
    }
  }
  return {};
}

// Gives all the zones of the country. When there are several, the client has to be within the
// hours in each of them before a call is allowed.
std::vector<const date::time_zone*> CallingHours::ZonesOfCountry(std::string_view region) const {
  const auto& countries = CountryZones();
  const auto it = countries.find(UpperAscii(region));
  return it == countries.end() ? std::vector<const date::time_zone*>{} : it->second;
}

std::vector<const date::time_zone*> CallingHours::ZonesOfPhone(std::string_view client,
                                                               std::string_view region) const {
  using i18n::phonenumbers::PhoneNumber;
  using i18n::phonenumbers::PhoneNumberUtil;
  const PhoneNumberUtil& util = *PhoneNumberUtil::GetInstance();
  // The phones are tried in order, and the first valid one that leads to zones decides; the others
  // are not compared with it.
  for (int f : {field::kPhone1, field::kPhone2, field::kPhone3}) {
    const CallingNumber n = NormaliseNumber(GetField(client, f), "", region);
    if (!n.valid) continue;
    PhoneNumber number;
    // "ZZ" stands for no default region, which is enough because an E.164 number carries its
    // country code.
    if (util.Parse(n.e164, "ZZ", &number) != PhoneNumberUtil::NO_PARSING_ERROR) continue;
    std::string country;
    util.GetRegionCodeForNumber(number, &country);
    if (const auto areas = areas_.find(country); areas != areas_.end()) {
      // "New York, NY" names its state by code, "Arizona" by name.
      const std::string place = UpperAscii(PlaceOfNumber(number));
      const size_t comma = place.rfind(", ");
      const std::string area = comma == std::string::npos ? place : place.substr(comma + 2);
      // A place without an AREA line of its own is not the end: the zones of the whole country are
      // tried next.
      if (auto it = areas->second.find(area); it != areas->second.end()) return it->second;
    }
    if (auto zones = ZonesOfCountry(country); !zones.empty()) return zones;
  }
  return {};
}

// Collects what the hour checks need to know of a client. The sources of a zone are tried from the
// most direct to the vaguest, and the first that yields a zone wins. The last is the station's
// own, so the list is never empty and `front()` can be used on it.
HoursClient CallingHours::ClientOf(std::string_view client, const CallingRecord* side) const {
  HoursClient c;
  const std::string region = RegionOfClient(client, default_region_);
  c.regions.push_back(region);
  const std::string state = UpperAscii(Trim(GetField(client, field::kAddress1 + kAddressState)));
  // A client in New York gets "US" and "US-NY", so both the country's holiday rules and those of
  // the state apply.
  if (!state.empty()) c.regions.push_back(region + "-" + state);
  const auto take = [&](std::vector<const date::time_zone*> zones, ZoneSource source) {
    if (zones.empty()) return false;
    c.zone.zones = std::move(zones);
    c.zone.source = source;
    return true;
  };
  if (side && !side->time_zone.empty()) {
    // Typed names that tzdata does not know are dropped; if none is left, the search goes on as if
    // nothing had been typed.
    if (take(ZoneList(side->time_zone, nullptr), ZoneSource::kTyped)) return c;
  }
  if (take(ZonesOfPostal(region, GetField(client, field::kZip)), ZoneSource::kPostal)) return c;
  if (take(ZonesOfPhone(client, region), ZoneSource::kPhone)) return c;
  if (take(ZonesOfCountry(region), ZoneSource::kCountry)) return c;
  c.zone.zones = {station_};
  c.zone.source = ZoneSource::kStation;
  return c;
}

// --- Hours --------------------------------------------------------------------------

bool CallingHours::Holiday(const std::vector<std::string>& regions, int y, int m, int d) const {
  // One rule that matches is enough. The regions are compared as written, which works because both
  // sides were put in capitals when they were built.
  for (const HolidayRule& r : holidays_) {
    if (std::find(regions.begin(), regions.end(), r.region) != regions.end() && r.Falls(y, m, d)) {
      return true;
    }
  }
  return false;
}

// A holiday closes the whole day, whatever hours its weekday has.
DayHours CallingHours::HoursOfDay(const std::vector<std::string>& regions, int y, int m,
                                  int d) const {
  if (Holiday(regions, y, m, d)) return DayHours{};
  return settings_.days[static_cast<size_t>(WeekdayOf(DaysOf(y, m, d)))];
}

bool CallingHours::OpenIn(const date::time_zone* z, const std::vector<std::string>& regions,
                          Instant t) const {
  const date::sys_info info = z->get_info(t);
  // The zone's offset at this very instant is used, so the date and time are those a clock there
  // shows, on days of a clock change too.
  const LocalSeconds local(t.time_since_epoch() + info.offset);
  const auto day = date::floor<date::days>(local);
  const date::year_month_day ymd(day);
  const int minute = static_cast<int>(date::floor<minutes>(local - day).count());
  const DayHours hours =
      HoursOfDay(regions, static_cast<int>(ymd.year()), static_cast<int>(unsigned(ymd.month())),
                 static_cast<int>(unsigned(ymd.day())));
  // The opening minute is in and the closing minute is out: with 0900-2100 a call may begin at
  // 20:59 but not at 21:00.
  return hours.Open() && minute >= hours.open && minute < hours.close;
}

// Looks day by day, by the zone's own dates, for the first open moment at or after `t`. If `t` is
// already open it comes back unchanged.
std::optional<Instant> CallingHours::NextOpenIn(const date::time_zone* z,
                                                const std::vector<std::string>& regions,
                                                Instant t) const {
  const LocalSeconds local(t.time_since_epoch() + z->get_info(t).offset);
  const auto first = date::floor<date::days>(local);
  for (int i = 0; i <= kSearchDays; ++i) {
    const auto day = first + date::days(i);
    const date::year_month_day ymd(day);
    const DayHours hours =
        HoursOfDay(regions, static_cast<int>(ymd.year()), static_cast<int>(unsigned(ymd.month())),
                   static_cast<int>(unsigned(ymd.day())));
    if (!hours.Open()) continue;
    const LocalSeconds open = LocalSeconds(day) + minutes(hours.open);
    const LocalSeconds close = LocalSeconds(day) + minutes(hours.close);
    // On the first day the opening may be past already, so the search starts from the later of the
    // two; on later days that is the opening.
    const LocalSeconds from = std::max(open, local);
    if (from >= close) continue;
    // In an hour that the clocks repeat, `ToInstant` gives the first pass, which can lie before
    // `t`. Taking the later of the two keeps the result from going back in time.
    const Instant at = std::max(t, ToInstant(z, from));
    // A clock change can move the moment out of the hours, for example when the whole opening
    // falls in the skipped hour, so it is tested once more before it is returned.
    if (OpenIn(z, regions, at)) return at;
  }
  return std::nullopt;
}

// Each possible zone has to be open, so not knowing which one is right narrows the hours and never
// widens them. Without enforced hours any moment is allowed.
bool CallingHours::Allowed(const HoursClient& c, Instant t) const {
  if (!Enforced()) return true;
  return std::all_of(c.zone.zones.begin(), c.zone.zones.end(),
                     [&](const date::time_zone* z) { return OpenIn(z, c.regions, t); });
}

std::optional<Instant> CallingHours::NextAllowed(const HoursClient& c, Instant t) const {
  if (!Enforced()) return t;
  const Instant limit = t + date::days(kSearchDays);
  // Each zone that is closed moves the moment on to its own next opening,
  // until one moment is open in all of them.
  while (t <= limit) {
    bool all = true;
    // Take New York and Los Angeles with 0900-2100 and a start at 08:00 in New York. New York
    // moves the moment to its 09:00, where it is 06:00 in Los Angeles; that zone moves it to its
    // own 09:00, noon in New York, and both are open. After each move the zones are tested again
    // from the first.
    for (const date::time_zone* z : c.zone.zones) {
      if (OpenIn(z, c.regions, t)) continue;
      const std::optional<Instant> next = NextOpenIn(z, c.regions, t);
      // The moment has to move forward at each step, or the loop would not end.
      if (!next || *next <= t) return std::nullopt;
      t = *next;
      all = false;
      break;
    }
    if (all) return t;
  }
  return std::nullopt;
}

std::optional<Instant> CallingHours::CallBackDue(const HoursClient& c,
                                                 const DateTime& client_time) const {
  // The call-back time is read on the clock of the first zone, even when the client has several.
  const date::time_zone* z = c.zone.zones.front();
  const LocalSeconds local = LocalOf(client_time);
  const Instant moment = ToInstant(z, local);
  if (!Enforced()) return moment;
  const auto first = date::floor<date::days>(local);
  const int minute = static_cast<int>(date::floor<minutes>(local - first).count());
  for (int i = 0; i <= kSearchDays; ++i) {
    const auto day = first + date::days(i);
    const date::year_month_day ymd(day);
    const DayHours hours =
        HoursOfDay(c.regions, static_cast<int>(ymd.year()), static_cast<int>(unsigned(ymd.month())),
                   static_cast<int>(unsigned(ymd.day())));
    // When the day asked for is closed, the following days are tried, and the call-back keeps its
    // time of day: 14:00 on a closed Sunday becomes 14:00 on an open Monday.
    if (!hours.Open()) continue;
    // The day the call-back was set for is open: the moment itself, or
    // its first allowed moment after it.
    if (i == 0) return NextOpenIn(z, c.regions, moment);
    // A time outside the new day's hours goes to their nearest end. With 0900-2100, 22:00 becomes
    // 20:59, since the closing minute itself is not open.
    const int at = std::clamp(minute, hours.open, hours.close - 1);
    return ToInstant(z, LocalSeconds(day) + minutes(at));
  }
  return std::nullopt;
}

// The clock of the first zone only. The messages put `Describe()` beside it, which names the other
// zones.
DateTime CallingHours::ClientTime(const HoursClient& c, Instant t) const {
  const date::time_zone* z = c.zone.zones.front();
  return CivilOf(LocalSeconds(t.time_since_epoch() + z->get_info(t).offset));
}

// Reads a time on the station's clock. `ToStation` is the way back, except that a time skipped by
// a clock change returns as the moment after the jump.
Instant CallingHours::FromStation(const DateTime& t) const {
  return ToInstant(station_, LocalOf(t));
}

DateTime CallingHours::ToStation(Instant t) const {
  return CivilOf(LocalSeconds(t.time_since_epoch() + station_->get_info(t).offset));
}

// --- The checks of the contact manager -------------------------------------------

namespace {

// The folder's hours, loaded again when one of its files or the station's zone changed.
struct LoadedHours {
  std::string folder;
  // Compared at each use, because a change of the station's zone touches none of the files.
  const date::time_zone* station = nullptr;
  std::vector<std::filesystem::file_time_type> stamps;
  // Kept beside the hours because `TypeClientZone` needs the default region from them.
  CallingSettings settings;
  CallingHours hours;
};

// The overload with an error code does not throw for a missing file but gives a fixed lowest time.
// A file that appears or disappears therefore changes its stamp as well.
std::vector<std::filesystem::file_time_type> StampsOf(const std::vector<std::string>& paths) {
  std::vector<std::filesystem::file_time_type> out;
  for (const std::string& p : paths) {
    std::error_code ec;
    out.push_back(std::filesystem::last_write_time(p, ec));
  }
  return out;
}

// Keeps the hours of one folder. Each call looks at the stamps again and reloads when the folder,
// a stamp or the station's zone differs, so an edited file counts from the next check on.
const LoadedHours& HoursOfFolder(const std::string& client_file_path) {
  static std::mutex mutex;
  static std::optional<LoadedHours> cached;
  std::lock_guard lock(mutex);
  const CallingPaths paths = CallingPaths::Beside(client_file_path);
  const std::string folder = std::filesystem::path(paths.settings).parent_path().string();
  const auto in = [&](const char* name) { return (std::filesystem::path(folder) / name).string(); };
  // The installation's tables are among them because `Load` falls back on them. The stamps are
  // taken before the files are read, so a file written in between is loaded again next time and
  // not missed.
  const auto stamps =
      StampsOf({paths.settings, in(kZoneTableName), in(kHolidayTableName),
                InstallationFolder() + kZoneTableName, InstallationFolder() + kHolidayTableName});
  const date::time_zone* station = StationZone();
  if (!cached || cached->folder != folder || cached->stamps != stamps ||
      cached->station != station) {
    CallingSettings settings = CallingSettings::Load(paths.settings, nullptr);
    CallingHours hours =
        CallingHours::Load(folder, settings.hours, settings.default_region, nullptr);
    cached = LoadedHours{folder, station, stamps, std::move(settings), std::move(hours)};
  }
  return *cached;
}

std::optional<CallingRecord> SideRecordOf(RecordManager& rm, const std::string& client_file_path,
                                          std::string_view client) {
  // What another station typed a moment ago counts.
  rm.EndReadSnapshot();
  CallingFile side(rm);
  if (side.OpenOrMake(CallingPaths::Beside(client_file_path).side_file) != rm::kOk) {
    // A side file that cannot be opened gives no record. The callers then go on without a typed
    // zone and find one from the client record.
    return std::nullopt;
  }
  auto record = side.Get(TrimRight(GetField(client, field::kAccountKey)));
  side.Close();
  return record;
}

std::string HHMM(const DateTime& t) { return TwoDigits(t.hour) + ":" + TwoDigits(t.minute); }

}  // namespace

// Returns "" when the client may be called now, else the message for the user. `now` is on the
// station's clock, and so is the moment put in `callable`.
std::string HoursRefusal(RecordManager& rm, const std::string& client_file_path,
                         std::string_view client, const DateTime& now,
                         std::optional<DateTime>* callable) {
  const LoadedHours& loaded = HoursOfFolder(client_file_path);
  const CallingHours& hours = loaded.hours;
  // Asked before the side file is opened, so a folder without hours costs no record read.
  if (!hours.Enforced()) return "";
  const auto side = SideRecordOf(rm, client_file_path, client);
  const HoursClient c = hours.ClientOf(client, side ? &*side : nullptr);
  const Instant t = hours.FromStation(now);
  if (hours.Allowed(c, t)) return "";
  // Written only on a refusal, and left as it was otherwise. It is empty when no common opening is
  // found in the days searched.
  if (callable) {
    const auto next = hours.NextAllowed(c, t);
    *callable = next ? std::optional<DateTime>(hours.ToStation(*next)) : std::nullopt;
  }
  return "Outside calling hours -- " + HHMM(hours.ClientTime(c, t)) + " " + c.zone.Describe();
}

// The client's time of day and zone, such as "09:15 America/Chicago", or "" when no hours are
// enforced.
std::string ClientClock(RecordManager& rm, const std::string& client_file_path,
                        std::string_view client, const DateTime& now) {
  const CallingHours& hours = HoursOfFolder(client_file_path).hours;
  if (!hours.Enforced()) return "";
  const auto side = SideRecordOf(rm, client_file_path, client);
  const HoursClient c = hours.ClientOf(client, side ? &*side : nullptr);
  return HHMM(hours.ClientTime(c, hours.FromStation(now))) + " " + c.zone.Describe();
}

// Unlike the checks above, this answers without enforced hours too. `typed` gets the text as
// stored, which need not be the zone returned: a name tzdata does not know is passed over in
// `ClientOf`.
ClientZone ZoneOfClient(RecordManager& rm, const std::string& client_file_path,
                        std::string_view client, std::string* typed) {
  const CallingHours& hours = HoursOfFolder(client_file_path).hours;
  const auto side = SideRecordOf(rm, client_file_path, client);
  if (typed) *typed = side ? side->time_zone : "";
  return hours.ClientOf(client, side ? &*side : nullptr).zone;
}

// Stores the zone text as given, without checking the name. An empty text takes a typed zone away,
// since `ClientOf` then goes on to the other sources.
int TypeClientZone(CallingFile& side, std::string_view client, std::string_view default_region,
                   std::string_view zone, CallingRecord* written) {
  return side.Change(
      TrimRight(GetField(client, field::kAccountKey)),
      [&](CallingRecord& r) {
        // A blank first phone is taken to mean that the client's numbers are not in the side
        // record yet, so it is filled from the client first. This replaces the whole record, which
        // is why the zone is set only afterwards.
        if (r.phones[0].state == NumberState::kBlank) {
          r = CallingRecordOfClient(client, default_region, &r);
        }
        r.time_zone = std::string(zone);
      },
      written);
}

int TypeClientZone(RecordManager& rm, const std::string& client_file_path, std::string_view client,
                   std::string_view zone) {
  const std::string region = HoursOfFolder(client_file_path).settings.default_region;
  CallingFile side(rm);
  // The zone is written only when the open succeeded; the file is closed either way, and the first
  // failing status is returned.
  int st = side.OpenOrMake(CallingPaths::Beside(client_file_path).side_file);
  if (st == rm::kOk) st = TypeClientZone(side, client, region, zone, nullptr);
  side.Close();
  return st;
}

// The moment on the station's clock when the client's recall falls due, moved into the calling
// hours where needed. Nothing is returned when the date or time cannot be read, no hours are
// enforced or no open day is found.
std::optional<DateTime> RecallDue(RecordManager& rm, const std::string& client_file_path,
                                  std::string_view client) {
  const std::string date_text = Trim(GetField(client, field::kRecallDate));
  const std::string time_text = Trim(GetField(client, field::kRecallTime));
  if (date_text.size() != 8 || time_text.size() != 5 || time_text[2] != ':') return std::nullopt;
  // Two digits as a number, -1 for anything else; the range checks below then refuse the date or
  // time.
  const auto number = [](std::string_view two) {
    return two.find_first_not_of("0123456789") == std::string_view::npos && two.size() == 2
               ? (two[0] - '0') * 10 + (two[1] - '0')
               : -1;
  };
  const std::string_view d(date_text);
  // The record holds the key form YY/MM/DD; a shown record the display form.
  const bool key = IsKeyFormDate(d);
  // The year, month and day stand in different places in the two forms: 2 January 2027 is 27/01/02
  // as a key and 01/02/27 as shown.
  const int yy = number(key ? d.substr(0, 2) : d.substr(6, 2));
  const int mm = number(key ? d.substr(3, 2) : d.substr(0, 2));
  const int dd = number(key ? d.substr(6, 2) : d.substr(3, 2));
  int hour = number(std::string_view(time_text).substr(0, 2));
  const int minute = number(std::string_view(time_text).substr(3, 2));
  // 00:00 counts as no time set. Midnight can still be asked for as 12:00 with the flag A, because
  // the flag is applied only after this check.
  if (yy < 0 || mm < 1 || mm > 12 || dd < 1 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
      (hour == 0 && minute == 0)) {
    return std::nullopt;
  }
  // The recall time is on the 12-hour clock with its Am/Pm flag.
  const std::string am_pm = Trim(GetField(client, field::kRecallAmPm));
  // 12 with P stays noon, and an hour above 12 is left as it is, so a time already on the 24-hour
  // clock is not shifted twice.
  if (am_pm == "P" && hour >= 1 && hour <= 11) hour += 12;
  if (am_pm == "A" && hour == 12) hour = 0;
  const DateTime local{FullYear(yy), mm, dd, hour, minute, 0};
  // Catches days the month does not have, such as 02/30; the check above set no upper bound for
  // the day.
  if (!date::year_month_day(date::year(local.year) / mm / dd).ok()) return std::nullopt;
  const LoadedHours& loaded = HoursOfFolder(client_file_path);
  if (!loaded.hours.Enforced()) return std::nullopt;
  const auto side = SideRecordOf(rm, client_file_path, client);
  const HoursClient c = loaded.hours.ClientOf(client, side ? &*side : nullptr);
  const auto due = loaded.hours.CallBackDue(c, local);
  if (!due) return std::nullopt;
  return loaded.hours.ToStation(*due);
}

// Writes the moment as briefly as it stays clear: the time alone for today, the weekday for the
// next six days, else month and day.
std::string CallableText(const DateTime& now, const std::optional<DateTime>& at) {
  if (!at) return "none in 28 days";
  const date::sys_days today = DaysOf(now.year, now.month, now.day);
  const date::sys_days day = DaysOf(at->year, at->month, at->day);
  if (day == today) return HHMM(*at);
  // Seven days ahead would carry today's weekday name, so from there on the date is written.
  if (day > today && day - today < date::days(7)) {
    static constexpr const char* kShort[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    return std::string(kShort[WeekdayOf(day)]) + " " + HHMM(*at);
  }
  return TwoDigits(at->month) + "/" + TwoDigits(at->day) + " " + HHMM(*at);
}

}  // namespace orv::calling
