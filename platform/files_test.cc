#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/test_support.h"

namespace orv {
namespace {

class UmaskGuard {
 public:
  explicit UmaskGuard(mode_t mask) : old_(::umask(mask)) {}
  ~UmaskGuard() { ::umask(old_); }

 private:
  mode_t old_;
};

struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st;
}

mode_t ModeOf(const std::string& path) { return StatOf(path).st_mode & 07777; }

std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    names.push_back(e.path().filename().string());
  }
  return names;
}

// Every call of this module that creates or writes a file.
struct Writer {
  const char* name;
  std::function<bool(const std::string& path)> write;
};

const std::vector<Writer>& Writers() {
  static const std::vector<Writer> writers = {
      {"WriteTextLines",
       [](const std::string& p) {
         return WriteTextLines(p, {"one", "two"});
       }},
      {"AppendLineLocked", [](const std::string& p) { return AppendLineLocked(p, "line"); }},
      {"UpdateFileLocked",
       [](const std::string& p) {
         return UpdateFileLocked(p, [](std::string old) { return old + "x"; }).has_value();
       }},
  };
  return writers;
}

TEST(FileModesTest, NewFilesFollowTheUmask) {
  for (const mode_t mask : {mode_t{002}, mode_t{022}, mode_t{077}}) {
    UmaskGuard guard(mask);
    for (const Writer& w : Writers()) {
      SCOPED_TRACE(std::string(w.name) + " umask " + std::to_string(mask));
      TempDir dir;
      const std::string path = dir.Path("NEW.DAT");
      ASSERT_TRUE(w.write(path));
      EXPECT_EQ(ModeOf(path), 0666 & ~mask);
    }
  }
}

// A file shared by a group keeps its rights and its group when a station
// writes it, whatever that station's umask.
TEST(FileModesTest, WritingAFileKeepsItsModeAndGroup) {
  UmaskGuard guard(022);
  const bool root = ::geteuid() == 0;
  for (const mode_t mode : {mode_t{0660}, mode_t{0640}, mode_t{0666}, mode_t{0600}}) {
    for (const Writer& w : Writers()) {
      SCOPED_TRACE(std::string(w.name) + " mode " + std::to_string(mode));
      TempDir dir;
      const std::string path = dir.Path("SHARED.DAT");
      ASSERT_TRUE(w.write(path));
      ASSERT_EQ(::chmod(path.c_str(), mode), 0);
      constexpr gid_t kGroup = 4242;
      if (root) {
        ASSERT_EQ(::chown(path.c_str(), static_cast<uid_t>(-1), kGroup), 0);
      }
      for (int i = 0; i < 2; ++i) ASSERT_TRUE(w.write(path));
      EXPECT_EQ(ModeOf(path), mode);
      if (root) {
        EXPECT_EQ(StatOf(path).st_gid, kGroup);
      }
      EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"SHARED.DAT"})
          << "no temporary file is left behind";
    }
  }
}

// Another user of the group writes a file it is allowed to write but whose
// group it is not in: the write succeeds and the file keeps its rights.
TEST(FileModesTest, AUserOutsideTheFilesGroupStillWritesIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs to switch users";
  UmaskGuard guard(022);
  for (const Writer& w : Writers()) {
    SCOPED_TRACE(w.name);
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    const std::string path = dir.Path("SHARED.DAT");
    ASSERT_TRUE(w.write(path));
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    ASSERT_EQ(::chown(path.c_str(), 0, 4242), 0);
    const long long size_before = FileSize(path);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const bool ok = ::setgid(65534) == 0 && ::setuid(65534) == 0 && w.write(path);
      ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ModeOf(path), 0666);
    EXPECT_GE(FileSize(path), size_before) << "the new contents are there";
    EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"SHARED.DAT"});
  }
}

}  // namespace
}  // namespace orv
