/*
 * Tests finding and starting programs with real files in temporary folders, where small shell
 * scripts play the programs and PATH is pointed at them. A successful StartProgram never returns,
 * so that case runs in a forked child and is judged by the exit status and by what the script
 * wrote. The failing starts run in the test process itself, which must afterwards find its
 * terminal, keys and environment as they were.
 */
#include "platform/programstart.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/files.h"
#include "platform/terminal_headless.h"
#include "tests/test_support.h"

namespace orv {
namespace {

void WriteExecutable(const std::string& path, const std::string& text) {
  // The temporary stream is closed at the end of this statement, so the text is written out before
  // the file is made executable and run.
  std::ofstream(path) << text;
  ::chmod(path.c_str(), 0755);
}

// A file that cannot be opened gives "", which then shows up as a failed comparison.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass string literals.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(ProgramStartTest, ResolvesSiblingsThenPathAndTheLetterProgram) {
  TempDir dir;
  std::filesystem::create_directory(dir.Path("own"));
  std::filesystem::create_directory(dir.Path("bin"));
  WriteExecutable(dir.Path("own/orva"), "#!/bin/sh\n");
  // The same name is on PATH too, so getting own/orva shows that the program's own folder is
  // searched first.
  WriteExecutable(dir.Path("bin/orva"), "#!/bin/sh\n");
  WriteExecutable(dir.Path("bin/orvantis"), "#!/bin/sh\n");
  // Has no execute bit, so the search must pass over it; bin holds no quillo yet, and the lookup
  // fails.
  std::ofstream(dir.Path("own/quillo")) << "not executable";
  ScopedEnv path("PATH", dir.Path("bin"));
  const DeviceSettings none = DeviceSettings::FromText("");
  const std::string own = dir.Path("own") + "/";
  std::string error;

  EXPECT_EQ(ResolveProgram("ORVA", none, own, &error),
            (ProgramCommand{dir.Path("own/orva"), {"orva"}}));
  EXPECT_EQ(ResolveProgram("ORVANTIS", none, own, &error),
            (ProgramCommand{dir.Path("bin/orvantis"), {"orvantis"}}));

  EXPECT_FALSE(ResolveProgram("QUILLO", none, own, &error));
  EXPECT_NE(error.find("QUILLO=command:"), std::string::npos) << error;
  const DeviceSettings quillo = DeviceSettings::FromText("QUILLO=command:wp -letter\n");
  EXPECT_EQ(ResolveProgram("quillo", quillo, own, &error),
            (ProgramCommand{"/bin/sh", {"sh", "-c", "wp -letter"}}));

  // The letter program of a device file others may change is not run, nor
  // any quillo in its place.
  WriteExecutable(dir.Path("bin/quillo"), "#!/bin/sh\n");
  const std::string file = dir.Path("ORVADEV.DAT");
  ASSERT_TRUE(WriteTextLines(file, {"QUILLO=command:wp -letter"}));
  // 0620 lets the group write to the file, which is enough for a refusal. With 0600 below, the
  // same text is accepted.
  ASSERT_EQ(::chmod(file.c_str(), 0620), 0);
  EXPECT_FALSE(ResolveProgram("QUILLO", DeviceSettings::LoadFile(file), own, &error));
  EXPECT_EQ(error,
            "Commands of " + file + " not run: others may change it (chmod go-w " + file + ")");
  ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
  EXPECT_EQ(ResolveProgram("QUILLO", DeviceSettings::LoadFile(file), own, &error),
            (ProgramCommand{"/bin/sh", {"sh", "-c", "wp -letter"}}));

