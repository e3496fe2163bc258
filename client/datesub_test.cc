/*
 * Checks the date and time routines against tables of typed text, then over each day of the
 * century window and over random text. The tables pair an input with its expected result, and
 * SCOPED_TRACE names the failing input. Refusals are recognised by a marker passed as the old
 * text. The exhaustive test chains the routines, feeding the output of one into the next, so a
 * disagreement between the two date forms shows up there.
 */
#include "client/datesub.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace orv {
namespace {

// No formatted date can look like this, so finding it in a result proves that the old text was
// handed back.
constexpr std::string_view kOld = "OLD";
constexpr std::string_view kBlank8 = "        ";

struct DateCase {
  std::string_view typed;
  std::string_view display;  // "" = refused
  std::string_view key;
};

// The free-form check with the century window.
const DateCase kDateCases[] = {
    {"12/31/89", "12/31/89", "89/12/31"},
    {"89/12/31", "12/31/89", "89/12/31"},  // year first
    {"3/7/88", "03/07/88", "88/03/07"},
    {"3-7-88", "03/07/88", "88/03/07"},
    {"03.07.1988", "03/07/88", "88/03/07"},
    {"88/3/7", "03/07/88", "88/03/07"},
    {"1988-3-7", "03/07/88", "88/03/07"},
    {"1/1/1989", "01/01/89", "89/01/01"},
    {"1/1/00", "01/01/00", "00/01/01"},  // the year 2000, inside the window
    {"1/1/2000", "01/01/00", "00/01/01"},
    {"5/17/26", "05/17/26", "26/05/17"},
    {"2026-5-17", "05/17/26", "26/05/17"},
    {"1/1/5", "01/01/05", "05/01/01"},
    {"1/1/1980", "01/01/80", "80/01/01"},
    {"12/31/2079", "12/31/79", "79/12/31"},
    {"12/31/79", "12/31/79", "79/12/31"},
    {"1/1/1979", "", ""},
    {"1/1/2080", "", ""},
    {"1/1/150", "", ""},
    {"3/788", "", ""},  // one separator
    {"37", "", ""},
    {"1/1/40000", "", ""},  // does not fit in 16 bits
    {"40000/1/1", "", ""},
    {"2/29/88", "02/29/88", "88/02/29"},
    {"2/29/89", "", ""},
    {"2/29/00", "02/29/00", "00/02/29"},  // 2000 is a leap year
    {"2/29/01", "", ""},
    {"2/29/2076", "02/29/76", "76/02/29"},
    {"4/31/88", "", ""},
    {"1/32/88", "", ""},
    {"0/10/88", "", ""},
    {"13/10/88", "", ""},
    {"1/0/88", "01/00/88", "88/01/00"},  // a day of 0 is let through
    {"3/7/", "", ""},                    // no year digits: not the year 2000
    {"3/7/88/99", "03/07/88", "88/03/07"},
    {"/3/7", "", ""},
};

// Runs each row in both forms, since acceptance must not depend on the form asked for.
TEST(DatesubTest, FreeFormCheckTable) {
  for (const auto& c : kDateCases) {
    SCOPED_TRACE(std::string(c.typed));
    const DateCheck d = CheckDate(c.typed, DateForm::kDisplay, kOld);
    const DateCheck k = CheckDate(c.typed, DateForm::kKey, kOld);
    // An empty display column alone marks a refusal; the key column is not consulted.
    if (c.display.empty()) {
      EXPECT_TRUE(d.bad);
      EXPECT_EQ(d.text, kOld);
      EXPECT_TRUE(k.bad);
      EXPECT_EQ(k.text, kOld);
    } else {
      EXPECT_FALSE(d.bad);
      EXPECT_EQ(d.text, c.display);
      EXPECT_FALSE(k.bad);
      EXPECT_EQ(k.text, c.key);
    }
  }
}

TEST(DatesubTest, BlankDatesComeBackUnchanged) {
  for (std::string_view blank : {std::string_view(), kBlank8}) {
    const DateCheck r = CheckDate(blank, DateForm::kKey, kOld);
    EXPECT_FALSE(r.bad);
    EXPECT_EQ(r.text, blank);
  }
}

TEST(DatesubTest, ProcedureByReference) {
  std::string date = "12/31/89";
  // Starts at neither 0 nor -1, so the check below proves that an accepted date writes the flag
  // too.
  int bad = 7;
  Datesub(date, bad, 0, "OLD");
  EXPECT_EQ(date, "89/12/31");
  EXPECT_EQ(bad, 0);
  // Feeds the key form from the first call back in. 89 is above 31, so it is read as the year.
  Datesub(date, bad, -1, "OLD");
  EXPECT_EQ(date, "12/31/89");
  date = "2/30/88";
  Datesub(date, bad, -1, "OLD");
  EXPECT_EQ(date, "OLD");
  EXPECT_EQ(bad, -1);
}

// "12 31 89" would pass the free-form check, where blanks separate, so its row proves that the
// leading-number test runs first.
TEST(DatesubTest, ContactDateEntry) {
  constexpr std::string_view kToday = "05/17/26";
  struct Case {
    std::string_view typed;
    DateForm form;
    std::string_view text;
    bool bad;
  } cases[] = {
      {"3/7", DateForm::kDisplay, "03/07/26", false},  // current year appended
      {"3/7", DateForm::kKey, "26/03/07", false},
      {"3/7     ", DateForm::kDisplay, "03/07/26", false},  // blank-padded field
      {"12/31/89", DateForm::kKey, "89/12/31", false},
      {"030788", DateForm::kDisplay, kToday, true},    // no separators
      {"12 31 89", DateForm::kDisplay, kToday, true},  // reads as 123189
      {"40000", DateForm::kKey, kToday, true},
      {"2/30", DateForm::kKey, kToday, true},
      {"", DateForm::kKey, "", false},
      {kBlank8, DateForm::kKey, kBlank8, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.typed));
    const DateCheck r = ContactDateEntry(c.typed, c.form, kToday);
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(r.bad, c.bad);
  }
  // Another current date gives another year, which shows that the year comes from the argument and
  // not from the clock.
  EXPECT_EQ(ContactDateEntry("3/7", DateForm::kDisplay, "11/02/88").text, "03/07/88");
}

