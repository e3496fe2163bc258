#pragma once
// The program's clock. The working date and time command moves the
// program's own clock (an offset), never the machine's; a headless run
// starts at a fixed moment and moves only when the key script says so.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace orv {

// A civil date and time of day, local to the station.
struct DateTime {
  int year = 1980;  // four digits
  int month = 1;    // 1..12
  int day = 1;      // 1..31
  int hour = 0;     // 0..23
  int minute = 0;
  int second = 0;

  constexpr bool operator==(const DateTime&) const = default;
};

// The Gregorian rule: every fourth year, except centuries not divisible by
// 400.
bool IsLeapYear(int year);

// Seconds since 1970-01-01 00:00:00 of a civil date-time (no time zone).
int64_t ToEpochSeconds(const DateTime& t);
DateTime FromEpochSeconds(int64_t seconds);

// The moment, in seconds since 1970-01-01 00:00:00 UTC, of a civil
// date-time on the station's own clock (the zone TZ names, else the
// machine's); for an hour summer time skips or repeats, the C library's
// choice.
int64_t LocalToUtcSeconds(const DateTime& t);

// Parses "YYYY-MM-DD HH:MM:SS" (seconds optional); nullopt when malformed
// or out of range.
std::optional<DateTime> ParseDateTime(std::string_view text);

// The system date as the date routines expect it: MM-DD-YYYY.
std::string SystemDateText(const DateTime& t);
// The system time: HH:MM:SS on the 24-hour clock.
std::string SystemTimeText(const DateTime& t);

class Clock {
 public:
  virtual ~Clock() = default;
  // The program's present moment.
  virtual DateTime Now() const = 0;
  // Makes Now() return `t` from here on, moving forward as before.
  virtual void Set(const DateTime& t) = 0;
  // Lets `seconds` of program time pass. The system clock ignores this:
  // real time passes by itself.
  virtual void Advance(int64_t seconds) = 0;
  // True when time moves only through Advance().
  virtual bool IsFixed() const = 0;

  // The timer that pauses are measured on: milliseconds since the
  // program's midnight, 0 .. 86,399,999; it starts again at 0 when a day
  // ends.
  virtual int64_t MillisecondsOfDay() const = 0;
  // Lets `milliseconds` pass: the system clock sleeps, the fixed clock
  // moves on by that much without sleeping.
  virtual void Pause(int64_t milliseconds) = 0;
};

// Waits on `clock` until its timer reaches `start` + `milliseconds`
// (`start` a reading of MillisecondsOfDay). A wait whose end would fall
// after midnight ends at once: the timer never reaches it that day, and a
// user is not made to wait until the next one.
void WaitOnTimer(Clock& clock, int64_t start, int64_t milliseconds);

std::unique_ptr<Clock> MakeSystemClock();
// A clock that stands at `start` and moves only by Advance().
std::unique_ptr<Clock> MakeFixedClock(const DateTime& start);
// ORVA_CLOCK="YYYY-MM-DD HH:MM:SS" gives a fixed clock there, else the
// system clock.
std::unique_ptr<Clock> MakeClockFromEnvironment();

}  // namespace orv
