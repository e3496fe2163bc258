/*
 * Checks the tally line by line: a case builds one line, adds it to a fresh tally and compares all
 * eight counters, so a code counted in the wrong place fails as surely as one left out.
 */
#include "client/callline.h"

#include <gtest/gtest.h>

#include <string>

namespace orv {
namespace {

// A call line of `minutes` (three places), the three evaluation codes and
// the call type, blank elsewhere.
std::string Line(std::string minutes, std::string evaluations, char type) {
  std::string line(74, ' ');
  // As many characters go out as come in, so the line stays 74 long and the later places do not
  // shift.
  line.replace(call_line::kLength - 1, minutes.size(), minutes);
  line.replace(call_line::kEvaluations - 1, evaluations.size(), evaluations);
  line[call_line::kCallType - 1] = type;
  return line;
}

TEST(CallLineTallyTest, CountsLengthsEvaluationsAndCallTypes) {
  // Counters a case does not name are 0 and must stay so. The cut line ends at place 29, just
  // before the evaluations at 30, so its "YYY" and its type are gone and the length alone is left.
  const struct {
    const char* what;
    std::string line;
    CallLineTally expected;
  } kCases[] = {
      {"Y P N, incoming",
       Line("012", "YPN", 'I'),
       {.calls = 1, .minutes = 12, .met = 1, .partly = 1, .not_met = 1, .incoming = 1}},
      {"two met, outgoing",
       Line("  5", "YY ", 'O'),
       {.calls = 1, .minutes = 5, .met = 2, .outgoing = 1}},
      {"a visit, codes outside Y P N",
       Line("100", "NX?", 'L'),
       {.calls = 1, .minutes = 100, .not_met = 1, .visits = 1}},
      {"a length that is no number, a type outside I O L", Line("ab1", "   ", 'Z'), {.calls = 1}},
      {"a line cut short before the evaluations",
       Line("007", "YYY", 'I').substr(0, 29),
       {.calls = 1, .minutes = 7}},
      {"an empty line", "", {.calls = 1}},
  };
  for (const auto& c : kCases) {
    CallLineTally t;
    t.Add(c.line);
    const CallLineTally& e = c.expected;
    EXPECT_EQ(t.calls, e.calls) << c.what;
    EXPECT_EQ(t.minutes, e.minutes) << c.what;
    EXPECT_EQ(t.met, e.met) << c.what;
    EXPECT_EQ(t.partly, e.partly) << c.what;
    EXPECT_EQ(t.not_met, e.not_met) << c.what;
    EXPECT_EQ(t.incoming, e.incoming) << c.what;
    EXPECT_EQ(t.outgoing, e.outgoing) << c.what;
    EXPECT_EQ(t.visits, e.visits) << c.what;
  }
}

}  // namespace
}  // namespace orv