TEST(DatesubTest, MenuDateCheckSwitches) {
  int messages = 0;
  // Counts the calls over the whole test, so each later expectation includes the earlier refusals.
  const auto count = [&] { ++messages; };

  EXPECT_EQ(MenuDateCheck("3/7/88", false, false, kOld, count).text, "88/03/07");
  EXPECT_EQ(MenuDateCheck("89/12/31", true, false, kOld, count).text, "12/31/89");
  EXPECT_EQ(messages, 0);

  // Month 13 is refused. Without display the old text returns, and the message is shown once.
  DateCheck r = MenuDateCheck("13/10/88", false, false, kOld, count);
  EXPECT_TRUE(r.bad);
  EXPECT_EQ(r.text, kOld);
  EXPECT_EQ(messages, 1);

  // With the display switch the refused numbers are shown as read.
  r = MenuDateCheck("13/10/88", true, false, kOld, count);
  EXPECT_TRUE(r.bad);
  EXPECT_EQ(r.text, "13/10/88");
  EXPECT_EQ(messages, 2);

  // Quiet wins over display: the old text comes back and the count stays at 2.
  r = MenuDateCheck("13/10/88", true, true, kOld, count);
  EXPECT_TRUE(r.bad);
  EXPECT_EQ(r.text, kOld);
  EXPECT_EQ(messages, 2);

  r = MenuDateCheck(kBlank8, true, false, kOld, count);
  EXPECT_FALSE(r.bad);
  EXPECT_EQ(r.text, kBlank8);
}

