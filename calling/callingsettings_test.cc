// CALLING.DAT: the meanings of result codes, and what a line that cannot
// be used gets.

#include "calling/callingsettings.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "tests/test_support.h"

namespace orv::calling {
namespace {

TEST(CallingSettings, ResultCodesGetTheirMeaningsAndBadLinesAreNamed) {
  TempDir dir;
  const std::string path = dir.Path("CALLING.DAT");
  // RESULT.0, RESULT.12 and RESULT.3=maybe are the three unusable lines; the mixed case of
  // Do-Not-Call and the blank before final must be accepted.
  ASSERT_TRUE(WriteTextLines(
      path, {"COUNTRY=DE", "RESULT.1=contact", "RESULT.7=Do-Not-Call", "RESULT.0=sale",
             "RESULT.12=sale", "RESULT.3=maybe", "RESULT.9= final"}));
  std::vector<std::string> problems;
  const CallingSettings s = CallingSettings::Load(path, &problems);
  EXPECT_EQ(s.default_region, "DE");
  // Code 1 must still be contact, which shows that RESULT.12 was refused whole and not read as its
  // first digit. Code 3 had only a refused meaning and code 2 no line, so both stay kNone.
  const struct {
    const char* code;
    ResultMeaning meaning;
  } kCases[] = {
      {"1", ResultMeaning::kContact},    {"7", ResultMeaning::kDoNotCall},
      {" 7", ResultMeaning::kDoNotCall}, {"9", ResultMeaning::kFinal},
      {"3", ResultMeaning::kNone},       {"2", ResultMeaning::kNone},
      {"", ResultMeaning::kNone},        {"0", ResultMeaning::kNone},
      {"x", ResultMeaning::kNone},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(s.MeaningOf(c.code), c.meaning) << "code '" << c.code << "'";
  // The whole list is compared, in file order, so a complaint about a good line fails the test
  // too.
  EXPECT_EQ(problems, (std::vector<std::string>{
                          "CALLING.DAT line 4: result code 0 is not 1 to 9",
                          "CALLING.DAT line 5: result code 12 is not 1 to 9",
                          "CALLING.DAT line 6: unknown result meaning maybe (contact, no-contact, "
                          "sale, meeting, call-back, do-not-call, bad-number, final)",
                      }));
}

}  // namespace
}  // namespace orv::calling
