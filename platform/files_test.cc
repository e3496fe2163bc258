#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace orv {
namespace {

// The umask belongs to the whole process, so it is put back at scope exit, even when a failed
// ASSERT returns early from the test.
class UmaskGuard {
 public:
  explicit UmaskGuard(mode_t mask) : old_(::umask(mask)) {}
  ~UmaskGuard() { ::umask(old_); }

 private:
  mode_t old_;
};

// A failed stat is recorded without stopping the test, and the caller then gets an all-zero
// struct.
struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st;
}

// The mask drops the file type bits, so a regular file's 0100644 compares as 0644.
mode_t ModeOf(const std::string& path) { return StatOf(path).st_mode & 07777; }

mode_t CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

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
  // A whole-file rewrite: the new contents take the name in one rename.
  bool rewrites = false;
};

const std::vector<Writer>& Writers() {
  static const std::vector<Writer> writers = {
      {"WriteTextLines",
       [](const std::string& p) {
         return WriteTextLines(p, {"one", "two"});
       },
       true},
      {"AppendLineLocked", [](const std::string& p) { return AppendLineLocked(p, "line"); }},
      {"UpdateFileLocked",
       [](const std::string& p) {
         return UpdateFileLocked(p, [](std::string old) { return old + "x"; }).has_value();
       }},
      {"WriteFileBytes",
       [](const std::string& p) {
         const uint8_t bytes[] = {0xFD, 0, 1, 0x1A};
         return WriteFileBytes(p, bytes);
       },
       true},
      {"WriteFileRecord", [](const std::string& p) { return WriteFileRecord(p, 4, 2, "rec2"); }},
      {"UpdateTextLinesLocked",  // it changes a file that is there
       [](const std::string& p) {
         // Made first only where nothing at all stands under the name.
         return (std::filesystem::exists(std::filesystem::symlink_status(p)) ||
                 WriteTextLines(p, {})) &&
                UpdateTextLinesLocked(p, [](std::vector<std::string> lines) {
                  lines.push_back("line");
                  return lines;
                });
       }},
      {"AppendFile",
       [](const std::string& p) {
         AppendFile f;
         return f.Open(p) && f.AppendLine("line");
       }},
      {"OutputFile",
       [](const std::string& p) {
         OutputFile f;
         return f.Open(p) && f.Write("record\r\n") && f.Finish();
       }},
      {"CheckRecordFile", [](const std::string& p) { return CheckRecordFile(p, true).empty(); }},
      {"CreateEmptyFile", [](const std::string& p) { return CreateEmptyFile(p); }},
      {"CopyFileContents",
       [](const std::string& p) {
         const std::string from = p + ".from";
         const bool ok = WriteTextLines(from, {"copied"}) &&
                         CopyFileContents(from, p, /*replace=*/true) == CopyOutcome::kCopied;
         RemoveFile(from);
         return ok;
       },
       true},
  };
  return writers;
}

TEST(FileModesTest, NewFilesFollowTheUmask) {
  // The expected modes are 0664, 0644 and 0600, that is 0666 without the bits of the mask.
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
  // Under this umask a file created afresh gets 0644, which is none of the modes below, so a
  // writer that replaces the file without restoring its mode is caught.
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
      // Only root can give a file to an arbitrary group; other users run the test without the
      // group checks. The owner value -1 leaves the owner alone.
      if (root) {
        ASSERT_EQ(::chown(path.c_str(), static_cast<uid_t>(-1), kGroup), 0);
      }
      // The second write starts from whatever file the first one left, so a loss that shows only
      // on a later rewrite is caught too.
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
    // The other user must be able to create files here as well, for a writer that goes through a
    // temporary file.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    const std::string path = dir.Path("SHARED.DAT");
    ASSERT_TRUE(w.write(path));
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    // The child's ids, 65534, match neither this owner nor this group, so its right to write comes
    // from the last digit of 0666.
    ASSERT_EQ(::chown(path.c_str(), 0, 4242), 0);
    const long long size_before = FileSize(path);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child leaves through _exit, so it neither runs the parent's destructors nor goes on with
    // the remaining tests.
    if (pid == 0) {
      // The group has to change first: once the root user id is given up, setgid would be refused.
      const bool ok = ::setgid(65534) == 0 && ::setuid(65534) == 0 && w.write(path);
      ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ModeOf(path), 0666);
    // Equal sizes are accepted because WriteTextLines, for one, writes the same two lines again.
    EXPECT_GE(FileSize(path), size_before) << "the new contents are there";
    EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"SHARED.DAT"});
  }
}

