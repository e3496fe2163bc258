/*
 * Parses, checks, converts and orders eight-character dates, and also spells out long dates and
 * adds minutes to clock times. ReadTypedDate splits and range-checks free-form text for CheckDate
 * and MenuDateCheck; Datesub, ContactDateEntry and ImportedDateToKey reach it through CheckDate.
 * The key-form routines bypass that parser: they test the fixed shape and read digits by position,
 * so a year of 01-12 is not taken for a month. No state is kept between calls.
 */
#include "client/datesub.h"

#include <cmath>

#include "formats/text.h"
#include "platform/clock.h"

namespace orv {
namespace {

// Twelve 9-character slots, month m at 9 * (m - 1).
constexpr std::string_view kMonthNames =
    "January  February March    April    May      June     July     August   "
    "SeptemberOctober  November December";

// Month lengths minus 28, month m at position m.
constexpr std::string_view kMonthExtraDays = "X303232332323";

// The largest number a date part may hold.
constexpr long kLargestPart = 32767;

// The month must be 1-12, as it indexes the table unchecked; callers test it first. April holds
// '2', so 28 + 2 = 30.
int MonthLength(int month, int full_year) {
  int days = 28 + (kMonthExtraDays[static_cast<size_t>(month)] - '0');
  if (month == 2 && IsLeapYear(full_year)) ++days;
  return days;
}

// The full year of a typed year: 0-99 through the window, 1980-2079 as
// they stand; nullopt for any other.
std::optional<int> TypedYear(long year) {
  if (year >= 0 && year <= 99) return FullYear(static_cast<int>(year));
  if (year >= kFirstWindowYear && year <= kLastWindowYear) return static_cast<int>(year);
  return std::nullopt;
}

// Only these two texts count as blank. Seven blanks go on to the parser, which finds separators
// but no month and refuses them.
bool IsBlankDate(std::string_view s) { return s.empty() || s == "        "; }

bool IsAllBlank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Accepted years can arrive with four digits, so the date forms rely on 1988 coming out as "88".
std::string Two(long n) { return ZeroPad(n < 0 ? -n : n, 2); }

// One number of a date: the digits from `pos` up to the next separator.
struct Part {
  long value = 0;
  // Tells a missing number from a typed 0: "3/7/" has no year, "3/7/0" means 2000.
  bool has_digits = false;
  bool too_large = false;
};

Part ReadPart(std::string_view s, size_t pos) {
  Part p;
  for (; pos < s.size() && IsDigit(s[pos]); ++pos) {
    p.has_digits = true;
    // Further digits are skipped once the limit is passed, so a long run of digits cannot overflow
    // the value.
    if (p.too_large) continue;
    p.value = p.value * 10 + (s[pos] - '0');
    if (p.value > kLargestPart) p.too_large = true;
  }
  return p;
}

// The outcome of the free-form check: the numbers read (month, day, year
// after the year-first swap) and whether they make a date.
struct Reading {
  bool blank = false;
  bool accepted = false;
  long month = 0, day = 0, year = 0;
};

Reading ReadTypedDate(std::string_view typed) {
  Reading r;
  if (IsBlankDate(typed)) {
    r.blank = true;
    return r;
  }
  std::string s(typed);
  size_t first = std::string::npos, second = std::string::npos;
  for (size_t i = 0; i < s.size(); ++i) {
    if (IsDigit(s[i])) continue;
    // Only the first two separators are remembered. A third merely ends the year, so "3/7/88/99"
    // reads as 3, 7, 88.
    s[i] = '/';
    if (first == std::string::npos) {
      first = i;
    } else if (second == std::string::npos) {
      second = i;
    }
  }
  // The numbers are still 0 here, so MenuDateCheck with display on writes "00/00/00" for a refused
  // "37".
  if (second == std::string::npos) return r;

  Part a = ReadPart(s, 0), b = ReadPart(s, first + 1), c = ReadPart(s, second + 1);
  // For 89/12/31 the first swap gives 12, 89, 31 and the second 12, 31, 89. The flags travel with
  // their values.
  if (a.value > 31) std::swap(a, b), std::swap(b, c);  // (A, B, C) = (B, C, A)
  // Stored before the range tests, because MenuDateCheck may show the numbers of a refused date.
  r.month = a.value;
  r.day = b.value;
  r.year = c.value;
  if (a.too_large || b.too_large || c.too_large) return r;
  // Must come before MonthLength, which uses the month as an index.
  if (a.value < 1 || a.value > 12) return r;
  // A year with no digits at all is not the year 2000.
  const std::optional<int> full_year = c.has_digits ? TypedYear(c.value) : std::nullopt;
  if (!full_year) return r;
  if (b.value > MonthLength(static_cast<int>(a.value), *full_year)) return r;
  r.accepted = true;
  return r;
}

std::string Format(long month, long day, long year, DateForm form) {
  return form == DateForm::kDisplay ? Two(month) + "/" + Two(day) + "/" + Two(year)
                                    : Two(year) + "/" + Two(month) + "/" + Two(day);
}

// YY/MM/DD with digits in every number place.
bool HasKeyShape(std::string_view t) {
  // The length test comes first, since the indexing that follows is not bounds-checked.
  if (t.size() != 8 || t[2] != '/' || t[5] != '/') return false;
  for (size_t i : {0, 1, 3, 4, 6, 7}) {
    if (!IsDigit(t[i])) return false;
  }
  return true;
}

int TwoDigits(std::string_view t, size_t pos) { return (t[pos] - '0') * 10 + (t[pos + 1] - '0'); }

}  // namespace

// Expects 0-99 and does not check it. The split is at 80: 80 gives 1980, 79 gives 2079.
int FullYear(int two_digit_year) {
  return two_digit_year >= kFirstWindowYear % 100 ? 1900 + two_digit_year : 2000 + two_digit_year;
}

DateCheck CheckDate(std::string_view typed, DateForm form, std::string_view old) {
  const Reading r = ReadTypedDate(typed);
  if (r.blank) return {std::string(typed), false};
  if (!r.accepted) return {std::string(old), true};
  return {Format(r.month, r.day, r.year, form), false};
}

void Datesub(std::string& date, int& bad, int form, const std::string& old) {
  DateCheck r = CheckDate(date, form == -1 ? DateForm::kDisplay : DateForm::kKey, old);
  // The result owns its text, so `date` is overwritten only after the check has finished reading
  // it.
  date = std::move(r.text);
  bad = r.bad ? -1 : 0;
}

DateCheck ContactDateEntry(std::string_view typed, DateForm form, std::string_view today_display) {
  if (IsBlankDate(typed)) return {std::string(typed), false};
  std::string text = TrimRight(typed);
  if (LeadingValue(text) > kLargestPart) return {std::string(today_display), true};
  // "3/7" becomes "3/7/26" when today ends in 26. A short text that already has a year is not
  // changed by this: "1/1/5" becomes "1/1/5/26" and the fourth number is ignored.
  if (!text.empty() && text.size() <= 5) {
    text += "/";
    text += today_display.substr(today_display.size() >= 2 ? today_display.size() - 2 : 0);
  }
  return CheckDate(text, form, today_display);
}

DateCheck MenuDateCheck(std::string_view typed, bool display, bool quiet, std::string_view old,
                        const std::function<void()>& on_refused_message) {
  // Calls the parser directly instead of CheckDate, because the refused numbers are needed below.
  const Reading r = ReadTypedDate(typed);
  if (r.blank) return {std::string(typed), false};
  const DateForm form = display ? DateForm::kDisplay : DateForm::kKey;
  if (r.accepted) return {Format(r.month, r.day, r.year, form), false};
  if (quiet) return {std::string(old), true};
  // Calling an empty std::function would throw, so a caller may pass none.
  if (on_refused_message) on_refused_message();
  if (display) return {Format(r.month, r.day, r.year, DateForm::kDisplay), true};
  return {std::string(old), true};
}

bool IsKeyFormDate(std::string_view text) {
  if (!HasKeyShape(text)) return false;
  const int year = FullYear(TwoDigits(text, 0));
  const int month = TwoDigits(text, 3);
  const int day = TwoDigits(text, 6);
  return month >= 1 && month <= 12 && day <= MonthLength(month, year);
}

std::optional<std::string> KeyToDisplay(std::string_view key) {
  // An empty string means no date, while nullopt means malformed text; callers must tell the two
  // apart.
  if (IsAllBlank(key)) return std::string();
  if (!IsKeyFormDate(key)) return std::nullopt;
  std::string r;
  r.append(key.substr(3, 2))
      .append("/")
      .append(key.substr(6, 2))
      .append("/")
      .append(key.substr(0, 2));
  return r;
}

DateCheck ImportedDateToKey(std::string_view text) {
  if (IsBlankDate(text)) return {std::string(text), false};
  // Must be tried before the free-form check, which would read 05/12/31 as May 12, 2031.
  if (IsKeyFormDate(text)) return {std::string(text), false};
  return CheckDate(text, DateForm::kKey, "        ");
}

std::string KeyDateSortText(std::string_view key) {
  if (IsAllBlank(key)) return std::string();
  if (!HasKeyShape(key)) return "0" + std::string(key);
  // 99/12/31 becomes "11999/12/31" and 00/01/01 becomes "12000/01/01", so plain byte order follows
  // the century window.
  return "1" + std::to_string(FullYear(TwoDigits(key, 0))) + std::string(key.substr(2));
}

int CompareKeyDates(std::string_view a, std::string_view b) {
  return KeyDateSortText(a).compare(KeyDateSortText(b));
}

std::string DisplayDate(const DateTime& t) {
  return Format(t.month, t.day, t.year % 100, DateForm::kDisplay);
}

std::string KeyDate(const DateTime& t) {
  return Format(t.month, t.day, t.year % 100, DateForm::kKey);
}

std::string LongDate(std::string_view system_date) {
  const double m = LeadingValue(system_date);
  if (!(m >= 1 && m < 13)) return std::string(system_date);
  const int month = static_cast<int>(m);
  // substr throws when it starts past the end, hence the length test.
  const std::string_view day_text = system_date.size() > 3 ? system_date.substr(3, 2) : "";
  const long long day = static_cast<long long>(LeadingValue(day_text));
  const std::string_view year =
      system_date.size() >= 4 ? system_date.substr(system_date.size() - 4) : system_date;
  // Each name fills a nine-character slot, so the padding of shorter names is trimmed: March is
  // cut from offset 18.
  return TrimRight(kMonthNames.substr(static_cast<size_t>(month - 1) * 9, 9)) + " " +
         NumberText(day) + ", " + std::string(year);
}

std::string AddMinutes(std::string_view time, int minutes) {
  // Numbers that do not fit in 16 bits are no time at all.
  auto fits = [](double v) { return v >= -kLargestPart - 1 && v <= kLargestPart; };
  const double start = LeadingValue(time);
  double after_colon = 0;
  if (const size_t colon = time.find(':'); colon != std::string_view::npos) {
    after_colon = LeadingValue(time.substr(colon + 1));
  }
  // Tested before the casts, because converting a double that does not fit the integer type is
  // undefined.
  if (!fits(start) || !fits(after_colon)) return "12:00";
  const long long hours = static_cast<long long>(start);
  const long long mins = static_cast<long long>(after_colon);
  constexpr long long kDay = 24 * 60;
  long long total = (hours * 60 + mins + minutes) % kDay;
  // The remainder keeps the sign of the total: 00:10 minus 30 is -20, which becomes 1420, or
  // 23:40.
  if (total < 0) total += kDay;
  return ZeroPad(total / 60, 2) + ":" + ZeroPad(total % 60, 2);
}

}  // namespace orv
