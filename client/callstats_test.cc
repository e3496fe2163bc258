// Call statistics: what each call counts as, the groups, the filters, the
// ISO weeks, the dates typed, the CSV; reading a range of days from the
// archive on both stores.
#include "client/callstats.h"

#include <gtest/gtest.h>

#include "client/clientrecord.h"
#include "store/recordfile.h"
#include "tests/test_support.h"
#include "tests/teststore.h"

namespace orv {
namespace {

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

StatsFilter Range(const std::string& from = "20261221", const std::string& to = "20261222") {
  StatsFilter f;
  f.from = from;
  f.to = to;
  return f;
}

std::string Counts(const StatsCounts& c) {
  return std::to_string(c.calls) + " " + std::to_string(c.contacts) + " " +
         std::to_string(c.meetings) + " " + std::to_string(c.sales) + " " +
         std::to_string(c.minutes);
}

TEST(CallStatsTest, WhatEachCallCountsAs) {
  const CallStatistics s = ComputeStats(kCalls, Range(), StatsBy::kNone);
  EXPECT_EQ(Counts(s.total), "4 3 1 1 76");
  EXPECT_TRUE(s.rows.empty());
}

TEST(CallStatsTest, GroupsAndFilters) {
  struct Case {
    StatsBy by;
    StatsFilter filter;
    std::vector<std::string> rows;  // label: calls contacts meetings sales minutes
  };
  StatsFilter ds = Range(), listed = Range(), result1 = Range();
  ds.initials = "DS";
  listed.list = "TODAY";
  result1.result = '1';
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
  const std::pair<const char*, const char*> weeks[] = {
      {"20261228", "2026-W53"}, {"20270103", "2026-W53"}, {"20270104", "2027-W01"},
      {"20210104", "2021-W01"}, {"20201231", "2020-W53"}, {"20190101", "2019-W01"},
  };
  for (const auto& [date, week] : weeks) EXPECT_EQ(IsoWeek(date), week) << date;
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
  EXPECT_EQ(StatsCsv(s),
            "salesperson,calls,contacts,meetings,sales,contact_rate,meeting_rate,sale_rate,"
            "average_minutes\n"
            "DS,2,1,0,0,0.5000,0.0000,0.0000,3.0\n"
            "MK,2,2,1,1,1.0000,0.5000,0.5000,35.0\n"
            "total,4,3,1,1,0.7500,0.2500,0.2500,19.0\n");
  const std::string table = StatsTable(s);
  EXPECT_NE(table.find("Calls from 2026-12-21 to 2026-12-22\n"), std::string::npos) << table;
  EXPECT_NE(table.find("Funnel: 4 calls > 3 contacts (75.0%) > 1 meetings (25.0%) > 1 sales "
                       "(25.0%)\n"),
            std::string::npos)
      << table;
  // Nothing in the range: no rates to divide.
  const CallStatistics none = ComputeStats(kCalls, Range("20250101", "20250102"), StatsBy::kDay);
  EXPECT_EQ(StatsCsv(none),
            "day,calls,contacts,meetings,sales,contact_rate,meeting_rate,sale_rate,"
            "average_minutes\ntotal,0,0,0,0,,,,\n");
}

class CallStatsStoreTest : public StoreTest {
 protected:
  TempDir dir_;
};

TEST_P(CallStatsStoreTest, ReadsTheDaysOfTheRangeAlongTheDateKey) {
  RecordManager rm(options());
  const std::string path = dir_.Path("CLIENTS.ARC");
  for (const ArchivedCall& c : kCalls) ASSERT_EQ(AppendCallArchive(rm, path, c), rm::kOk);
  struct Case {
    std::string from, to;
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
    RecordFile file(rm);
    ASSERT_EQ(file.Open(clients).code(), rm::kOk);
    const struct {
      const char *account, *state, *zip;
    } kClients[] = {{"C1", "il", "60601"}, {"C2", "NY", "10001"}, {"C3", "IL", "62704"}};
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
    ArchivedCall c = Call("20261221", "09:0" + std::to_string(i), "DS", "Y  ", "1  ", 'O', 2);
    c.account = kAccounts[i];
    ASSERT_EQ(AppendCallArchive(rm, archive, c), rm::kOk);
  }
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
  EXPECT_EQ(ArchiveStatistics(rm, dir_.Path("NONE.ARC"), clients, f, StatsBy::kNone, &s),
            rm::kFileNotFound);
}

INSTANTIATE_TEST_SUITE_P(Stores, CallStatsStoreTest, ::testing::Values(kSqlite, kPostgres),
                         StoreName);

}  // namespace
}  // namespace orv