TEST(DatesubTest, KeyFormRoutines) {
  EXPECT_EQ(KeyToDisplay("26/12/31"), "12/31/26");
  EXPECT_EQ(KeyToDisplay("00/02/29"), "02/29/00");
  EXPECT_EQ(KeyToDisplay("88/01/00"), "01/00/88");
  EXPECT_EQ(KeyToDisplay(""), "");
  EXPECT_EQ(KeyToDisplay(kBlank8), "");
  // As a key this would be year 12 with month 31, so it is refused, not reordered.
  EXPECT_EQ(KeyToDisplay("12/31/89"), std::nullopt);
  // 2001 is not a leap year, so its February ends at 28.
  EXPECT_EQ(KeyToDisplay("01/02/29"), std::nullopt);
  EXPECT_EQ(KeyToDisplay("26-12-31"), std::nullopt);
  EXPECT_EQ(KeyToDisplay("26/12/3"), std::nullopt);

  // A stored 2005 date re-read as typed text would be taken as May 12.
  EXPECT_EQ(KeyToDisplay("05/12/31"), "12/31/05");
  EXPECT_NE(CheckDate("05/12/31", DateForm::kDisplay, kOld).text, "12/31/05");

  // 79 and 80 are the two ends of the window, 2079 and 1980.
  EXPECT_TRUE(IsKeyFormDate("79/12/31"));
  EXPECT_TRUE(IsKeyFormDate("80/01/01"));
  EXPECT_FALSE(IsKeyFormDate("80/13/01"));
  EXPECT_FALSE(IsKeyFormDate("89/02/29"));
  // A blank in a digit place fails the shape test, and so does the ninth character in the next
  // case.
  EXPECT_FALSE(IsKeyFormDate(" 9/02/01"));
  EXPECT_FALSE(IsKeyFormDate("89/02/011"));
}

