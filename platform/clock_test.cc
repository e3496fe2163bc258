/*
 * Checks the date conversions, the two clocks and the timer wait. Most expectations run on a fixed
 * clock or fixed dates, so they do not depend on when the tests run; the system clock is checked
 * just coarsely. The time zone test changes TZ for the whole process and puts it back at the end.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace orv {
namespace {

TEST(ClockTest, EpochRoundTripAndParse) {
  const DateTime t{2026, 12, 22, 23, 59, 30};
  EXPECT_EQ(FromEpochSeconds(ToEpochSeconds(t)), t);
  EXPECT_EQ(ParseDateTime("2026-12-22 23:59:30"), t);
  EXPECT_EQ(ParseDateTime("2024-02-29 10:00"), (DateTime{2024, 2, 29, 10, 0, 0}));
  EXPECT_FALSE(ParseDateTime("2026-02-29 10:00:00"));
  EXPECT_FALSE(ParseDateTime("noon"));
  EXPECT_EQ(SystemDateText(t), "12-22-2026");
  EXPECT_EQ(SystemTimeText(t), "23:59:30");
}

// One leap-year rule for the clock and the date routines: February 29
// stands only in a leap year.
TEST(ClockTest, LeapYearsAndTheTwentyNinthOfFebruary) {
  const struct {
    int year;
    bool leap;
  } kYears[] = {{1900, false}, {1980, true}, {2000, true},
                {2026, false}, {2028, true}, {2100, false}};
  // 1900 and 2100 are centuries not divisible by 400, 2000 is one that is; the parser must agree
  // with IsLeapYear on each.
  for (const auto& y : kYears) {
    EXPECT_EQ(IsLeapYear(y.year), y.leap) << y.year;
    const std::string text = std::to_string(y.year) + "-02-29 12:00:00";
    EXPECT_EQ(ParseDateTime(text).has_value(), y.leap) << text;
  }
}

// The station's local times in UTC, in winter and in summer, in the zone
// TZ names.
TEST(ClockTest, LocalTimesInUtcFollowTheZonesSummerTime) {
  const char* before = std::getenv("TZ");
  // Copied because setenv may invalidate the pointer getenv returned.
  const std::string kept = before ? before : "";
  const struct {
    const char* zone;
    DateTime local;
    DateTime utc;
  } kCases[] = {
      {"America/New_York", {2027, 1, 15, 14, 30, 0}, {2027, 1, 15, 19, 30, 0}},
      {"America/New_York", {2027, 7, 15, 14, 30, 0}, {2027, 7, 15, 18, 30, 0}},
      {"Europe/Berlin", {2027, 1, 1, 0, 15, 0}, {2026, 12, 31, 23, 15, 0}},
      {"UTC", {2027, 3, 28, 2, 30, 0}, {2027, 3, 28, 2, 30, 0}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.zone);
    ::setenv("TZ", c.zone, 1);
    ::tzset();
    // FromEpochSeconds applies no zone, so it shows the UTC fields directly. New York is five
    // hours behind in January and four in July; the Berlin case also steps back over the year's
    // end.
    EXPECT_EQ(FromEpochSeconds(LocalToUtcSeconds(c.local)), c.utc);
  }
  if (before) {
    ::setenv("TZ", kept.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

TEST(ClockTest, FixedClockMovesOnlyWhenAdvanced) {
  auto clock = MakeFixedClock(DateTime{2026, 12, 31, 23, 59, 0});
  EXPECT_TRUE(clock->IsFixed());
  // 90 seconds from 23:59:00 cross midnight, the month and the year together.
  clock->Advance(90);
  EXPECT_EQ(clock->Now(), (DateTime{2027, 1, 1, 0, 0, 30}));
  clock->Set(DateTime{1999, 6, 1, 8, 0, 0});
  EXPECT_EQ(clock->Now(), (DateTime{1999, 6, 1, 8, 0, 0}));
}

TEST(ClockTest, SystemClockOffset) {
  auto clock = MakeSystemClock();
  clock->Set(DateTime{2001, 1, 1, 12, 0, 0});
  const DateTime now = clock->Now();
  // Real time runs on between Set and Now, so minutes and seconds are not compared; noon is far
  // from the next hour.
  EXPECT_EQ(now.year, 2001);
  EXPECT_EQ(now.hour, 12);
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

TEST(ClockTimerTest, PausesMoveTheFixedClockAndEndAtMidnight) {
  auto clock = MakeFixedClock({2026, 12, 24, 23, 59, 58});
  EXPECT_EQ(clock->MillisecondsOfDay(), 86'398'000);
  WaitOnTimer(*clock, clock->MillisecondsOfDay(), 900);
  EXPECT_EQ(clock->MillisecondsOfDay(), 86'398'900);
  EXPECT_EQ(clock->Now().second, 58);
  WaitOnTimer(*clock, clock->MillisecondsOfDay(), 1000);
  EXPECT_EQ(clock->Now().second, 59);
  // A wait that would end after midnight ends at once.
  const int64_t before = clock->MillisecondsOfDay();
  // The timer stands at 86,399,900 here, 100 ms before midnight.
  WaitOnTimer(*clock, before, 4500);
  EXPECT_EQ(clock->MillisecondsOfDay(), before);
  // A wait already over when it begins does not wait either.
  WaitOnTimer(*clock, before - 2000, 1000);
  EXPECT_EQ(clock->MillisecondsOfDay(), before);
  // These 100 ms reach midnight exactly: the date moves on and the timer restarts at 0.
  clock->Pause(100);
  EXPECT_EQ(clock->Now().day, 25);
  EXPECT_EQ(clock->MillisecondsOfDay(), 0);
}

}  // namespace
}  // namespace orv
