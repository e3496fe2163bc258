// Call statistics: what each call counts as, the groups, the filters, the
// ISO weeks, the dates typed, the CSV; reading a range of days from the
// archive on both stores.
#include "client/callstats.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <random>

#include "client/clientrecord.h"
#include "store/recordfile.h"
#include "tests/test_support.h"
#include "tests/teststore.h"

namespace orv {
namespace {

// Builds one archived call for the tests. `evaluations` and `results` are passed as three
// characters, one per position, with blanks for the unused ones. The account is made from the date
// and time, so calls at different times get different accounts; a test that needs a given client
// sets it afterwards.
ArchivedCall Call(const std::string& date, const std::string& time, const std::string& initials,
                  const std::string& evaluations, const std::string& results, char type,
                  int minutes, const std::string& list = "") {
  ArchivedCall c;
  c.date = date;
  c.time = time;
  c.account = "A" + date + time;
  c.initials = initials;
  c.evaluations = evaluations;
  c.results = results;
  c.call_type = type;
  c.minutes = minutes;
  c.list = list;
  return c;
}

// The calls stand in date order, and the tests below rely on the exact figures. The first four
// fall in the default Range(); the fifth is six days later, in the next ISO week.
const std::vector<ArchivedCall> kCalls = {
    // Not reached: no result, nothing met.
    Call("20261221", "09:10", "DS", "N  ", "   ", 'O', 1, "TODAY"),
    // Reached, a result, nothing met.
    Call("20261221", "09:40", "DS", "N  ", "2  ", 'O', 5, "TODAY"),
    // Partly met, no result: reached.
    Call("20261222", "14:05", "MK", "P  ", "   ", 'I', 10),
    // A visit with a sale, two results.
    Call("20261222", "14:30", "MK", "YN ", "13 ", 'L', 60),
    // Outside the range.
    Call("20261228", "10:00", "DS", "Y  ", "1  ", 'O', 7),
};

// The default days take in the first four calls of kCalls. Both ends count, so the same date twice
// asks for a single day.
StatsFilter Range(const std::string& from = "20261221", const std::string& to = "20261222") {
  StatsFilter f;
  f.from = from;
  f.to = to;
  return f;
}

// The five figures in one string, in the order calls, contacts, meetings, sales, minutes, so that
// one comparison checks them all and a failure prints them together.
std::string Counts(const StatsCounts& c) {
  return std::to_string(c.calls) + " " + std::to_string(c.contacts) + " " +
         std::to_string(c.meetings) + " " + std::to_string(c.sales) + " " +
         std::to_string(c.minutes);
}

TEST(CallStatsTest, WhatEachCallCountsAs) {
  const CallStatistics s = ComputeStats(kCalls, Range(), StatsBy::kNone);
  // Contacts are 3 of the 4 calls: the second through its result code, the third through its "P",
  // the fourth through both. The minutes are 1 + 5 + 10 + 60.
  EXPECT_EQ(Counts(s.total), "4 3 1 1 76");
  EXPECT_TRUE(s.rows.empty());
}

TEST(CallStatsTest, GroupsAndFilters) {
  struct Case {
    StatsBy by;
    StatsFilter filter;
    std::vector<std::string> rows;  // label: calls contacts meetings sales minutes
  };
  // Each of these starts as the plain two-day range and gets one condition more, so a wrong row
  // points at that one filter.
  StatsFilter ds = Range(), listed = Range(), result1 = Range();
  ds.initials = "DS";
  listed.list = "TODAY";
  result1.result = '1';
  // Rows are compared as a whole list, so their order and any extra or missing row count too.
  // "(none)" comes first because "(" sorts before digits and letters. By result, the rows add up
  // to 5 calls although only 4 were made, as the "13 " call stands under both 1 and 3.
  const Case cases[] = {
      {StatsBy::kHour, Range(), {"09:00: 2 1 0 0 6", "14:00: 2 2 1 1 70"}},
      {StatsBy::kDay, Range(), {"2026-12-21: 2 1 0 0 6", "2026-12-22: 2 2 1 1 70"}},
      {StatsBy::kWeek,
       Range("20261201", "20261231"),
       {"2026-W52: 4 3 1 1 76", "2026-W53: 1 1 0 1 7"}},
      {StatsBy::kSalesperson, Range(), {"DS: 2 1 0 0 6", "MK: 2 2 1 1 70"}},
      // A call with two result codes counts under each.
      {StatsBy::kResult,
       Range(),
       {"(none): 2 1 0 0 11", "1: 1 1 1 1 60", "2: 1 1 0 0 5", "3: 1 1 1 1 60"}},
      {StatsBy::kList, Range(), {"(none): 2 2 1 1 70", "TODAY: 2 1 0 0 6"}},
      {StatsBy::kSalesperson, ds, {"DS: 2 1 0 0 6"}},
      {StatsBy::kDay, listed, {"2026-12-21: 2 1 0 0 6"}},
      {StatsBy::kDay, result1, {"2026-12-22: 1 1 1 1 60"}},
  };
  for (const Case& c : cases) {
    const CallStatistics s = ComputeStats(kCalls, c.filter, c.by);
    std::vector<std::string> rows;
    for (const StatsRow& r : s.rows) rows.push_back(r.label + ": " + Counts(r.counts));
    EXPECT_EQ(rows, c.rows) << static_cast<int>(c.by);
  }
}

TEST(CallStatsTest, IsoWeeksAndTypedDates) {
  // An ISO week belongs to the year of its Thursday, so the year in the label can differ from that
  // of the day. The week of Monday 2026-12-28 has its Thursday on 12/31; Sunday 2027-01-03 is
  // therefore still in 2026-W53, and 2027-W01 starts the day after.
  const std::pair<const char*, const char*> weeks[] = {
      {"20261228", "2026-W53"}, {"20270103", "2026-W53"}, {"20270104", "2027-W01"},
      {"20210104", "2021-W01"}, {"20201231", "2020-W53"}, {"20190101", "2019-W01"},
  };
  for (const auto& [date, week] : weeks) EXPECT_EQ(IsoWeek(date), week) << date;
  // The years 26 and 85 fall on different sides of the century window. "2026-02-30" has the right
  // form but names no day, "13/01/26" shows that the month comes first, and "2026-1-2" is refused
  // for its missing zeros.
  const std::pair<const char*, const char*> dates[] = {
      {"2026-12-22", "20261222"},
      {"12/22/26", "20261222"},
      {"01/02/85", "19850102"},
      {"2026-02-30", ""},
      {"13/01/26", ""},
      {"2026-1-2", ""},
      {"", ""},
      {"yesterday", ""},
  };
  for (const auto& [typed, date] : dates) EXPECT_EQ(StatsDate(typed), date) << typed;
  StatsBy by = StatsBy::kNone;
  EXPECT_TRUE(ParseStatsBy("week", &by));
  EXPECT_EQ(by, StatsBy::kWeek);
  EXPECT_FALSE(ParseStatsBy("month", &by));
}

TEST(CallStatsTest, CsvAndTable) {
  const CallStatistics s = ComputeStats(kCalls, Range(), StatsBy::kSalesperson);
  // CSV rates are fractions with four decimals, not percentages. The total line is worked out from
  // the summed counts rather than from the rows' rates: 3 contacts of 4 calls give 0.7500, and 76
  // minutes over 4 calls give 19.0.
  EXPECT_EQ(StatsCsv(s),
            "salesperson,calls,contacts,meetings,sales,contact_rate,meeting_rate,sale_rate,"
            "average_minutes\n"
            "DS,2,1,0,0,0.5000,0.0000,0.0000,3.0\n"
            "MK,2,2,1,1,1.0000,0.5000,0.5000,35.0\n"
            "total,4,3,1,1,0.7500,0.2500,0.2500,19.0\n");
  // Only the heading and the funnel line are checked, so the table's columns may change without
  // touching this test. Each funnel percentage is of all calls, not of the stage before it: 1 sale
  // of 4 calls is 25.0%, though it is 1 sale of 1 meeting.
  const std::string table = StatsTable(s);
  EXPECT_NE(table.find("Calls from 2026-12-21 to 2026-12-22\n"), std::string::npos) << table;
  EXPECT_NE(table.find("Funnel: 4 calls > 3 contacts (75.0%) > 1 meetings (25.0%) > 1 sales "
                       "(25.0%)\n"),
            std::string::npos)
      << table;
  // Nothing in the range: no rates to divide.
  const CallStatistics none = ComputeStats(kCalls, Range("20250101", "20250102"), StatsBy::kDay);
  // With no calls the rates and the average are empty CSV fields, the day grouping has no rows,
  // and the total line is still written.
  EXPECT_EQ(StatsCsv(none),
            "day,calls,contacts,meetings,sales,contact_rate,meeting_rate,sale_rate,"
            "average_minutes\ntotal,0,0,0,0,,,,\n");
}

class CallStatsStoreTest : public StoreTest {
 protected:
  // GoogleTest builds a new fixture for every test and store, so each run has its own directory
  // object.
  TempDir dir_;
};

TEST_P(CallStatsStoreTest, ReadsTheDaysOfTheRangeAlongTheDateKey) {
  RecordManager rm(options());
  const std::string path = dir_.Path("CLIENTS.ARC");
  for (const ArchivedCall& c : kCalls) ASSERT_EQ(AppendCallArchive(rm, path, c), rm::kOk);
  struct Case {
    std::string from, to;
    // The number of kCalls expected in each range. A range without calls is a success with nothing
    // read, unlike a missing archive, which gives kFileNotFound below.
    size_t calls;
  } const cases[] = {{"20261221", "20261222", 4},
                     {"20261222", "20261222", 2},
                     {"20261223", "20261231", 1},
                     {"20270101", "20271231", 0},
                     {"20200101", "20301231", 5}};
  for (const Case& c : cases) {
    std::vector<ArchivedCall> calls;
    EXPECT_EQ(ReadArchivedCalls(rm, path, Range(c.from, c.to), &calls), rm::kOk);
    EXPECT_EQ(calls.size(), c.calls) << c.from << " " << c.to;
  }
  std::vector<ArchivedCall> calls;
  EXPECT_EQ(ReadArchivedCalls(rm, dir_.Path("NONE.ARC"), Range(), &calls), rm::kFileNotFound);
}

TEST_P(CallStatsStoreTest, RegionIsTheClientsStateOrZipPrefixLookedUpInTheClientFile) {
  RecordManager rm(options());
  const std::string clients = dir_.Path("CLIENTS.BTR");
  const std::string archive = dir_.Path("CLIENTS.ARC");
  ASSERT_EQ(CreateRecordFile(rm, clients, ClientFileSpec()).code(), rm::kOk);
  {
    // The file object lives only in this block, so it is gone before the statistics open the same
    // client file.
    RecordFile file(rm);
    ASSERT_EQ(file.Open(clients).code(), rm::kOk);
    const struct {
      const char *account, *state, *zip;
    } kClients[] = {{"C1", "il", "60601"}, {"C2", "NY", "10001"}, {"C3", "IL", "62704"}};
    // The account key is what ties a client to its calls. C1's state is stored in lower case while
    // C3's is in upper case, so the lookup has to ignore case on the stored side as well as in the
    // region asked for.
    for (const auto& c : kClients) {
      std::string rec = BlankClientRecord();
      SetField(rec, field::kName, c.account);
      SetField(rec, field::kAccountKey, c.account);
      SetField(rec, field::kAddress1 + 3, c.state);
      SetField(rec, field::kZip, c.zip);
      ASSERT_EQ(file.Insert(rec).code(), rm::kOk);
    }
  }
  // Two calls of C1, one of C2 and C3, one of a client no longer in the file.
  const char* kAccounts[] = {"C1", "C1", "C2", "C3", "GONE"};
  for (int i = 0; i < 5; ++i) {
    // The minute comes from `i`, so the five calls differ in time. The account that Call() made up
    // is then replaced by the client's.
    ArchivedCall c = Call("20261221", "09:0" + std::to_string(i), "DS", "Y  ", "1  ", 'O', 2);
    c.account = kAccounts[i];
    ASSERT_EQ(AppendCallArchive(rm, archive, c), rm::kOk);
  }
  // "IL" finds 3 calls: two of C1 and one of C3. "606" matches only C1's zip code, while "6"
  // matches those of C1 and C3. The call of GONE is counted only when no region is asked for.
  const struct {
    const char* region;
    long long calls;
  } kCases[] = {{"", 5},  {"IL", 3},   {"il", 3}, {"NY", 1}, {"606", 2},
                {"6", 3}, {"1000", 1}, {"TX", 0}, {"99", 0}};
  for (const auto& c : kCases) {
    StatsFilter f = Range();
    f.region = c.region;
    CallStatistics s;
    ASSERT_EQ(ArchiveStatistics(rm, archive, clients, f, StatsBy::kSalesperson, &s), rm::kOk);
    EXPECT_EQ(s.total.calls, c.calls) << c.region;
  }
  // Without a region the client file is never needed; with one it must be there.
  StatsFilter f = Range();
  CallStatistics s;
  EXPECT_EQ(ArchiveStatistics(rm, archive, dir_.Path("NONE.BTR"), f, StatsBy::kNone, &s), rm::kOk);
  f.region = "IL";
  EXPECT_EQ(ArchiveStatistics(rm, archive, dir_.Path("NONE.BTR"), f, StatsBy::kNone, &s),
            rm::kFileNotFound);
  // The region is still "IL" and the client file exists here, so the failure can only come from
  // the archive.
  EXPECT_EQ(ArchiveStatistics(rm, dir_.Path("NONE.ARC"), clients, f, StatsBy::kNone, &s),
            rm::kFileNotFound);
}

// A generated month of calls of three salespeople over several lists,
// with some on the days either side: the archive's statistics equal the
// counts the test kept as it made the calls, for every grouping and the
// filters, and the rates follow from them.
TEST_P(CallStatsStoreTest, AGeneratedMonthGivesTheCountsKeptForEveryGrouping) {
  using namespace std::chrono;
  RecordManager rm(options());
  const std::string path = dir_.Path("CLIENTS.ARC");
  // The fixed seed makes the same calls on every run. `pick` uses a plain remainder because the
  // standard fixes the output of mt19937 but not that of its distributions. Adding or moving a
  // `pick` changes all the data drawn after it.
  std::mt19937 random(20261101);
  const auto pick = [&random](int n) {
    return static_cast<int>(random() % static_cast<unsigned>(n));
  };
  const char* const kSalespeople[] = {"DS", "MK", "JS"};
  const char* const kLists[] = {"", "TODAY", "NORTH", "RENEWALS"};
  const char kEvaluations[] = {'Y', 'P', 'N', ' '};
  // The test's own ISO week: the week of the Thursday of the day's week.
  const auto iso_week = [](const year_month_day& d) {
    const sys_days day{d};
    const int iso_weekday = static_cast<int>(weekday{day}.iso_encoding());
    // Goes back to Monday and on to Thursday: from a Monday (1) that is 3 days ahead, from a
    // Sunday (7) 3 days back.
    const sys_days thursday = day - days{iso_weekday - 1} + days{3};
    const year_month_day t{thursday};
    // Whole weeks since January 1 of the Thursday's year, plus one. For Sunday 2026-11-01 the
    // Thursday is 10/29, 301 days after January 1, and 301 / 7 + 1 gives W44.
    const int week =
        static_cast<int>((thursday - sys_days{t.year() / January / 1}).count()) / 7 + 1;
    char text[16];
    std::snprintf(text, sizeof text, "%d-W%02d", static_cast<int>(t.year()), week);
    return std::string(text);
  };
  // The expected rows by grouping and label. The inner map keeps labels sorted, which is the order
  // the statistics promise for their rows.
  std::map<StatsBy, std::map<std::string, StatsCounts>> kept;
  StatsCounts total;
  std::map<std::string, StatsCounts> by_salesperson_on_list_today;
  for (int i = 0; i < 600; ++i) {
    // Day 0 is 10/31 and day 31 is 12/01: outside the range.
    const year_month_day day{sys_days{2026y / October / 31} + days{pick(32)}};
    ArchivedCall c;
    char date[16], time[8], hour[8], shown_day[16];
    std::snprintf(date, sizeof date, "%04d%02d%02d", static_cast<int>(day.year()),
                  static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
    // Cuts the eight digits into the day label, so "20261101" becomes "2026-11-01".
    std::snprintf(shown_day, sizeof shown_day, "%.4s-%.2s-%.2s", date, date + 4, date + 6);
    const int h = 8 + pick(11);
    std::snprintf(time, sizeof time, "%02d:%02d", h, pick(60));
    std::snprintf(hour, sizeof hour, "%02d:00", h);
    c.date = date;
    c.time = time;
    c.account = "A" + std::to_string(100000 + i);
    c.initials = kSalespeople[pick(3)];
    c.list = kLists[pick(4)];
    c.minutes = 1 + pick(30);
    c.call_type = pick(5) == 0 ? 'L' : "OI"[pick(2)];
    for (int e = 0; e < 3; ++e) c.evaluations += kEvaluations[pick(4)];
    // None, one or two different result codes.
    const int first = pick(10), second = pick(10);
    // A draw of 0 leaves its position blank, and a second code equal to the first is dropped, so
    // no code appears twice in a call. Draws of 0 and 5 give " 5 ", a code behind a blank first
    // position.
    c.results = std::string(1, first ? char('0' + first) : ' ') +
                (second && second != first ? char('0' + second) : ' ') + " ";
    ASSERT_EQ(AppendCallArchive(rm, path, c), rm::kOk);
    // The call is already in the archive at this point. Only the expected counts skip it, so the
    // statistics have to leave it out by its date.
    if (day.month() != November) continue;

    // Counted here by hand rather than with StatsCounts::Add, so that a mistake there cannot
    // appear on both sides of the comparison.
    StatsCounts one;
    one.calls = 1;
    one.contacts = c.results != "   " || c.evaluations.find_first_of("YP") != std::string::npos;
    one.meetings = c.call_type == 'L';
    // A call is one sale however many of its objectives were met totally: "YYN" adds 1.
    one.sales = c.evaluations.find('Y') != std::string::npos;
    one.minutes = c.minutes;
    const auto add = [&one](StatsCounts& to) {
      to.calls += one.calls;
      to.contacts += one.contacts;
      to.meetings += one.meetings;
      to.sales += one.sales;
      to.minutes += one.minutes;
    };
    add(total);
    add(kept[StatsBy::kHour][hour]);
    add(kept[StatsBy::kDay][shown_day]);
    add(kept[StatsBy::kWeek][iso_week(day)]);
    add(kept[StatsBy::kSalesperson][c.initials]);
    add(kept[StatsBy::kList][c.list.empty() ? "(none)" : c.list]);
    if (c.results == "   ") add(kept[StatsBy::kResult]["(none)"]);
    // A call with two codes is added to two groups, so these rows may sum to more than the total.
    for (const char r : c.results) {
      if (r != ' ') add(kept[StatsBy::kResult][std::string(1, r)]);
    }
    if (c.list == "TODAY") add(by_salesperson_on_list_today[c.initials]);
  }
  const auto rows_of = [](const std::map<std::string, StatsCounts>& groups) {
    std::vector<std::string> rows;
    for (const auto& [label, counts] : groups) rows.push_back(label + ": " + Counts(counts));
    return rows;
  };
  const auto rows_read = [](const CallStatistics& s) {
    std::vector<std::string> rows;
    for (const StatsRow& r : s.rows) rows.push_back(r.label + ": " + Counts(r.counts));
    return rows;
  };
  // Every grouping is there, the six ISO weeks November 2026 touches (its
  // first day a Sunday, its last a Monday) and some calls
  // outside the month left out.
  ASSERT_EQ(kept.size(), 6u);
  EXPECT_EQ(kept[StatsBy::kWeek].size(), 6u);
  EXPECT_LT(total.calls, 600);
  const StatsFilter november = Range("20261101", "20261130");
  for (const auto& [by, groups] : kept) {
    CallStatistics s;
    ASSERT_EQ(ArchiveStatistics(rm, path, "", november, by, &s), rm::kOk);
    EXPECT_EQ(rows_read(s), rows_of(groups)) << static_cast<int>(by);
    // The total must be the same for every grouping, by result too, where a call may stand in
    // several rows.
    EXPECT_EQ(Counts(s.total), Counts(total)) << static_cast<int>(by);
  }
  // The filters: one call list by salesperson.
  StatsFilter today = november;
  today.list = "TODAY";
  CallStatistics s;
  ASSERT_EQ(ArchiveStatistics(rm, path, "", today, StatsBy::kSalesperson, &s), rm::kOk);
  EXPECT_EQ(rows_read(s), rows_of(by_salesperson_on_list_today));
  // The rates and the average of the funnel.
  ASSERT_EQ(ArchiveStatistics(rm, path, "", november, StatsBy::kNone, &s), rm::kOk);
  char rate[16];
  // The 100.0 makes this a floating-point division; with whole numbers the decimal would be lost.
  std::snprintf(rate, sizeof rate, "%.1f%%", 100.0 * total.contacts / total.calls);
  EXPECT_EQ(StatsRate(s.total.contacts, s.total.calls), rate);
  std::snprintf(rate, sizeof rate, "%.1f%%", 100.0 * total.sales / total.calls);
  EXPECT_EQ(StatsRate(s.total.sales, s.total.calls), rate);
  std::snprintf(rate, sizeof rate, "%.1f", static_cast<double>(total.minutes) / total.calls);
  EXPECT_EQ(StatsAverage(s.total.minutes, s.total.calls), rate);
}

// Every TEST_P above runs once on each of the two stores, against the same expected figures.
INSTANTIATE_TEST_SUITE_P(Stores, CallStatsStoreTest, ::testing::Values(kSqlite, kPostgres),
                         StoreName);

}  // namespace
}  // namespace orv