// A link someone planted in a shared folder under the name of a file the
// programs write, pointing at another user's file, or at a name where a
// file would be made: no writer writes through it. A rewrite replaces the
// link itself; every other writer refuses it and says why.
TEST(FileLinksTest, NoWriterFollowsALinkPlantedInTheFolder) {
  for (const bool dangling : {false, true}) {
    for (const Writer& w : Writers()) {
      SCOPED_TRACE(std::string(w.name) + (dangling ? " dangling" : ""));
      TempDir dir;
      std::filesystem::create_directory(dir.Path("shared"));
      const std::string target = dir.Path("home.txt");
      if (!dangling) ASSERT_TRUE(WriteTextLines(target, {"the user's own file"}));
      const std::string planted = dir.Path("shared/EXPORT.ASC");
      std::filesystem::create_symlink(target, planted);
      const bool written = w.write(planted);
      if (dangling) {
        EXPECT_FALSE(std::filesystem::exists(target)) << "nothing was made through the link";
      } else {
        EXPECT_EQ(ReadTextLines(target), std::vector<std::string>{"the user's own file"});
      }
      if (w.rewrites) {
        EXPECT_TRUE(written);
        EXPECT_FALSE(std::filesystem::is_symlink(planted)) << "the link itself was replaced";
        EXPECT_EQ(ModeOf(planted), 0666 & ~CurrentUmask()) << "the target's mode is not taken";
      } else {
        EXPECT_FALSE(written);
        EXPECT_EQ(LastWriteError(), "a symbolic link");
        EXPECT_TRUE(std::filesystem::is_symlink(planted));
      }
      EXPECT_EQ(NamesIn(dir.Path("shared")), std::vector<std::string>{"EXPORT.ASC"});
    }
  }
}

// A named pipe in a file's place would hold a writer until someone reads
// it: every writer but the rewrites refuses it at once.
TEST(FileLinksTest, ANamedPipeIsNoFileToWrite) {
  for (const Writer& w : Writers()) {
    if (w.rewrites) continue;
    SCOPED_TRACE(w.name);
    TempDir dir;
    const std::string pipe = dir.Path("DUPES.ASC");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0666), 0);
    EXPECT_FALSE(w.write(pipe));
    EXPECT_EQ(LastWriteError(), "not a plain file");
  }
}

TEST(FilesTest, PlainFileNamesStayInTheirFolder) {
  for (const char* name : {"MACRO1", "my.mac", "..x", "x..", "C:X", "a b"}) {
    EXPECT_TRUE(IsPlainFileName(name)) << name;
  }
  for (const char* name : {"", ".", "..", "../x", "/abs", "a/b", "sub/", "..\\x", "a\tb"}) {
    EXPECT_FALSE(IsPlainFileName(name)) << name;
  }
}