  EXPECT_FALSE(ResolveProgram("../orva", none, own, &error));
  EXPECT_FALSE(ResolveProgram("NOSUCH", none, own, &error));
  // The message names the file in lower case, as it was looked for.
  EXPECT_NE(error.find("nosuch"), std::string::npos) << error;
}

TEST(ProgramStartTest, NextProgramGetsTheRemainingKeysAndTheClock) {
  TempDir dir;
  const std::string out = dir.Path("out.txt");
  // The script copies the keys it was handed, adds the clock and its current directory, and
  // removes the key file only if both variables name the same one. Its status 7 differs from the 2
  // and 3 with which the forked child itself would end.
  WriteExecutable(dir.Path("orvtestnext"),
                  "#!/bin/sh\n"
                  "cat \"$ORVA_KEYS\" > '" +
                      out +
                      "'\n"
                      "echo \"|$ORVA_CLOCK|$PWD\" >> '" +
                      out +
                      "'\n"
                      "[ \"$ORVA_KEYS_HANDOFF\" = \"$ORVA_KEYS\" ] && rm \"$ORVA_KEYS\"\n"
                      "exit 7\n");
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::setenv("PATH", (dir.path() + ":/usr/bin:/bin").c_str(), 1);
    ::setenv("TMPDIR", dir.path().c_str(), 1);
    // _exit ends the child without running the exit handlers and buffers it copied from the test
    // process.
    if (::chdir(dir.path().c_str()) != 0) ::_exit(2);
    auto clock = MakeFixedClock(DateTime{2026, 5, 4, 10, 0, 0});
    HeadlessTerminal terminal(ParseKeyScript("a<wait 75>b<Enter>c", "t"), *clock);
    terminal.ReadKey();
    terminal.ReadKey();  // "b", after 75 seconds
    StartProgram("ORVTESTNEXT", DeviceSettings::FromText(""), terminal, *clock);
    ::_exit(3);  // not started
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);  // the next program ran in place of the first
  // Enter and c are the keys not yet read, and 75 seconds after 10:00:00 is 10:01:15. The folder
  // is compared in canonical form because the shell may report it with symbolic links resolved.
  // The two entries counted below are the script and out.txt.
  EXPECT_EQ(ReadAll(out), "<Enter>\nc|2026-05-04 10:01:15|" +
                              std::filesystem::canonical(dir.path()).string() + "\n");
  // The hand-off file was the next program's to remove; nothing is left.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            2);
}

TEST(ProgramStartTest, FailedStartKeepsTheRunGoing) {
  TempDir dir;
  // Executable and so found, but with no valid ELF header after the magic bytes, so execv itself
  // fails. The literal is split because \x7f would otherwise take the E as another hex digit.
  WriteExecutable(dir.Path("orvtestbroken"), std::string("\x7f"
                                                         "ELF broken"));
  ScopedEnv path("PATH", dir.path());
  ScopedEnv tmp("TMPDIR", dir.path());
  // Set beforehand, so that the old value has to come back, while ORVA_CLOCK, not set before, has
  // to be gone again.
  ScopedEnv keys("ORVA_KEYS", "original.txt");
  auto clock = MakeFixedClock(DateTime{2026, 5, 4, 10, 0, 0});
  HeadlessTerminal terminal(ParseKeyScript("xy", "t"), *clock);
  // Takes x first, so that reading y after the failed start shows that no key was lost or
  // repeated.
  EXPECT_EQ(terminal.ReadKey(), Key::Char('x'));

  const std::string error =
      StartProgram("ORVTESTBROKEN", DeviceSettings::FromText(""), terminal, *clock);
  EXPECT_NE(error.find("cannot start"), std::string::npos) << error;
  EXPECT_STREQ(std::getenv("ORVA_KEYS"), "original.txt");
  EXPECT_EQ(std::getenv("ORVA_CLOCK"), nullptr);
  EXPECT_EQ(terminal.ReadKey(), Key::Char('y'));
  // Only the broken program is left in the folder: the key file is gone.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);

  // This name already fails in ResolveProgram, before the terminal is released.
  EXPECT_NE(StartProgram("NOSUCHPROGRAM", DeviceSettings::FromText(""), terminal, *clock), "");
}

}  // namespace
}  // namespace orv
