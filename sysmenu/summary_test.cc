/*
 * Checks the counting and the statistics text of the contact summary on records built in memory,
 * with no printer or client file. Call makes a history line and Client puts such lines and a count
 * into a blank record; the tests feed these to ContactTotals::Add and compare the totals, or look
 * for whole printed lines in what SummaryStatistics returns.
 */
#include "sysmenu/summary.h"

#include <gtest/gtest.h>

#include "client/clientrecord.h"
#include "exchange/demodata.h"

namespace orv {
namespace {

// Only the parts that the totals depend on can be varied; date, time, objectives and results are
// fixed.
std::string Call(int minutes, const std::string& evals, char type) {
  HistoryLineParts p;
  p.date = "12/01/26";
  p.time = "10:00";
  p.minutes = minutes;
  p.objectives = "123";
  p.evaluations = evals;
  p.results = "123";
  p.call_type = type;
  return BuildHistoryLine(p);
}

// A client whose history holds `calls` and whose count is `count`.
std::string Client(const std::string& count, const std::vector<std::string>& calls) {
  std::string rec = BlankClientRecord();
  for (size_t i = 0; i < calls.size(); ++i) {
    SetField(rec, kFirstHistoryField + static_cast<int>(i), calls[i]);
  }
  // The count is written apart from the lines, so a case can let the two disagree. It must be two
  // characters long, or the record would change its length.
  rec.replace(kHistoryCountOffset, 2, count);
  return rec;
}

TEST(SummaryTest, TotalsCountTheLatestCallOfCalledClients) {
  // The first two lines differ from the third in minutes, evaluations and type, so reading the
  // wrong line shows up as 9 minutes, three N and an incoming call.
  const std::vector<std::string> three = {Call(9, "NNN", 'I'), Call(9, "NNN", 'I'),
                                          Call(12, "YPY", 'O')};
  // Members left out of `expected` are 0. In "NX " only the N counts; a call of type Z still adds
  // its call and its minutes but no type.
  const struct {
    const char* what;
    std::string record;
    ContactTotals expected;
  } kCases[] = {
      {"count 3, line 3 Y P Y and O",
       Client("03", three),
       {.latest = {.calls = 1, .minutes = 12, .met = 2, .partly = 1, .outgoing = 1}, .calls = 3}},
      {"never called", Client("00", {}), {}},
      {"a count that is no number", Client("ab", three), {}},
      {"a count below 0", Client("-1", three), {}},
      {"a visit, codes outside Y P N",
       Client("01", {Call(5, "NX ", 'L')}),
       {.latest = {.calls = 1, .minutes = 5, .not_met = 1, .visits = 1}, .calls = 1}},
      {"a call type outside I O L",
       Client("01", {Call(5, "   ", 'Z')}),
       {.latest = {.calls = 1, .minutes = 5}, .calls = 1}},
  };
  for (const auto& c : kCases) {
    ContactTotals t;
    t.Add(c.record);
    const ContactTotals& e = c.expected;
    EXPECT_EQ(t.latest.calls, e.latest.calls) << c.what;
    EXPECT_EQ(t.calls, e.calls) << c.what;
    EXPECT_EQ(t.latest.minutes, e.latest.minutes) << c.what;
    EXPECT_EQ(t.latest.met, e.latest.met) << c.what;
    EXPECT_EQ(t.latest.partly, e.latest.partly) << c.what;
    EXPECT_EQ(t.latest.not_met, e.latest.not_met) << c.what;
    EXPECT_EQ(t.latest.incoming, e.latest.incoming) << c.what;
    EXPECT_EQ(t.latest.outgoing, e.latest.outgoing) << c.what;
    EXPECT_EQ(t.latest.visits, e.latest.visits) << c.what;
  }
}

TEST(SummaryTest, LongCallsAddUpPastSixteenBits) {
  ContactTotals t;
  const std::string client = Client("01", {Call(999, "Y  ", 'O')});
  // The same record added 1000 times stands for 1000 clients: 1000 times 999 minutes is 999000,
  // far above 65535.
  for (int i = 0; i < 1000; ++i) t.Add(client);
  EXPECT_EQ(t.latest.minutes, 999000);
  const auto lines = SummaryStatistics({}, 3, t, 1000);
  const auto has = [&lines](const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
  };
  EXPECT_TRUE(has("Total number of calls:          1000"));
  // A number too wide for its mask is printed in full behind a "%": 999000 does not fit four
  // places, nor does the average 999.00 fit two before the point.
  EXPECT_TRUE(has("Total length of calls:          %999000 minutes"));
  EXPECT_TRUE(has("Average length of calls:          %999.00 minutes"));
}

TEST(SummaryTest, StatisticsOfAnEmptyFileAreZeroes) {
  const auto lines = SummaryStatistics({}, 1, ContactTotals{}, 0);
  for (const std::string& l : lines) {
    EXPECT_EQ(l.find("nan"), std::string::npos) << l;
    // The line "General information about all clients in your file" contains "inf" itself, so it
    // is let through.
    EXPECT_TRUE(l.find("inf") == std::string::npos || l.find("information") != std::string::npos)
        << l;
  }
  const auto has = [&lines](const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
  };
  // Whole lines are compared, so the blanks that pad each number to its mask are checked too.
  EXPECT_TRUE(has("Average length of calls:           0.00 minutes"));
  EXPECT_TRUE(has("Objectives totally met:            0           % totally met:         0 %"));
  EXPECT_TRUE(has("Percentage of clients called at least once:            0 %"));
  EXPECT_TRUE(has("Percentage of clients never called:                    0 %"));
}

}  // namespace
}  // namespace orv