// 13/45/99 fails both ways: as a key its month is 45, as typed text its month is 13. "junk" yields
// separators but no numbers.
TEST(DatesubTest, ImportedDates) {
  struct Case {
    std::string_view text;
    std::string_view key;
    bool bad;
  } cases[] = {
      {"05/12/31", "05/12/31", false},  // already key form
      {"01/02/03", "01/02/03", false},  // valid as key form: taken as one
      {"12/31/05", "05/12/31", false},  // not key form: typed month first
      {"3/7/88", "88/03/07", false},   {"1988-03-07", "88/03/07", false},
      {"13/45/99", kBlank8, true},     {"junk", kBlank8, true},
      {kBlank8, kBlank8, false},       {"", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    const DateCheck r = ImportedDateToKey(c.text);
    EXPECT_EQ(r.text, c.key);
    EXPECT_EQ(r.bad, c.bad);
  }
}

TEST(DatesubTest, CompareKeyDatesKnowsTheWindow) {
  // Plain text comparison would put these two the other way round.
  EXPECT_LT(CompareKeyDates("99/12/31", "00/01/01"), 0);
  EXPECT_GT(CompareKeyDates("00/01/01", "99/12/31"), 0);
  EXPECT_LT(CompareKeyDates("80/01/01", "79/12/31"), 0);
  EXPECT_LT(CompareKeyDates("26/05/17", "26/05/18"), 0);
  EXPECT_EQ(CompareKeyDates("26/05/17", "26/05/17"), 0);
  // Both kinds of blank give the same empty sort text, so they compare equal.
  EXPECT_EQ(CompareKeyDates("", kBlank8), 0);
  EXPECT_LT(CompareKeyDates(kBlank8, "80/01/01"), 0);
  EXPECT_LT(CompareKeyDates("garbage", "80/01/01"), 0);
  EXPECT_GT(CompareKeyDates("garbage", ""), 0);

  std::vector<std::string> dates = {"26/05/17", "",         "99/12/31", "00/01/01",
                                    "85/06/30", "79/12/31", "80/01/01", "05/12/31"};
  std::sort(dates.begin(), dates.end(),
            [](const std::string& a, const std::string& b) { return CompareKeyDates(a, b) < 0; });
  // The blank leads, then 1980 to 1999, then 2000 to 2079.
  EXPECT_EQ(dates, (std::vector<std::string>{"", "80/01/01", "85/06/30", "99/12/31", "00/01/01",
                                             "05/12/31", "26/05/17", "79/12/31"}));
}

// Every day of the window survives the round trips and keeps its order.
TEST(DatesubTest, EveryDayOfTheWindow) {
  // Starting at noon keeps each step of 86400 seconds well away from a change of day.
  int64_t seconds = ToEpochSeconds(DateTime{1980, 1, 1, 12, 0, 0});
  std::string previous_key;
  int days = 0;
  for (;; seconds += 86400, ++days) {
    const DateTime t = FromEpochSeconds(seconds);
    // The only normal way out of the loop. It comes before the increment, so days counts just the
    // days inside the window.
    if (t.year > kLastWindowYear) break;
    const std::string display = DisplayDate(t);
    const std::string key = KeyDate(t);
    // The month comes first and never exceeds 12, so years 00-31 cannot upset the reading of
    // display text.
    ASSERT_EQ(CheckDate(display, DateForm::kKey, kOld).text, key) << display;
    ASSERT_TRUE(IsKeyFormDate(key)) << key;
    ASSERT_EQ(KeyToDisplay(key), display);
    ASSERT_EQ(ImportedDateToKey(key).text, key);
    // The first day has no predecessor. After that each key must sort strictly after the one
    // before it.
    if (!previous_key.empty()) {
      ASSERT_LT(CompareKeyDates(previous_key, key), 0) << key;
    }
    previous_key = key;
  }
  // 100 * 365 + 25 = 36525; the leap years run from 1980 to 2076, with 2000 among them.
  EXPECT_EQ(days, 36525);  // 100 years, 25 of them leap
}

TEST(DatesubTest, DateTimeForms) {
  EXPECT_EQ(DisplayDate(DateTime{2026, 5, 7}), "05/07/26");
  EXPECT_EQ(KeyDate(DateTime{2026, 5, 7}), "26/05/07");
  EXPECT_EQ(KeyDate(DateTime{1999, 12, 31}), "99/12/31");
}

// September fills its whole name slot and March does not, so both the cut and the trimming are
// covered. Day 07 loses its zero.
TEST(DatesubTest, LongDate) {
  EXPECT_EQ(LongDate("12-31-1989"), "December 31, 1989");
  EXPECT_EQ(LongDate("03-07-1988"), "March 7, 1988");
  EXPECT_EQ(LongDate("09-01-2026"), "September 1, 2026");
  EXPECT_EQ(LongDate("13-01-2026"), "13-01-2026");
  EXPECT_EQ(LongDate(""), "");
}

// Covers wrapping forward, backward and by whole days, ignored seconds, a time without a colon,
// and hour and minute numbers that are too large.
TEST(DatesubTest, AddMinutes) {
  struct Case {
    std::string_view time;
    int minutes;
    std::string_view result;
  } cases[] = {
      {"23:30", 45, "00:15"}, {"23:30", 120, "01:30"}, {"14:05:33", 10, "14:15"},
      {"09:55", 5, "10:00"},  {"00:10", -30, "23:40"}, {"10:00", 2 * 1440, "10:00"},
      {"9", 30, "09:30"},     {"40000", 5, "12:00"},   {"10:99999", 5, "12:00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AddMinutes(c.time, c.minutes), c.result) << c.time << " + " << c.minutes;
  }
}

// Outside text never crashes the check, and what it accepts is a date.
TEST(DatesubTest, ArbitraryTextIsSafe) {
  // The fixed seed repeats the same texts on each run, so a failure can be reproduced.
  std::mt19937 rng(12345);
  const std::string alphabet = "0123456789/-. 9/1";
  for (int i = 0; i < 20000; ++i) {
    // Lengths run from 0 to 13, which includes empty text and texts longer than a full date.
    std::string s(rng() % 14, ' ');
    for (auto& ch : s) ch = alphabet[rng() % alphabet.size()];
    const DateCheck r = CheckDate(s, DateForm::kKey, kOld);
    // Leaves out refusals and texts returned unchanged, such as blanks, which are not key-form
    // dates.
    if (!r.bad && r.text != s) {
      ASSERT_TRUE(IsKeyFormDate(r.text)) << s << " -> " << r.text;
    }
    const DateCheck m = MenuDateCheck(s, true, false, kOld, [] {});
    // With display on, even refused numbers are formatted to eight characters; a blank text comes
    // back as it was.
    ASSERT_TRUE(m.text.size() == 8 || m.text == s) << s;
  }
}

}  // namespace
}  // namespace orv