TEST(FilesTest, WholeFilesOfBytesRoundTrip) {
  TempDir dir;
  const std::string path = dir.Path("IMAGE.BIN");
  EXPECT_FALSE(ReadFileBytes(path).has_value());
  // The pattern runs through all 256 byte values, zero and line ends included, so any text
  // handling of the contents would show.
  std::vector<uint8_t> bytes(70000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  ASSERT_TRUE(WriteFileBytes(path, bytes));
  EXPECT_EQ(ReadFileBytes(path), bytes);
  // An empty write must cut the old 70000 bytes away, and an empty file reads as an empty vector,
  // unlike a missing one, which gives no value.
  ASSERT_TRUE(WriteFileBytes(path, std::span<const uint8_t>()));
  EXPECT_EQ(ReadFileBytes(path), std::vector<uint8_t>{});
  EXPECT_FALSE(ReadFileBytes(dir.path()).has_value()) << "a folder is not a file";
}

TEST(FilesTest, RecordsAreReadAndWrittenInPlaceByNumber) {
  TempDir dir;
  const std::string path = dir.Path("PAGES.DAT");
  EXPECT_FALSE(ReadFileRecord(path, 5, 1).has_value());
  // The first record written is number 3: the two before it become blanks.
  ASSERT_TRUE(WriteFileRecord(path, 5, 3, "third"));
  // Two blank records of 5 make the 10 blanks; records have no line ends between them, so the file
  // reads as one line.
  EXPECT_EQ(ReadTextLines(path), std::vector<std::string>{"          third"});
  ASSERT_TRUE(WriteFileRecord(path, 5, 1, "first"));
  // Record 5 starts at byte (5 - 1) * 5 = 20 while the file ends at 15, so record 4 is filled with
  // blanks.
  ASSERT_TRUE(WriteFileRecord(path, 5, 5, "fifth"));
  struct Read {
    long long number;
    std::optional<std::string> expected;
  };
  // Record 6 starts exactly at the end, byte 25, and reads as empty; number 0 is invalid and gives
  // no value.
  const Read reads[] = {
      {1, "first"}, {2, "     "}, {3, "third"},      {4, "     "},
      {5, "fifth"}, {6, ""},      {0, std::nullopt},
  };
  for (const Read& r : reads) {
    EXPECT_EQ(ReadFileRecord(path, 5, r.number), r.expected) << "record " << r.number;
  }
  // A file that ends inside a record gives what is there.
  ASSERT_TRUE(AppendLineLocked(path, "x"));
  // The appended line adds 3 bytes after byte 25, so record 6 holds only 3 of its 5.
  EXPECT_EQ(ReadFileRecord(path, 5, 6), "x\r\n");
  EXPECT_FALSE(WriteFileRecord(path, 5, 0, "zero"));
  EXPECT_FALSE(WriteFileRecord(dir.Path("NO/SUCH.DAT"), 5, 1, "first"));
}

TEST(FilesTest, ListFolderNamesEveryEntryInOrder) {
  TempDir dir;
  for (const char* name : {"B.DAT", "a.win", "01.win"})
    ASSERT_TRUE(WriteTextLines(dir.Path(name), {}));
  std::filesystem::create_directory(dir.Path("SUB"));
  // The order is by byte value: digits, then capitals, then small letters, with folders sorted
  // among the files.
  EXPECT_EQ(ListFolder(dir.path()), (std::vector<std::string>{"01.win", "B.DAT", "SUB", "a.win"}));
  std::string reason;
  EXPECT_FALSE(ListFolder(dir.Path("MISSING"), &reason).has_value());
  EXPECT_EQ(reason, "No such file or directory");
  EXPECT_FALSE(ListFolder(dir.Path("B.DAT")).has_value()) << "a file is not a folder";
}

// Two stations rewrite one file at once while a third reads it: every
// read finds one whole version, and no temporary file is left.
// Runs `look` over and over until every process of `pids` has ended;
// each is expected to end with status 0 (else `failed` is reported).
void WhileRunning(std::vector<pid_t> pids, const char* failed, const std::function<void()>& look) {
  size_t finished = 0;
  while (finished < pids.size()) {
    for (pid_t& pid : pids) {
      int status = 0;
      if (pid > 0 && ::waitpid(pid, &status, WNOHANG) == pid) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << failed;
        pid = 0;
        ++finished;
      }
    }
    look();
  }
}

TEST(FilesTest, RewritesByTwoStationsAtOnceNeverTear) {
  TempDir dir;
  const std::string path = dir.Path("SHARED.DAT");
  auto version = [](int station, int n) {
    return std::vector<std::string>(50, "station " + std::to_string(station) + " version " +
                                            std::to_string(n) + std::string(60, '.'));
  };
  ASSERT_TRUE(WriteTextLines(path, version(0, 0)));
  constexpr int kRewrites = 200;
  std::vector<pid_t> writers;
  for (int station = 1; station <= 2; ++station) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      bool ok = true;
      for (int n = 1; n <= kRewrites && ok; ++n) ok = WriteTextLines(path, version(station, n));
      ::_exit(ok ? 0 : 1);
    }
    writers.push_back(pid);
  }
  int torn = 0, reads = 0;
  WhileRunning(writers, "a rewrite failed", [&] {
    const auto lines = ReadTextLines(path);
    ++reads;
    if (!lines || lines->size() != 50 ||
        std::count(lines->begin(), lines->end(), lines->front()) != 50) {
      ++torn;
    }
  });
  EXPECT_EQ(torn, 0) << "of " << reads << " reads";
  const auto last = ReadTextLines(path);
  ASSERT_TRUE(last.has_value());
  EXPECT_TRUE(*last == version(1, kRewrites) || *last == version(2, kRewrites));
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"SHARED.DAT"});
}

