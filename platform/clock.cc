/*
 * Converts between civil dates and seconds since 1970, and builds two clocks on that conversion.
 * The system clock adds an offset to the local wall clock, while the fixed clock keeps its own
 * millisecond count. The counts carry no time zone: local fields are converted as if they were
 * UTC, so a day is a plain multiple of 86,400 seconds. WaitOnTimer works through the Clock
 * interface alone, reading the timer and pausing by turns, and so serves both clocks.
 */
#include "platform/clock.h"

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace orv {
namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day last; January and February belong to the
  // year before.
  y -= m <= 2;
  // Division truncates towards zero, so negative years are shifted first to round down: -1 gives
  // era -1, not 0.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146,097 days, and 719,468 days lie between 0000-03-01 and 1970-01-01.
  // For 1970-01-01 itself y is 1969, era 4, yoe 369, doy 306 and doe 135,080, so the result is
  // 584,388 + 135,080 - 719,468 = 0.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out before dividing by 365. For doe 135,080 that is (135,080 - 92 + 3 - 0)
  // / 365 = 369, the year DaysFromCivil started from.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}

bool IsValid(const DateTime& t) {
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is checked before it indexes the table. The table allows February 29, which the next
  // line refuses outside leap years.
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > kDays[t.month - 1]) return false;
  if (t.month == 2 && t.day == 29 && !IsLeapYear(t.year)) return false;
  return t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60 && t.second >= 0 &&
         t.second < 60;
}

constexpr int64_t kDayMs = 86'400'000;

// The local wall clock in milliseconds since 1970 (no time zone).
int64_t LocalNowMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  localtime_r(&now.tv_sec, &local);
  return ToEpochSeconds(DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                 local.tm_hour, local.tm_min, local.tm_sec}) *
             1000 +
         now.tv_nsec / 1'000'000;
}

}  // namespace

int64_t LocalToUtcSeconds(const DateTime& t) {
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  // A negative value leaves it to mktime to find out whether summer time applies at that moment.
  tm.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&tm));
}

namespace {

int64_t LocalNowSeconds() { return LocalNowMilliseconds() / 1000; }

// The remainder takes the sign of `ms`, so a moment before 1970 needs a day added: -1000 becomes
// 86,399,000.
int64_t OfDay(int64_t ms) {
  const int64_t r = ms % kDayMs;
  return r < 0 ? r + kDayMs : r;
}

class SystemClock final : public Clock {
 public:
  DateTime Now() const override { return FromEpochSeconds(LocalNowSeconds() + offset_); }
  // Keeps the distance to the wall clock in whole seconds, so Now() and MillisecondsOfDay() move
  // together and the machine's clock stays untouched.
  void Set(const DateTime& t) override { offset_ = ToEpochSeconds(t) - LocalNowSeconds(); }
  void Advance(int64_t) override {}
  bool IsFixed() const override { return false; }
  int64_t MillisecondsOfDay() const override {
    return OfDay(LocalNowMilliseconds() + offset_ * 1000);
  }
  void Pause(int64_t milliseconds) override {
    if (milliseconds <= 0) return;
    timespec t{static_cast<time_t>(milliseconds / 1000),
               static_cast<long>(milliseconds % 1000) * 1'000'000};
    // An interrupted nanosleep writes the time still left into `t`, so the next round sleeps just
    // the rest.
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
  }

 private:
  int64_t offset_ = 0;
};

class FixedClock final : public Clock {
 public:
  explicit FixedClock(const DateTime& start) : now_ms_(ToEpochSeconds(start) * 1000) {}
  DateTime Now() const override { return FromEpochSeconds(FloorDiv(now_ms_, 1000)); }
  void Set(const DateTime& t) override { now_ms_ = ToEpochSeconds(t) * 1000; }
  void Advance(int64_t seconds) override { now_ms_ += seconds * 1000; }
  bool IsFixed() const override { return true; }
  int64_t MillisecondsOfDay() const override { return OfDay(now_ms_); }
  void Pause(int64_t milliseconds) override {
    if (milliseconds > 0) now_ms_ += milliseconds;
  }

 private:
  static int64_t FloorDiv(int64_t a, int64_t b) { return a / b - (a % b < 0 ? 1 : 0); }
  // Held in milliseconds so that short pauses add up: two of 500 move Now() on by a second.
  int64_t now_ms_;
};

}  // namespace

bool IsLeapYear(int year) { return std::chrono::year(year).is_leap(); }

int64_t ToEpochSeconds(const DateTime& t) {
  return DaysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day)) *
             86400 +
         t.hour * 3600 + t.minute * 60 + t.second;
}

DateTime FromEpochSeconds(int64_t seconds) {
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  // Moments before 1970 borrow a day: -1 becomes day -1 with 86,399 seconds, that is 1969-12-31
  // 23:59:59.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  DateTime t;
  CivilFromDays(days, t.year, t.month, t.day);
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest / 60 % 60);
  t.second = static_cast<int>(rest % 60);
  return t;
}

std::optional<DateTime> ParseDateTime(std::string_view text) {
  DateTime t;
  const std::string s(text);
  int n = std::sscanf(s.c_str(), "%d-%d-%d %d:%d:%d", &t.year, &t.month, &t.day, &t.hour, &t.minute,
                      &t.second);
  // sscanf returns how many fields it filled. Three make a bare date, taken as midnight; four, an
  // hour without minutes, are refused.
  if (n < 5) {
    if (n != 3) return std::nullopt;
    t.hour = t.minute = t.second = 0;
  } else if (n == 5) {
    t.second = 0;
  }
  if (!IsValid(t)) return std::nullopt;
  return t;
}

std::string SystemDateText(const DateTime& t) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", t.month % 100, t.day % 100, t.year % 10000);
  return buf;
}

std::string SystemTimeText(const DateTime& t) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour % 100, t.minute % 100, t.second % 100);
  return buf;
}

void WaitOnTimer(Clock& clock, int64_t start, int64_t milliseconds) {
  const int64_t end = start + milliseconds;
  // From 86,398,900 a wait of 4,500 would end at 86,403,400, past the day's 86,400,000, and so
  // returns at once.
  if (milliseconds <= 0 || end >= kDayMs) return;
  // Sleep in short steps, so that a clock moved by the working date and
  // time command or a jump of the wall clock never strands the wait.
  for (int64_t now = clock.MillisecondsOfDay(); now >= start && now < end;
       now = clock.MillisecondsOfDay()) {
    clock.Pause(std::min<int64_t>(end - now, 100));
  }
}

std::unique_ptr<Clock> MakeSystemClock() { return std::make_unique<SystemClock>(); }

std::unique_ptr<Clock> MakeFixedClock(const DateTime& start) {
  return std::make_unique<FixedClock>(start);
}

std::unique_ptr<Clock> MakeClockFromEnvironment() {
  if (const char* env = std::getenv("ORVA_CLOCK"); env && *env) {
    // An ORVA_CLOCK that does not parse is passed over without a message, and the system clock is
    // used.
    if (auto t = ParseDateTime(env)) return MakeFixedClock(*t);
  }
  return MakeSystemClock();
}

}  // namespace orv
