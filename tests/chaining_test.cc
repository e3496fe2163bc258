// The two built programs handing control to each other in one headless key
// script: orva starts orvantis with "P", the contact manager's exit menu
// starts orva again with "1", and the keys not yet read go on from one
// program to the next.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "formats/text.h"
#include "platform/files.h"
#include "tests/headless_program.h"
#include "tests/snapshots.h"
#include "tests/test_support.h"

namespace orv {
namespace {

class ChainingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Run("'" + Bin("orvautil") + "' setup '" + dir_.path() + "' --demo 5 >/dev/null"), 0);
  }
  static std::string Bin(const std::string& name) { return BuiltProgram(name); }
  static int Run(const std::string& command) { return RunShell(command); }
  // Runs orva in the data directory with `keys`; returns its exit status.
  // The screens of every program of the run are then found by name with
  // snap() and final_screen().
  int Orva(const std::string& keys) {
    Run("mkdir -p '" + dir_.Path("TMP") + "'");
    ProgramRun run = RunBuiltProgram("orva", dir_.path(), keys, "TMPDIR=TMP");
    EXPECT_FALSE(run.snaps.empty());
    shots_ = std::move(run.shots);
    return run.status;
  }
  const std::string& snap(std::string_view name) const { return shots_.Named(name); }
  const std::string& final_screen() const { return shots_.Final(); }
  static bool Has(const std::string& snap, const std::string& text) {
    return snap.find(text) != std::string::npos;
  }
  TempDir dir_;
  testing::Snapshots shots_;
};

TEST_F(ChainingTest, OrvaToOrvantisAndBackInOneScript) {
  // orva: its menu, P; orvantis: its menu, column 5 (Left three times
  // from column 3), E, Y, the exit menu's 1; orva again: its menu, section
  // 7, E.
  ASSERT_EQ(Orva("<snap orva><Enter><snap orvantis><Left><Left><Left>e<snap exit question>y"
                 "<snap exit menu>1<snap orva again><Left><Left><Left>e"),
            0);
  EXPECT_EQ(shots_.count(), 6u) << "no program showed a final screen before it handed on";
  EXPECT_TRUE(Has(snap("orva"), "ORVANTIS(tm) System Menu"));
  EXPECT_TRUE(Has(snap("orva"), "Proceed to ORVANTIS"));
  EXPECT_TRUE(Has(snap("orvantis"), "ORVANTIS  Sales Contact and Telemarketing Manager"));
  EXPECT_TRUE(Has(snap("orvantis"), "Add a new client to the client file"));
  EXPECT_TRUE(Has(snap("exit question"), "Are you sure (Y/N)?"));
  EXPECT_TRUE(Has(snap("exit menu"), "Exit to: [1]=System Menu  [2]=Quillo  [3]=DOS"));
  EXPECT_TRUE(Has(snap("orva again"), "ORVANTIS(tm) System Menu"));
  EXPECT_TRUE(Has(snap("orva again"), "Proceed to ORVANTIS"));  // a fresh start: section 3 again
  EXPECT_FALSE(Has(snap("orva again"), "Exit to:"));
  EXPECT_EQ(final_screen().rfind("The Orvantis(tm) System has been terminated", 0), 0u);
  // Each program removed the key file handed to it.
  const auto left = ListFolder(dir_.Path("TMP"));
  ASSERT_TRUE(left);
  EXPECT_TRUE(left->empty()) << left->front();
}

TEST_F(ChainingTest, SectionFiveLStartsTheLetterProgramOfTheDeviceSettings) {
  ASSERT_TRUE(WriteTextLines(dir_.Path("DEVICES"), {"QUILLO=command:pwd > QUILLO.RAN"}));
  // Its commands run only while no one else may change it, whatever the umask.
  ASSERT_EQ(::chmod(dir_.Path("DEVICES").c_str(), 0644), 0);
  ASSERT_TRUE(WriteTextLines(dir_.Path("KEYS"), {"<Right><Right>l"}));
  EXPECT_EQ(Run("cd '" + dir_.path() + "' && ORVA_DEVICES=DEVICES ORVA_KEYS=KEYS '" + Bin("orva") +
                "' >/dev/null 2>ERR"),
            0);
  // The letter program ran in the same folder in place of orva.
  const auto ran = ReadTextLines(dir_.Path("QUILLO.RAN"));
  ASSERT_TRUE(ran);
  EXPECT_EQ(ran->front(), std::filesystem::canonical(dir_.path()).string());
}