// Two stations count up a file under its lock while a third reads it
// without any lock, which is what a station killed at that moment would
// leave: the reader never finds it empty or half written, and no count is
// lost (the lock holds across the replacement of the file).
TEST(FilesTest, LockedRewritesAreNeverSeenHalfDone) {
  TempDir dir;
  const std::string path = dir.Path("COUNT.DAT");
  ASSERT_TRUE(WriteTextLines(path, {"0"}));
  constexpr int kEach = 300;
  std::vector<pid_t> writers;
  for (int station = 0; station < 2; ++station) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      bool ok = true;
      for (int n = 0; n < kEach && ok; ++n) {
        ok = UpdateFileLocked(path, [](std::string old) {
               return std::to_string(std::stol(old) + 1) + "\r\n";
             }).has_value();
      }
      ::_exit(ok ? 0 : 1);
    }
    writers.push_back(pid);
  }
  int half_done = 0, reads = 0;
  std::string seen;
  WhileRunning(writers, "an update failed", [&] {
    const auto bytes = ReadFileBytes(path);
    ++reads;
    const std::string text = bytes ? std::string(bytes->begin(), bytes->end()) : "(none)";
    if (text.size() < 3 || text.substr(text.size() - 2) != "\r\n") {
      ++half_done;
      seen = text;
    }
  });
  EXPECT_EQ(half_done, 0) << "of " << reads << " reads, for example \"" << seen << "\"";
  EXPECT_EQ(ReadTextLines(path), std::vector<std::string>{std::to_string(2 * kEach)});
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"COUNT.DAT"});
}

// Stations changing one text file at once, each line by line (a setting
// file): every change is kept, each station's on top of the others', and a
// reader that takes no lock sees one whole version or the next.
TEST(FilesTest, LineUpdatesByStationsAtOnceKeepEveryChange) {
  TempDir dir;
  const std::string path = dir.Path("ORVASET.DAT");
  constexpr int kStations = 3, kUpdates = 100;
  ASSERT_TRUE(WriteTextLines(path, {"0", "start"}));
  std::vector<pid_t> stations;
  for (int station = 0; station < kStations; ++station) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      bool ok = true;
      for (int n = 0; n < kUpdates && ok; ++n) {
        ok = UpdateTextLinesLocked(path, [&](std::vector<std::string> lines) {
          lines[0] = std::to_string(std::stoi(lines[0]) + 1);  // a count every station raises
          lines.push_back("station " + std::to_string(station) + " update " + std::to_string(n));
          return lines;
        });
      }
      ::_exit(ok ? 0 : 1);
    }
    stations.push_back(pid);
  }
  int torn = 0;
  WhileRunning(stations, "an update failed", [&] {
    // The file is always there, and a whole version holds its count and
    // as many update lines.
    const auto lines = ReadTextLines(path);
    if (!lines || lines->size() < 2 || std::to_string(lines->size() - 2) != lines->front()) {
      ++torn;
    }
  });
  EXPECT_EQ(torn, 0);
  const auto last = ReadTextLines(path);
  ASSERT_TRUE(last.has_value());
  ASSERT_EQ(last->size(), size_t{kStations * kUpdates + 2});
  EXPECT_EQ(last->front(), std::to_string(kStations * kUpdates));
  std::vector<int> next(kStations, 0);
  for (size_t i = 2; i < last->size(); ++i) {
    const int station = (*last)[i][8] - '0';
    ASSERT_TRUE(station >= 0 && station < kStations) << (*last)[i];
    EXPECT_EQ((*last)[i], "station " + std::to_string(station) + " update " +
                              std::to_string(next[static_cast<size_t>(station)]++));
  }
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"ORVASET.DAT"});
  EXPECT_FALSE(UpdateTextLinesLocked(dir.Path("MISSING.DAT"), [](auto l) { return l; }));
  EXPECT_FALSE(FileExists(dir.Path("MISSING.DAT"))) << "a missing file is not made";
}

