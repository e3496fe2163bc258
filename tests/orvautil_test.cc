// The maintenance command as an administrator runs it: real processes on
// files in a scratch folder.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "common/test_support.h"
#include "platform/files.h"

namespace orv {
namespace {

struct Outcome {
  int status;
  std::string out;
};

class OrvautilTest : public ::testing::Test {
 protected:
  // Runs orvautil in the scratch folder; standard error goes to ERR.
  Outcome Util(const std::string& args) {
    const std::string cmd = "cd '" + dir_.path() + "' && ORVA_CLOCK='2026-12-22 10:00:00' '" +
                            std::string(ORV_BINARY_DIR) + "/apps/orvautil' " + args + " 2>ERR";
    Outcome r{0, {}};
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return {-1, {}};
    std::array<char, 65536> buf;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    const int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
  }
  std::string Err() {
    std::ifstream in(dir_.Path("ERR"));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string File(const std::string& name) {
    std::ifstream in(dir_.Path(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  TempDir dir_;
};

TEST_F(OrvautilTest, DemoStatWalkAndRoundTrip) {
  ASSERT_EQ(Util("demo CLIENTS.BTR 2000").status, 0) << Err();
  Outcome stat = Util("stat CLIENTS.BTR");
  ASSERT_EQ(stat.status, 0);
  EXPECT_NE(stat.out.find("Record length: 2482\n"), std::string::npos) << stat.out;
  EXPECT_NE(stat.out.find("Page size: 2560\n"), std::string::npos);
  EXPECT_NE(stat.out.find("Records: 2000\n"), std::string::npos);
  EXPECT_NE(stat.out.find("Key 5 (D): [position 460, length 8, flags 19"), std::string::npos);

  // Name order ignores case.
  Outcome walk = Util("walk CLIENTS.BTR C");
  ASSERT_EQ(walk.status, 0);
  std::istringstream lines(walk.out);
  std::string line, previous;
  int count = 0;
  while (std::getline(lines, line)) {
    const std::string key = UpperAscii(line.substr(0, 30));
    EXPECT_LE(previous, key) << "line " << count;
    previous = key;
    ++count;
  }
  EXPECT_EQ(count, 2000);
  // The recall key shows date, am/pm flag and time as stored.
  Outcome by_date = Util("walk CLIENTS.BTR D");
  ASSERT_EQ(by_date.status, 0);
  EXPECT_EQ(by_date.out.find('\t'), 14u);

  ASSERT_EQ(Util("export CLIENTS.BTR ALL.ASC").status, 0) << Err();
  ASSERT_EQ(Util("create COPY.BTR").status, 0);
  Outcome imported = Util("import COPY.BTR ALL.ASC");
  ASSERT_EQ(imported.status, 0) << Err();
  EXPECT_EQ(imported.out, "2000 records added\n");
  ASSERT_EQ(Util("export COPY.BTR AGAIN.ASC").status, 0);
  EXPECT_EQ(File("ALL.ASC").size(), 2000u * 2484);
  EXPECT_TRUE(File("ALL.ASC") == File("AGAIN.ASC")) << "every record byte for byte";

  // A second load lists every record as a duplicate.
  Outcome twice = Util("import COPY.BTR ALL.ASC");
  ASSERT_EQ(twice.status, 0);
  EXPECT_NE(twice.out.find("# of Duplicates: 2000"), std::string::npos) << twice.out;
  EXPECT_EQ(ReadTextLines(dir_.Path("DUPES.ASC"))->size(), 2000u);
}

TEST_F(OrvautilTest, GetAndSetOneClient) {
  ASSERT_EQ(Util("demo CLIENTS.BTR 20").status, 0);
  ASSERT_EQ(Util("set CLIENTS.BTR D000003 '1=Smith;Anna' 42=3/7/27 65='first memo line'").status, 0)
      << Err();
  Outcome get = Util("get CLIENTS.BTR D000003");
  ASSERT_EQ(get.status, 0);
  EXPECT_EQ(get.out.substr(0, 13), "1\tSmith;Anna\n");
  EXPECT_NE(get.out.find("\n42\t27/03/07\n"), std::string::npos) << "stored in key form";
  EXPECT_NE(get.out.find("\n65\tfirst memo line\n"), std::string::npos);
  EXPECT_NE(get.out.find("\n95\tD000003\n"), std::string::npos);
  std::istringstream lines(get.out);
  int n = 0;
  for (std::string l; std::getline(lines, l);) ++n;
  EXPECT_EQ(n, 95);
}

TEST_F(OrvautilTest, ErrorsSayWhatIsWrong) {
  const struct {
    const char* args;
    const char* message;
  } cases[] = {
      {"stat MISSING.BTR", "cannot open MISSING.BTR: status 12: file not found"},
      {"stat ERR", "not a client data file"},
      {"walk CLIENTS.BTR X", "unknown key letter X"},
      {"frobnicate", "unknown command frobnicate"},
      {"demo CLIENTS.BTR many", "N must be a number"},
      {"get CLIENTS.BTR NOBODY", "no client with account key NOBODY"},
      {"set CLIENTS.BTR D000001 39=Y", "field 39 is not stored"},
      {"set CLIENTS.BTR D000001 x", "bad change x"},
      {"import CLIENTS.BTR NONE.ASC", "cannot read NONE.ASC"},
  };
  ASSERT_EQ(Util("demo CLIENTS.BTR 3").status, 0);
  for (const auto& c : cases) {
    Outcome r = Util(c.args);
    EXPECT_NE(r.status, 0) << c.args;
    EXPECT_NE(Err().find(c.message), std::string::npos) << c.args << ": " << Err();
  }
  Outcome help = Util("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("walk FILE KEYLETTER"), std::string::npos);
}

}  // namespace
}  // namespace orv

#include <unistd.h>

#include "common/config.h"
#include "common/helplines.h"
#include "common/windowfile.h"

namespace orv {
namespace {

TEST_F(OrvautilTest, SetupMakesADirectoryTheProgramsStartIn) {
  ASSERT_EQ(Util("setup DATA --demo 40").status, 0) << Err();
  EXPECT_NE(Util("setup DATA").status, 0) << "an existing directory is kept";
  EXPECT_NE(Err().find("--force"), std::string::npos);
  ASSERT_EQ(Util("setup DATA --force --demo 40").status, 0) << Err();

  // The installed files load as the contact manager loads them.
  const std::string data = dir_.Path("DATA");
  char old[4096];
  ASSERT_TRUE(::getcwd(old, sizeof old));
  ASSERT_EQ(::chdir(data.c_str()), 0);
  ContactConfigLoad load = LoadContactConfig("ORVAFILE.DAT", DeviceSettings{});
  std::string error;
  auto help = HelpImage::Load("HELPLINE.DAT", &error);
  WindowBuffer buffer(ProgramKind::kContactManager);
  WindowTable table;
  const WindowLoad windows = LoadWindowFile("ORVANTIS.WIN", &buffer, &table);
  ASSERT_EQ(::chdir(old), 0);
  ASSERT_TRUE(load.config);
  EXPECT_TRUE(load.failures.empty());
  EXPECT_EQ(load.config->client_file_path, "CLIENTS.BTR");
  EXPECT_EQ(load.config->fields.Names().size(), 88u);
  for (int n = 1; n <= 95; ++n) {
    if (n == 39 || n == 40 || n == 41 || (n >= 51 && n <= 54)) continue;
    EXPECT_NE(load.config->fields.LineOfField(n), 0) << "field " << n << " has a name";
  }
  ASSERT_TRUE(help) << error;
  EXPECT_NE(TrimRight(help->ForItem(2, 3)), "") << "main menu column 2, item 3";
  EXPECT_TRUE(windows.ok()) << windows.message;
  EXPECT_EQ(Trim(ReadTextLines(data + "/ACCOUNT#.DAT")->at(0)), "1000");
  Outcome stat = Util("stat DATA/CLIENTS.BTR");
  EXPECT_NE(stat.out.find("Records: 40"), std::string::npos);
}

}  // namespace
}  // namespace orv
