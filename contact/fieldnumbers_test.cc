/*
 * Checks the two helpers of the field-number window that need no screen: building the list of
 * names, and putting a picked number into a typed answer.
 */
#include "contact/fieldnumbers.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

TEST(FieldNumbersTest, NamesComeFromTheFieldListAndTheCustomLabels) {
  const FieldsList fields = FieldsList::FromLines({"Client Name                 01",
                                                   "Custom Field 1              15",
                                                   "Custom Field 2              16",
                                                   "no number here",
                                                   "Search Value                91"});
  ControlFile control;
  control.SetLine(kControlCustomFieldLabel, "  Region ");
  // A label of blanks only must not hide the list's own name, so field 16 stays "Custom Field 2".
  control.SetLine(kControlCustomFieldLabel + 2, "   ");
  const std::vector<FieldNumberName> names = FieldNumberNames(fields, control);
  // Five lines give four names, since the one without a number is dropped. ASSERT stops the test
  // here, before the loop could index past the four expected entries.
  ASSERT_EQ(names.size(), 4u);
  const std::pair<int, std::string> expected[] = {
      {1, "Client Name"}, {15, "Region"}, {16, "Custom Field 2"}, {91, "Search Value"}};
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(names[i].field, expected[i].first) << i;
    EXPECT_EQ(names[i].name, expected[i].second) << i;
  }
}

TEST(FieldNumbersTest, TheChosenNumberReplacesTheAnswerOrWhatFollowsItsComma) {
  const struct {
    std::string_view answer;
    int chosen;
    std::string_view result;
  } kCases[] = {
      {"", 24, "24"}, {"7", 24, "24"}, {"21,", 26, "21,26"}, {"21,3", 26, "21,26"}, {",", 5, ",5"},
  };
  for (const auto& c : kCases) EXPECT_EQ(WithChosenField(c.answer, c.chosen), c.result) << c.answer;
}

}  // namespace
}  // namespace orv
