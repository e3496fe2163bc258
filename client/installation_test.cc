/*
 * Runs the copying on real temporary folders, first in one process through its keep, replace and
 * missing-folder cases, then in two processes at once on the same data folder. The copies are
 * judged by the lists or counts returned and by the files found afterwards. The last test writes
 * the account counter from a control file built in memory.
 */
#include "client/installation.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/files.h"
#include "tests/test_support.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

// A file that cannot be read gives the one line "(missing)", so a comparison fails with that text
// shown instead of using an empty optional.
std::vector<std::string> Lines(const std::string& path) {
  return ReadTextLines(path).value_or(std::vector<std::string>{"(missing)"});
}

TEST(InstallationCopyTest, CopiesWhatTheFolderLacksAndKeepsWhatItHas) {
  TempDir install, data;
  ASSERT_TRUE(WriteTextLines(install.Path("ORVACNTR.DAT"), {"installed"}));
  ASSERT_TRUE(WriteTextLines(install.Path("ORVACOMP.DAT"), {"installed company"}));
  ASSERT_TRUE(WriteTextLines(install.Path("ORVAMENU.WIN"), {"windows"}));
  ASSERT_TRUE(WriteTextLines(install.Path("ORVAFILE.DAT"), {"table"}));
  fs::create_directory(install.Path("SUB"));
  ASSERT_TRUE(WriteTextLines(data.Path("ORVACOMP.DAT"), {"our company"}));

  // One name for each path through the copy: ORVACNTR.DAT is new, ORVACOMP.DAT is there already,
  // two are excepted and SUB is no regular file.
  InstallationCopy copy =
      CopyInstallationFiles(install.path(), data.path(), {"ORVAFILE.DAT", "ORVAMENU.WIN"}, false);
  EXPECT_EQ(copy.copied, (std::vector<std::string>{"ORVACNTR.DAT"}));
  EXPECT_EQ(copy.kept, (std::vector<std::string>{"ORVACOMP.DAT"}));
  EXPECT_TRUE(copy.failed.empty());
  EXPECT_EQ(Lines(data.Path("ORVACNTR.DAT")), (std::vector<std::string>{"installed"}));
  EXPECT_EQ(Lines(data.Path("ORVACOMP.DAT")), (std::vector<std::string>{"our company"}));
  EXPECT_FALSE(FileExists(data.Path("ORVAMENU.WIN")));
  EXPECT_FALSE(FileExists(data.Path("ORVAFILE.DAT")));
  EXPECT_FALSE(fs::exists(data.Path("SUB")));
  // No temporary file is left behind.
  EXPECT_EQ(ListFolder(data.path())->size(), 2u);

  // Replacing (orvautil setup --force): everything, the data folder's own
  // file too.
  copy = CopyInstallationFiles(install.path(), data.path(), {}, true);
  // The four files written above; SUB is still left out.
  EXPECT_EQ(copy.copied.size(), 4u);
  EXPECT_EQ(Lines(data.Path("ORVACOMP.DAT")), (std::vector<std::string>{"installed company"}));

  // A folder that is not there.
  copy = CopyInstallationFiles(install.Path("NONE"), data.path(), {}, false);
  ASSERT_EQ(copy.failed.size(), 1u);
  EXPECT_NE(copy.failed[0].find("NONE"), std::string::npos);
}

TEST(InstallationCopyTest, TwoStationsCopyingAtOnceNeverOverwriteEachOther) {
  TempDir install, data;
  // Has to stay below 255: a child reports its count in an exit status, which holds 8 bits here,
  // and 255 means failure.
  constexpr int kFiles = 40;
  for (int i = 0; i < kFiles; ++i) {
    ASSERT_TRUE(WriteTextLines(install.Path("F" + std::to_string(i) + ".DAT"),
                               std::vector<std::string>(2000, std::string(60, 'a' + i % 26))));
  }
  // Each station copies into the same folder; what it copied it reports
  // through its exit status.
  pid_t children[2];
  for (pid_t& child : children) {
    child = ::fork();
    ASSERT_GE(child, 0);
    // The child ends through _exit, which runs no destructors, so the TempDir folders stay for its
    // sibling and the parent.
    if (child == 0) {
      const InstallationCopy copy = CopyInstallationFiles(install.path(), data.path(), {}, false);
      ::_exit(copy.failed.empty() ? static_cast<int>(copy.copied.size()) : 255);
    }
  }
  int copied = 0;
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 255);
    // A split such as 25 and 15 adds up to 40; a file both claimed would push the sum above it.
    copied += WEXITSTATUS(status);
  }
  EXPECT_EQ(copied, kFiles);  // each file made by exactly one station
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = "F" + std::to_string(i) + ".DAT";
    EXPECT_EQ(ReadFileBytes(data.Path(name)), ReadFileBytes(install.Path(name))) << name;
  }
  EXPECT_EQ(ListFolder(data.path())->size(), static_cast<size_t>(kFiles));
}

TEST(InstallationCopyTest, TheFirstAccountCounterIsTheControlFilesFirstNumber) {
  TempDir data;
  ControlFile control;
  control.SetLine(kControlAutoAccountNumbers, "2500");
  ASSERT_TRUE(WriteFirstAccountCounter(data.Path("ACCOUNT#.DAT"), control));
  EXPECT_EQ(Lines(data.Path("ACCOUNT#.DAT")), (std::vector<std::string>{" 2500 "}));
  EXPECT_FALSE(WriteFirstAccountCounter(data.Path("NONE/ACCOUNT#.DAT"), control));
}

}  // namespace
}  // namespace orv
