// orvautil archive-import: the call archive filled once from the clients'
// histories of a client file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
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

// The charts read back by programs other than the one that drew them:
// the PNG by Pillow (the size asked for, more than one colour, the bars'
// colour), the SVG by an XML parser (its size and one bar per group), the
// PDF's text by pdftotext (the title and the values).
TEST_F(OrvautilArchiveTest, ChartsReadBackByOtherPrograms) {
  if (std::system("/usr/bin/python3 -c 'import PIL' 2>/dev/null") != 0 ||
      std::system("pdftotext -v >/dev/null 2>&1") != 0) {
    FAIL() << "python3-pil and poppler-utils are needed (scripts/packages.txt, [tests])";
  }
  ASSERT_EQ(Util("demo CLIENTS.BTR 60").status, 0);
  ASSERT_EQ(Util("archive-import CLIENTS.BTR").status, 0);
  const std::string range = "stats 2020-01-01 2030-12-31 --by hour ";
  ASSERT_EQ(Util(range + "--csv hours.csv").status, 0) << Err();
  std::istringstream csv(FileContents(dir_.Path("hours.csv")));
  std::vector<std::string> values;  // the calls of each hour, as the chart writes them
  std::string line;
  std::getline(csv, line);
  while (std::getline(csv, line)) {
    if (line.rfind("total,", 0) == 0) continue;
    const size_t comma = line.find(',');
    values.push_back(line.substr(comma + 1, line.find(',', comma + 1) - comma - 1));
  }
  ASSERT_FALSE(values.empty());
  const auto read = [this](const char* kind, const char* file) {
    const std::string cmd = "/usr/bin/python3 '" + std::string(ORV_SOURCE_DIR) +
                            "/tests/chart_read.py' " + kind + " '" + dir_.Path(file) + "'";
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
    return out;
  };
  const struct {
    const char* size;  // "" for the default
    const char* png;
    const char* svg;
  } kSizes[] = {
      {"", "png 800x450 many-colours bars\n", "svg 800x450 "},
      {"--size 640x360 ", "png 640x360 many-colours bars\n", "svg 640x360 "},
      {"--size 1200X900 ", "png 1200x900 many-colours bars\n", "svg 1200x900 "},
  };
  for (const auto& c : kSizes) {
    SCOPED_TRACE(c.size);
    ASSERT_EQ(Util(range + c.size + "--png c.png").status, 0) << Err();
    EXPECT_EQ(read("png", "c.png"), c.png);
    ASSERT_EQ(Util(range + c.size + "--svg c.svg").status, 0) << Err();
    EXPECT_EQ(read("svg", "c.svg"), std::string(c.svg) + std::to_string(values.size()) + " bars\n");
  }
  ASSERT_EQ(Util(range + "--pdf c.pdf").status, 0) << Err();
  ASSERT_EQ(
      std::system(("pdftotext '" + dir_.Path("c.pdf") + "' '" + dir_.Path("c.txt") + "'").c_str()),
      0);
  const std::string text = FileContents(dir_.Path("c.txt"));
  EXPECT_NE(text.find("Calls by hour, 2020-01-01 to 2030-12-31"), std::string::npos) << text;
  for (const std::string& v : values) EXPECT_NE(text.find(v), std::string::npos) << v << text;
  // A size that cannot be drawn is a usage error, and no file is written.
  for (const char* bad : {"--size 100x100", "--size 800", "--size 800x450x2", "--size 5000x450"}) {
    EXPECT_EQ(Util(range + bad + " --png bad.png").status, 2) << bad;
  }
  EXPECT_FALSE(std::filesystem::exists(dir_.Path("bad.png")));
}

}  // namespace
}  // namespace orv
