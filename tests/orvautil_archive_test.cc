// orvautil archive-import: the call archive filled once from the clients'
// histories of a client file.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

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

TEST_F(OrvautilArchiveTest, StatisticsAsTableCsvAndCharts) {
  ASSERT_EQ(Util("demo CLIENTS.BTR 60").status, 0);
  ASSERT_EQ(Util("archive-import CLIENTS.BTR").status, 0);
  const Outcome table = Util("stats 2020-01-01 12/31/30 --by salesperson");
  ASSERT_EQ(table.status, 0) << FileContents(dir_.Path("ERR"));
  EXPECT_EQ(table.out.rfind("Calls from 2020-01-01 to 2030-12-31\n", 0), 0u) << table.out;
  EXPECT_NE(table.out.find("\nFunnel: "), std::string::npos) << table.out;
  // The CSV's total is the sum of its groups.
  ASSERT_EQ(Util("stats 2020-01-01 2030-12-31 --by day --csv days.csv").status, 0);
  std::istringstream csv(FileContents(dir_.Path("days.csv")));
  std::string line;
  std::getline(csv, line);
  EXPECT_EQ(line.rfind("day,calls,contacts,", 0), 0u) << line;
  long long sum = 0, total = -1;
  while (std::getline(csv, line)) {
    const long long calls = std::stoll(line.substr(line.find(',') + 1));
    if (line.rfind("total,", 0) == 0) {
      total = calls;
    } else {
      sum += calls;
    }
  }
  EXPECT_EQ(sum, total);
  EXPECT_GT(total, 0);
  // Charts in each format.
  const std::pair<const char*, const char*> charts[] = {
      {"--svg c.svg", "<svg"}, {"--png c.png", "\x89PNG"}, {"--pdf c.pdf", "%PDF-"}};
  for (const auto& [option, magic] : charts) {
    ASSERT_EQ(Util(std::string("stats 2020-01-01 2030-12-31 --by hour ") + option).status, 0)
        << option;
    const std::string file = std::string(option).substr(std::string(option).find(' ') + 1);
    EXPECT_NE(FileContents(dir_.Path(file)).substr(0, 64).find(magic), std::string::npos) << option;
  }
  // Bad values are usage errors; a missing archive a failure.
  for (const char* bad :
       {"stats 2026-13-01 2026-12-31", "stats 2026-12-31 2026-12-01",
        "stats 2026-12-01 2026-12-31 --by month", "stats 2026-12-01 2026-12-31 --result 12"}) {
    EXPECT_EQ(Util(bad).status, 2) << bad;
  }
  EXPECT_EQ(Util("stats 2026-12-01 2026-12-31 --archive NONE.ARC").status, 1);
}

}  // namespace
}  // namespace orv
