// The recall date between the working copies' two forms.

#include <gtest/gtest.h>

#include "client/clientfile.h"

namespace orv {
namespace {

TEST(RecallDateTest, KeyFormToDisplayFormAndBack) {
  const struct {
    std::string_view key;
    std::string_view display;
  } dates[] = {{"26/12/24", "12/24/26"}, {"99/01/31", "01/31/99"}, {"00/02/29", "02/29/00"}};
  for (const auto& d : dates) {
    EXPECT_EQ(RecallDateForDisplay(d.key), d.display) << d.key;
    const DateCheck back = RecallDateForKey(d.display, "old");
    EXPECT_FALSE(back.bad) << d.display;
    EXPECT_EQ(back.text, d.key) << d.display;
  }
}

TEST(RecallDateTest, WhatIsNotADateStaysOrFallsBack) {
  // A stored value that is not a key-form date is shown as it stands.
  EXPECT_EQ(RecallDateForDisplay("SOON"), "SOON");
  EXPECT_EQ(RecallDateForDisplay(""), "");
  const DateCheck refused = RecallDateForKey("13/45/26", "26/12/24");
  EXPECT_TRUE(refused.bad);
  EXPECT_EQ(refused.text, "26/12/24");
  const DateCheck blank = RecallDateForKey("", "26/12/24");
  EXPECT_FALSE(blank.bad);
  EXPECT_EQ(blank.text, "");
}

}  // namespace
}  // namespace orv
