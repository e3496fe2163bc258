// orvautil switch in a data directory: the switches of ORVASET.DAT listed
// with their meanings, one shown, one set; values that do not fit are
// refused and leave the file as it was; two stations setting switches at
// once keep both.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "client/config.h"
#include "platform/files.h"
#include "tests/orvautil_fixture.h"

namespace orv {
namespace {

// Runs orvautil switch in a data directory and reads ORVASET.DAT back, through SecondarySwitches
// for single values and as lines or raw bytes to see that nothing else moved. The tests cover
// listing and setting, values that are refused, and four processes writing to the one file at the
// same time. Err() holds the text of the latest run, so it has to be read before the next Util
// call.
class OrvautilSwitchTest : public OrvautilRunTest {
 protected:
  // The data directory is the scratch folder itself, which is where Util runs its commands.
  void SetUp() override { ASSERT_EQ(Util("setup .").status, 0) << Err(); }
  SecondarySwitches Switches() {
    // The file is loaded anew on each call, so a test sees what the last command stored; a failed
    // load gives default switches.
    return SecondarySwitches::Load(dir_.Path("ORVASET.DAT")).value_or(SecondarySwitches{});
  }
};

TEST_F(OrvautilSwitchTest, ListsShowsAndSetsASwitch) {
  // Number 7 has no meaning in the programs, and the listing must still show a line for it.
  ASSERT_TRUE(AppendLineLocked(dir_.Path("ORVASET.DAT"), "7-X"));
  const Outcome list = Util("switch");
  ASSERT_EQ(list.status, 0) << Err();
  for (const SwitchDefinition& s : kSwitchDefinitions) {
    EXPECT_NE(list.out.find(std::string(s.meaning)), std::string::npos) << s.number;
  }
  const std::string signature = Switches().Get(kSwitchDefaultSignature);
  // The value is padded to 30 characters plus its two quotes. The limit of 28 characters for
  // switch 32 keeps the subtraction from going below zero.
  EXPECT_NE(list.out.find("32  \"" + signature + "\"" + std::string(30 - signature.size(), ' ') +
                          "default signature (field 47)"),
            std::string::npos)
      << list.out;
  EXPECT_NE(list.out.find(" 7  \"X\"                             (not used by the programs)\n"),
            std::string::npos)
      << list.out;
  std::istringstream lines(list.out);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;

  const Outcome one = Util("switch 32");
  ASSERT_EQ(one.status, 0) << Err();
  EXPECT_NE(one.out.find("at most 28 characters"), std::string::npos) << one.out;

  const std::vector<std::string> before = ReadTextLines(dir_.Path("ORVASET.DAT")).value();
  // The single quotes keep the shell from ending the command at the semicolon.
  const Outcome set = Util("switch 32 'Jürgen Roe;Sales Manager'");
  ASSERT_EQ(set.status, 0) << Err();
  EXPECT_NE(set.out.find("\"Jürgen Roe;Sales Manager\""), std::string::npos) << set.out;
  // The argument arrives as UTF-8, where the umlaut takes two bytes, and is stored as the single
  // byte 81 hex.
  EXPECT_EQ(Switches().Get(32), "J\x81rgen Roe;Sales Manager") << "stored in code page 437";
  EXPECT_NE(Util("switch 32").out.find("\"Jürgen Roe;Sales Manager\""), std::string::npos);
  // Only the line of switch 32 changed.
  const std::vector<std::string> after = ReadTextLines(dir_.Path("ORVASET.DAT")).value();
  // Equal line counts show that the line was replaced and not appended, and keep the index into
  // `before` in range.
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) {
    if (SecondarySwitches::NumberOfLine(after[i]) != 32) EXPECT_EQ(after[i], before[i]);
  }
  // A letter switch is stored in capitals; "" empties a switch.
  ASSERT_EQ(Util("switch 14 n").status, 0) << Err();
  EXPECT_EQ(Switches().Get(14), "N");
  // The quoted empty argument still counts as a value; without it the command would show switch 13
  // instead of setting it.
  ASSERT_EQ(Util("switch 13 ''").status, 0) << Err();
  EXPECT_EQ(Switches().Get(13), "");
}

TEST_F(OrvautilSwitchTest, ValuesThatDoNotFitAreRefusedAndChangeNothing) {
  const std::string file = File("ORVASET.DAT");
  // The first value has 12 + 1 + 22 = 35 characters, seven over the limit. In the last case the
  // comma is the value, so `extra` is one argument too many.
  const struct {
    const char* args;
    const char* message;
  } kCases[] = {
      {"switch 32 'Dana Sellers;Regional Sales Manager'",
       "switch 32 takes at most 28 characters, not 35"},
      {"switch 2 many", "switch 2 takes a number of empty lines from 0 to 60"},
      {"switch 13 2/13/99", "switch 13 takes field numbers from 1 to 95"},
      {"switch 36 TT", "switch 36 takes at most 1 character, not 2"},
      {"switch 7 Y", "no switch 7 is used by the programs"},
      {"switch x", "no switch x is used by the programs"},
      {"switch 22 'Dear €'", "only the characters of code page 437"},
      {"switch 1 , extra", "switch: unexpected argument extra"},
  };
  for (const auto& c : kCases) {
    const Outcome r = Util(c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_NE(Err().find(c.message), std::string::npos) << c.args << ": " << Err();
    EXPECT_EQ(File("ORVASET.DAT"), file) << c.args;
  }
  // ORVASET.DAT is still there, but without ORVAFILE.DAT the folder does not count as a data
  // directory: status 1, not a usage error.
  ASSERT_TRUE(RemoveFile(dir_.Path("ORVAFILE.DAT")));
  EXPECT_EQ(Util("switch").status, 1);
  EXPECT_NE(Err().find("no data directory here (ORVAFILE.DAT)"), std::string::npos) << Err();
}

// Four stations set switches at the same time, over and over: the file
// ends with the last value of each, and every line of the others stays.
TEST_F(OrvautilSwitchTest, StationsSettingSwitchesAtOnceKeepEveryOnesValue) {
  const SecondarySwitches before = Switches();
  constexpr int kRounds = 40;
  const struct {
    int number;
    // Two values taken in turn make each round change the file again.
    const char* values[2];
  } kStations[] = {{23, {"Dear", "Hello"}},
                   {30, {"Encl.", "Enclosed:"}},
                   {31, {"Copy:", "Copies to:"}},
                   {3, {"3", "1"}}};
  std::vector<pid_t> pids;
  for (const auto& station : kStations) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      bool ok = true;
      for (int round = 0; round < kRounds && ok; ++round) {
        // The stations share one ERR file through Util, so its text may be mixed; the exit status
        // alone decides.
        ok = Util("switch " + std::to_string(station.number) + " '" + station.values[round % 2] +
                  "' >/dev/null")
                 .status == 0;
      }
      ::_exit(ok ? 0 : 1);
    }
    pids.push_back(pid);
  }
  for (const pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a station's switch failed";
  }
  SecondarySwitches want = before;
  // The last round is number 39, and 39 % 2 = 1, so the second value of each station must remain.
  for (const auto& station : kStations) want.Set(station.number, station.values[(kRounds - 1) % 2]);
  const SecondarySwitches after = Switches();
  // Comparing 40 switches, not just the four that were set, shows a write that put back an old
  // copy of the file.
  for (int n = 1; n <= 40; ++n) EXPECT_EQ(after.Get(n), want.Get(n)) << "switch " << n;
  const auto names = ListFolder(dir_.path());
  ASSERT_TRUE(names);
  for (const std::string& name : *names) {
    EXPECT_EQ(name.find(".tmp"), std::string::npos) << "left behind: " << name;
  }
}

}  // namespace
}  // namespace orv