// The exit menu's letter program when the station has none: the reason,
// which says what to set, is broken at words over the rows, never cut.
TEST_F(ChainingTest, AMissingLetterProgramIsExplainedInWholeWords) {
  // Column 5 from column 3, E, Y, the exit menu's 2.
  ASSERT_TRUE(WriteTextLines(dir_.Path("KEYS"), {"<Left><Left><Left>ey2"}));
  const int status =
      Run("cd '" + dir_.path() + "' && PATH=/usr/bin:/bin ORVA_KEYS=KEYS ORVA_SCREEN=SCREENS '" +
          Bin("orvantis") + "' 2>ERR");
  EXPECT_EQ(status, 1);
  const auto lines = ReadTextLines(dir_.Path("SCREENS"));
  ASSERT_TRUE(lines && lines->size() >= 2);
  EXPECT_EQ(TrimRight((*lines)[0]),
            "Letter program (QUILLO) could not be started: cannot find the program quillo");
  EXPECT_EQ(TrimRight((*lines)[1]), "(set QUILLO=command:... in the device settings)");
}

TEST_F(ChainingTest, TheFirstStartInAnEmptyFolderReachesTheContactManager) {
  // The installation is the data directory; the new station an empty
  // folder inside it.
  ASSERT_EQ(Run("mkdir '" + dir_.Path("NEW") + "'"), 0);
  ASSERT_TRUE(WriteTextLines(
      dir_.Path("NEW/KEYS"),
      {"e../<Enter><snap files copied><Enter><Esc>y<snap menu><Enter><snap contact manager>"}));
  const int status = Run("cd '" + dir_.Path("NEW") +
                         "' && ORVA_KEYS=KEYS ORVA_SCREEN=SCREENS "
                         "ORVA_CLOCK='2026-12-22 10:00:00' '" +
                         Bin("orva") + "' 2>ERR");
  EXPECT_EQ(status, 0);
  const auto screens = ReadTextLines(dir_.Path("NEW/SCREENS"));
  ASSERT_TRUE(screens);
  std::string all;
  for (const std::string& line : *screens) all += line + "\n";
  EXPECT_TRUE(Has(all, "Starting files copied from ../ into this folder:"));
  EXPECT_TRUE(Has(all, "Proceed to ORVANTIS"));
  // The contact manager started on the new folder's files.
  EXPECT_TRUE(Has(all, "ORVANTIS  Sales Contact and Telemarketing Manager")) << all;
  EXPECT_TRUE(FileExists(dir_.Path("NEW/ORVAFILE.DAT")));
  EXPECT_TRUE(FileExists(dir_.Path("NEW/CLIENTS.BTR")));
}

TEST_F(ChainingTest, ALetterAskedForInACallIsPrintedAndClearedByOrva) {
  // orva: P. orvantis: a single call to Garcia;Priya whose follow-up L
  // leaves form letter 01 with flag L on the letter page; the exit menu
  // back to orva. orva: section 2 F, print all, then clear; section 7 E.
  const std::string keys =
      "<Enter>"
      "<Left><Left>SCgarcia<Enter> <Esc>S"
      "FL01<Enter><Enter><Enter><Enter>L<Enter>1<Enter><Esc>EO"
      "<snap after the call><Left>ey1"
      "<Left>F<snap letter options>1<Enter><Enter><snap printed>4Y<snap cleared> "
      "<Left><Left>e";
  ASSERT_EQ(Orva(keys), 0);
  EXPECT_TRUE(Has(snap("after the call"), "ORVANTIS  Sales Contact and Telemarketing Manager"))
      << snap("after the call");
  EXPECT_TRUE(Has(snap("letter options"), "Form Letter Options       1 letters found"))
      << snap("letter options");
  EXPECT_TRUE(Has(snap("printed"), "Form Letter Options       1 letters found")) << snap("printed");
  EXPECT_TRUE(Has(snap("cleared"), "No letters found---")) << snap("cleared");
  // The letter went to the printer of orva's station, then was cleared.
  const auto jobs = ListFolder(dir_.Path("PRINT"));
  ASSERT_TRUE(jobs && jobs->size() == 1u);
  const auto printed = ReadTextLines(dir_.Path("PRINT/" + jobs->front()));
  ASSERT_TRUE(printed);
  std::string all;
  for (const std::string& line : *printed) all += line + "\n";
  EXPECT_TRUE(Has(all, "Priya Garcia")) << all;
  EXPECT_TRUE(Has(all, "Thank you for taking a few minutes to speak with me."));
  EXPECT_TRUE(Has(all, "December 22, 2026"));
  EXPECT_FALSE(FileExists(dir_.Path("FL00001")));
  EXPECT_EQ(ReadTextLines(dir_.Path("FORML.DAT")).value_or(std::vector<std::string>{""})[0],
            "00000");
}

}  // namespace
}  // namespace orv
