// orvautil archive-import: the call archive filled once from the clients'
// histories of a client file.
#include <gtest/gtest.h>

#include <regex>

#include "tests/orvautil_fixture.h"

namespace orv {
namespace {

class OrvautilArchiveTest : public OrvautilRunTest {};

TEST_F(OrvautilArchiveTest, FillsTheArchiveOnceFromTheHistories) {
  ASSERT_EQ(Util("demo C.BTR 40").status, 0);
  const Outcome first = Util("archive-import C.BTR");
  ASSERT_EQ(first.status, 0) << FileContents(dir_.Path("ERR"));
  std::smatch m;
  ASSERT_TRUE(std::regex_match(
      first.out, m, std::regex("([0-9]+) calls of 40 clients added to C\\.ARC; 0 there already\n")))
      << first.out;
  const std::string calls = m[1];
  EXPECT_GT(std::stoi(calls), 0);
  EXPECT_TRUE(std::filesystem::exists(dir_.Path("C.ARC")));
  // Again: nothing is added twice.
  const Outcome second = Util("archive-import C.BTR");
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(second.out, "0 calls of 40 clients added to C.ARC; " + calls + " there already\n");
  // A client file that is not there.
  const Outcome missing = Util("archive-import NONE.BTR");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(FileContents(dir_.Path("ERR")).find("archive-import stopped"), std::string::npos);
}

}  // namespace
}  // namespace orv
