/*
 * Checks mask filling and guarded division against literal results. A single table drives the mask
 * test, each row pairing a mask and its values with the exact string expected, so the padding
 * blanks count too; the ratio test needs no table.
 */
#include "formats/numbermask.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orv {
namespace {

TEST(NumberMaskTest, FieldsAreFilledRightAlignedAndOverflowWithPercent) {
  const struct {
    const char* mask;
    std::initializer_list<double> values;
    const char* expected;
  } kCases[] = {
      {"Calls: ####", {7}, "Calls:    7"},
      {"Calls: ####", {1234}, "Calls: 1234"},
      {"Calls: ####", {12345}, "Calls: %12345"},
      {"Calls: ####", {40000}, "Calls: %40000"},  // past 16 bits, exact
      {"Calls: ####", {9007199254740992.0}, "Calls: %9007199254740992"},
      {"Avg: ##.## min", {2.5}, "Avg:  2.50 min"},
      {"Avg: ##.## min", {12.345678}, "Avg: 12.35 min"},
      {"Avg: ##.## min", {123.456}, "Avg: %123.46 min"},
      {"Avg: ##.## min", {0}, "Avg:  0.00 min"},
      {"## %", {100}, "%100 %"},
      {"## %", {99.5}, "%100 %"},  // rounded first, then too wide
      {"## %", {33.4}, "33 %"},
      {"## %", {0.5}, " 1 %"},  // halves away from zero
      {"## %", {-0.2}, " 0 %"},
      {"Met: ###    % met: ## %", {12, 40}, "Met:  12    % met: 40 %"},
      {"Met: ###    % met: ## %", {12}, "Met:  12    % met: ## %"},  // no value left
      {"no fields. here", {5}, "no fields. here"},
      {"#.", {3}, "3."},  // a point without digits after it is text
  };
  // `expected` is compared with a std::string, so the text counts, not the pointer. Streaming the
  // mask makes a failing row name itself.
  for (const auto& c : kCases) EXPECT_EQ(FormatMask(c.mask, c.values), c.expected) << c.mask;
}

TEST(NumberMaskTest, ARatioOverNothingIsZero) {
  EXPECT_EQ(Ratio(5, 0), 0);
  EXPECT_EQ(Ratio(0, 0), 0);
  // A quarter is exact in binary, so plain equality is enough here.
  EXPECT_EQ(Ratio(1, 4), 0.25);
  EXPECT_FALSE(std::isnan(Ratio(0, 0)));
}

}  // namespace
}  // namespace orv
