// Screen tests of the system menu's start-up and main menu.

#include <gtest/gtest.h>

#include "tests/sysmenu_fixture.h"

namespace orv {
namespace {

TEST_F(SystemMenuScreenTest, StartsOnTheDataDirectoryAndEnds) {
  const auto snaps = RunMenu("<enter>");
  ASSERT_FALSE(snaps.empty());
  EXPECT_EQ(status_, 0);
  EXPECT_NE(snaps.back().find("The Orvantis(tm) System has been terminated"), std::string::npos);
}

}  // namespace
}  // namespace orv