// A log kept open by several stations, each appending on every access.
TEST(FilesTest, LinesAppendedByStationsKeepingTheFileOpenNeverMix) {
  TempDir dir;
  const std::string path = dir.Path("TRANS.LOG");
  constexpr int kStations = 3, kLines = 400;
  auto line = [](int station, int n) {
    return "station " + std::to_string(station) + " line " + std::to_string(n) +
           std::string(100, static_cast<char>('a' + station));
  };
  std::vector<pid_t> stations;
  for (int station = 0; station < kStations; ++station) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Each child opens the file itself after the fork, so the stations share no open file
      // handle, just as separate programs would not.
      AppendFile log;
      bool ok = log.Open(path);
      for (int n = 0; n < kLines && ok; ++n) ok = log.AppendLine(line(station, n));
      ::_exit(ok ? 0 : 1);
    }
    stations.push_back(pid);
  }
  for (pid_t pid : stations) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const auto lines = ReadTextLines(path);
  ASSERT_TRUE(lines.has_value());
  ASSERT_EQ(lines->size(), size_t{kStations * kLines});
  std::vector<int> next(kStations, 0);
  for (const std::string& l : *lines) {
    // "station " is 8 characters long, so the digit is at index 8; this holds only while kStations
    // is at most 10.
    const int station = l[8] - '0';
    ASSERT_TRUE(station >= 0 && station < kStations) << l;
    EXPECT_EQ(l, line(station, next[station]++));  // whole, and in each station's order
  }
  AppendFile closed;
  EXPECT_FALSE(closed.AppendLine("nowhere"));
}

// An export writes far more than its buffer; what reaches the file is every
// byte in order, and a file that cannot be made says so at every step.
TEST(FilesTest, OutputFileWritesEveryByteThroughItsBuffer) {
  TempDir dir;
  const std::string path = dir.Path("EXPORT.ASC");
  std::string expected;
  OutputFile out;
  ASSERT_TRUE(out.Open(path));
  for (int n = 0; n < 2000; ++n) {
    // The lengths vary from line to line, so line ends fall at changing places in the buffer; the
    // total is 105780 bytes.
    const std::string line = std::to_string(n) + std::string(static_cast<size_t>(n % 97), 'x');
    expected += line + "\r\n";
    ASSERT_TRUE(out.Write(line) && out.Write("\r\n"));
  }
  ASSERT_TRUE(out.Finish());
  const auto bytes = ReadFileBytes(path);
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), expected);

  OutputFile nowhere;
  // After a failed Open the later calls fail too, so a caller that checks only Finish still learns
  // of it.
  EXPECT_FALSE(nowhere.Open(dir.Path("NO/SUCH/FOLDER.ASC")));
  EXPECT_FALSE(nowhere.Write("x"));
  EXPECT_FALSE(nowhere.Finish());
}

// A new file is made once: a second writer of the same name finds it there
// and changes nothing; a folder that is not there is a failure with its
// reason.
TEST(FilesTest, WriteNewFileNeverWritesOverAFile) {
  UmaskGuard guard(027);
  TempDir dir;
  const std::string path = dir.Path("FL00001");
  EXPECT_EQ(WriteNewTextLines(path, {"first"}), NewFileOutcome::kWritten);
  EXPECT_EQ(WriteNewTextLines(path, {"second"}), NewFileOutcome::kExists);
  EXPECT_EQ(ReadTextLines(path), std::vector<std::string>{"first"});
  EXPECT_EQ(ModeOf(path), 0640);
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"FL00001"});
  EXPECT_EQ(WriteNewFile(dir.Path("NO/FL00001"), "x"), NewFileOutcome::kFailed);
  EXPECT_EQ(LastWriteError(), "No such file or directory");
}

// An export that never finishes (the program ended half way) leaves the
// file of that name as it was and nothing beside it.
TEST(FilesTest, OutputFileTakesItsNameOnlyWhenFinished) {
  TempDir dir;
  const std::string path = dir.Path("EXPORT.ASC");
  ASSERT_TRUE(WriteTextLines(path, {"the last export"}));
  {
    OutputFile out;
    ASSERT_TRUE(out.Open(path));
    for (int n = 0; n < 2000; ++n) ASSERT_TRUE(out.Write(std::string(100, 'x') + "\r\n"));
    EXPECT_EQ(ReadTextLines(path), std::vector<std::string>{"the last export"}) << "while written";
  }
  EXPECT_EQ(ReadTextLines(path), std::vector<std::string>{"the last export"}) << "never finished";
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"EXPORT.ASC"});
}

}  // namespace
}  // namespace orv
