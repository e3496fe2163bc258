#include "platform/printer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/files.h"
#include "tests/capturingprinter.h"
#include "tests/test_support.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

// --- Line width --------------------------------------------------------------

TEST(PrinterLineWidthTest, BreaksLinesAsAPrinterOfThatWidth) {
  struct Case {
    int width;
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {10, "12345678901234\r\n", "1234567890\r\n1234\r\n"},
      // A line of exactly the width with its own line end stays whole.
      {10, "1234567890\r\nabc\r\n", "1234567890\r\nabc\r\n"},
      {5, "abcdefghijklm", "abcde\r\nfghij\r\nklm"},
      // No limit.
      {0, std::string(300, 'x'), std::string(300, 'x')},
      {255, std::string(300, 'x'), std::string(300, 'x')},
      // LF and FF end a line as CR does.
      {3, "abc\ndef\fghi", "abc\ndef\fghi"},
      // Control codes and the letter after an escape take no column.
      {3,
       "\x1b"
       "Eab\x0f"
       "c",
       "\x1b"
       "Eab\x0f"
       "c"},
      {3,
       "\x1b"
       "Eabcd",
       "\x1b"
       "Eabc\r\nd"},
      // The parameter byte of ESC - n, ESC ! n and ESC W n takes no column.
      {3, "\x1b-1ab\x1b-0c", "\x1b-1ab\x1b-0c"},
      {3,
       "\x1b!\x08"
       "abc\x1bW1d",
       "\x1b!\x08"
       "abc\x1bW1\r\nd"},
      // Backspace goes back one column; a tab to the next multiple of 8.
      {3, "ab\bcd", "ab\bcd"},
      {3, "ab\bcde", "ab\bcd\r\ne"},
      {10, "\tab\tc", "\tab\r\n\tc"},
  };
  for (const Case& c : cases) {
    LineWidthFilter filter;
    filter.SetWidth(c.width);
    EXPECT_EQ(filter.Apply(c.in), c.out) << "width " << c.width << " input " << c.in;
  }
}

TEST(PrinterLineWidthTest, ColumnCarriesAcrossWritesUntilReset) {
  LineWidthFilter filter;
  EXPECT_EQ(filter.width(), 80);
  filter.SetWidth(8);
  EXPECT_EQ(filter.Apply("12345"), "12345");
  // Five columns are already used, so "678" fills the line to 8 and the break comes before "9".
  // "90" leaves the column at 2; without the Reset below, "abcdefgh" would break after "f".
  EXPECT_EQ(filter.Apply("67890"), "678\r\n90");
  filter.Reset();
  EXPECT_EQ(filter.Apply("abcdefgh"), "abcdefgh");
}

// Text sent in one piece comes out as the same bytes sent one at a time:
// the lines broken at the same columns, escapes and controls the same.
TEST(PrinterLineWidthTest, AWholeTextBreaksAsItsBytesSentOneByOne) {
  const std::string long_line(300, 'x');
  const std::string texts[] = {
      long_line + "\r\n" + long_line,
      "\x1b" + long_line.substr(0, 90) + "\tabc\b\bdef\x1b\x0f" + long_line.substr(0, 85),
      "short\r\nlines\r\n\f" + std::string(79, 'y') + "\x7f" + std::string(3, 'z'),
  };
  for (const int width : {0, 1, 8, 80, 132}) {
    for (const std::string& text : texts) {
      LineWidthFilter whole, bytes;
      whole.SetWidth(width);
      bytes.SetWidth(width);
      std::string one_by_one;
      for (const char c : text) one_by_one += bytes.Apply(std::string_view(&c, 1));
      EXPECT_EQ(whole.Apply(text), one_by_one) << "width " << width;
      EXPECT_EQ(whole.column(), bytes.column()) << "width " << width;
    }
  }
}

TEST(PrinterErrorTest, ErrnoMapsToThePrinterErrors) {
  // EIO and EBADF stand for the errors without a mapping of their own, which fall back to 57.
  const std::pair<int, int> cases[] = {
      {ENOSPC, 27}, {EDQUOT, 27},  {EACCES, 25}, {EPERM, 25}, {EROFS, 25},
      {ENOENT, 68}, {ENOTDIR, 68}, {EIO, 57},    {EBADF, 57},
  };
  for (const auto& [error, code] : cases) EXPECT_EQ(PrinterErrorForErrno(error), code) << error;
}

// --- Spool folder ----------------------------------------------------------

class SpoolPrinterTest : public ::testing::Test {
 protected:
  std::unique_ptr<PrinterDevice> Open(const std::string& folder, int lpt = 1) {
    // The clock reads now_ at each call, so a test can change the time after opening the printer.
    // The lambda holds the fixture's address, so the printer must not outlive the test.
    return OpenSpoolPrinter(lpt, folder, [this] { return now_; });
  }
  TempDir dir_;
  DateTime now_{2026, 12, 22, 10, 15, 30};
};

TEST_F(SpoolPrinterTest, EachJobIsOneFileNamedInJobOrder) {
  const std::string spool = dir_.Path("PRINT");
  auto printer = Open(spool);
  EXPECT_EQ(printer->Status(), kPrinterReady);  // creates the folder
  ASSERT_TRUE(fs::is_directory(spool));

  printer->SetWidth(10);
  ASSERT_EQ(printer->Write("first job, a long line\r\n"), 0);
  ASSERT_EQ(printer->Write("\x0c"), 0);
  // Until the job ends only a hidden temporary file is there.
  for (const auto& name : FolderNames(spool)) EXPECT_EQ(name[0], '.') << name;
  EXPECT_EQ(printer->LastJob().where, "") << "no job has ended yet";
  ASSERT_EQ(printer->EndJob(), 0);
  // The job's file, as the folder is named.
  EXPECT_EQ(printer->LastJob().where, spool + "/LPT1-20261222-101530-0001.PRN");
  EXPECT_FALSE(printer->LastJob().to_command);

  // Same second: the sequence number keeps the order.
  ASSERT_EQ(printer->Write("second\r\n"), 0);
  ASSERT_EQ(printer->EndJob(), 0);
  EXPECT_EQ(printer->LastJob().where, spool + "/LPT1-20261222-101530-0002.PRN");
  // An empty job leaves nothing behind.
  ASSERT_EQ(printer->Write(""), 0);
  ASSERT_EQ(printer->EndJob(), 0);
  EXPECT_EQ(printer->LastJob().where, "");
  // The clock went back: the name still sorts last.
  now_ = DateTime{2026, 12, 22, 9, 0, 0};
  ASSERT_EQ(printer->Write("third"), 0);
  printer.reset();  // closing the device ends the job

  const auto names = FolderNames(spool);
  ASSERT_EQ(names, (std::vector<std::string>{"LPT1-20261222-101530-0001.PRN",
                                             "LPT1-20261222-101530-0002.PRN",
                                             "LPT1-20261222-101530-0003.PRN"}));
  EXPECT_EQ(FileContents(spool + "/" + names[0]), "first job,\r\n a long li\r\nne\r\n\x0c");
  EXPECT_EQ(FileContents(spool + "/" + names[1]), "second\r\n");
  EXPECT_EQ(FileContents(spool + "/" + names[2]), "third");
}

// A job of a folder named relative to the current directory is told by
// that name, though the files go to the folder found at opening.
TEST_F(SpoolPrinterTest, AJobIsToldByTheFolderAsTheSettingsNameIt) {
  char old[4096];
  ASSERT_NE(::getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
  auto printer = Open("PRINT/");
  ASSERT_EQ(::chdir(old), 0);
  ASSERT_EQ(printer->Write("job"), 0);
  ASSERT_EQ(printer->EndJob(), 0);
  EXPECT_EQ(printer->LastJob().where, "PRINT/LPT1-20261222-101530-0001.PRN");
  EXPECT_EQ(FolderNames(dir_.Path("PRINT")),
            (std::vector<std::string>{"LPT1-20261222-101530-0001.PRN"}));
}

TEST_F(SpoolPrinterTest, NeverOverwritesAnExistingJobFile) {
  const std::string spool = dir_.Path("P2");
  fs::create_directory(spool);
  std::ofstream(spool + "/LPT2-20261222-101530-0001.PRN") << "other station";
  std::ofstream(spool + "/LPT2-20261222-101530-0007.PRN") << "other station";
  auto printer = Open(spool, 2);
  ASSERT_EQ(printer->Write("mine"), 0);
  ASSERT_EQ(printer->EndJob(), 0);
  EXPECT_EQ(FileContents(spool + "/LPT2-20261222-101530-0001.PRN"), "other station");
  EXPECT_EQ(FileContents(spool + "/LPT2-20261222-101530-0008.PRN"), "mine");
}

// Links someone put into a shared spool folder under the next job names
// are passed over like any file there: a job never goes through one.
TEST_F(SpoolPrinterTest, AJobIsNeverWrittenThroughALinkInTheFolder) {
  const std::string spool = dir_.Path("PRINT");
  fs::create_directory(spool);
  const std::string target = dir_.Path("precious");
  std::ofstream(target) << "keep";
  fs::create_symlink(target, spool + "/LPT1-20261222-101530-0001.PRN");
  fs::create_symlink(dir_.Path("made-elsewhere"), spool + "/LPT1-20261222-101530-0002.PRN");
  auto printer = Open(spool);
  ASSERT_EQ(printer->Write("job"), 0);
  ASSERT_EQ(printer->EndJob(), 0);
  EXPECT_EQ(FileContents(target), "keep");
  EXPECT_FALSE(fs::exists(dir_.Path("made-elsewhere")));
  EXPECT_EQ(FileContents(spool + "/LPT1-20261222-101530-0003.PRN"), "job");
}

TEST_F(SpoolPrinterTest, WidthStaysAcrossJobsAndEachJobStartsAtColumnOne) {
  const std::string spool = dir_.Path("PRINT");
  auto printer = Open(spool);
  printer->SetWidth(5);
  ASSERT_EQ(printer->Write("abc"), 0);
  ASSERT_EQ(printer->EndJob(), 0);
  ASSERT_EQ(printer->Write("defghij"), 0);
  ASSERT_EQ(printer->EndJob(), 0);
  EXPECT_EQ(printer->width(), 5);
  const auto names = FolderNames(spool);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(FileContents(spool + "/" + names[1]), "defgh\r\nij");
}

TEST_F(SpoolPrinterTest, FolderThatCannotBeCreatedIsUnavailable) {
  std::ofstream(dir_.Path("plainfile")) << "x";
  // Two ways to fail: here the path leads through a plain file, further down the spool folder's
  // own name is a plain file.
  auto printer = Open(dir_.Path("plainfile/PRINT"));
  EXPECT_EQ(printer->Status(), kPrinterUnavailable);
  EXPECT_EQ(printer->Write("text"), kErrDeviceUnavailable);
  EXPECT_EQ(printer->Write("more"), kErrDeviceUnavailable);  // the job stays broken
  EXPECT_EQ(printer->EndJob(), 0);                           // already reported

  auto on_file = Open(dir_.Path("plainfile"));
  EXPECT_EQ(on_file->Status(), kPrinterUnavailable);
  EXPECT_EQ(on_file->Write("text"), kErrDeviceUnavailable);
}

TEST_F(SpoolPrinterTest, FolderThatCannotBeWrittenIsRefused) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  const std::string spool = dir_.Path("PRINT");
  fs::create_directory(spool);
  ::chmod(spool.c_str(), 0555);
  // Mode 0555 lets the folder be found and listed, but no file can be created in it. The checks up
  // to the second chmod are EXPECTs, so the mode is restored even when one fails.
  auto printer = Open(spool);
  EXPECT_EQ(printer->Status(), kPrinterRefused);
  EXPECT_EQ(printer->Write("text"), kErrDeviceFault);
  // The broken job now decides the status, 153 in place of the folder's 152, until EndJob clears
  // it.
  EXPECT_EQ(printer->Status(), kPrinterFaulted);
  EXPECT_EQ(printer->EndJob(), 0);
  ::chmod(spool.c_str(), 0755);
  EXPECT_EQ(printer->Status(), kPrinterReady);
  EXPECT_EQ(printer->Write("text"), 0);
}

TEST_F(SpoolPrinterTest, FolderRemovedDuringAJobFailsAtItsEnd) {
  const std::string spool = dir_.Path("PRINT");
  auto printer = Open(spool);
  ASSERT_EQ(printer->Write("text"), 0);
  fs::remove_all(spool);
  // The job's temporary file went with the folder, so nothing can be given its final name. Any
  // non-zero code is accepted.
  EXPECT_NE(printer->EndJob(), 0);
  EXPECT_EQ(printer->Status(), kPrinterReady);  // created again
}

// What `run` returns while no file of this process may grow past `bytes`.
template <typename Run>
int WithFileSizeLimit(rlim_t bytes, Run run) {
  ::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = bytes;
  ::setrlimit(RLIMIT_FSIZE, &small);
  const int result = run();
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, SIG_DFL);
  return result;
}

TEST_F(SpoolPrinterTest, JobThatFailsMidwayLeavesNoJobFile) {
  const std::string spool = dir_.Path("PRINT");
  auto printer = Open(spool);
  ASSERT_EQ(printer->Write("first page\r\n"), 0);
  // The file may not grow past 64 bytes: the next write, more than the
  // printer gathers before writing, fails half done.
  const int error = WithFileSizeLimit(64, [&] { return printer->Write(std::string(200000, 'x')); });
  EXPECT_EQ(error, kErrDeviceIo);
  EXPECT_EQ(printer->EndJob(), 0) << "the failure was already reported";
  EXPECT_EQ(printer->LastJob().where, "") << "a failed job went nowhere";
  EXPECT_TRUE(FolderNames(spool).empty()) << "neither a job file nor its temporary file";
  // The next job prints as usual.
  ASSERT_EQ(printer->Write("again"), 0);
  ASSERT_EQ(printer->EndJob(), 0);
  EXPECT_EQ(FolderNames(spool).size(), 1u);
}

// A short job is written whole when it ends: a failure then is the end's.
TEST_F(SpoolPrinterTest, JobThatFailsAtItsEndLeavesNoJobFile) {
  const std::string spool = dir_.Path("PRINT");
  auto printer = Open(spool);
  ASSERT_EQ(printer->Write("first page\r\n"), 0);
  ASSERT_EQ(printer->Write(std::string(200, 'x')), 0);
  EXPECT_EQ(WithFileSizeLimit(64, [&] { return printer->EndJob(); }), kErrDeviceIo);
  EXPECT_EQ(printer->LastJob().where, "");
  EXPECT_TRUE(FolderNames(spool).empty()) << "neither a job file nor its temporary file";
}

TEST_F(SpoolPrinterTest, StatusByteSetInTheDeviceSettings) {
  const struct {
    const char* value;
    uint8_t status;
  } kCases[] = {{"208", 208},
                {"16", 16},
                {"144", 144},
                {"0", 0},
                {" 48 ", 48},
                {"256", kPrinterReady},
                {"busy", kPrinterReady},
                {"", kPrinterReady}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.value);
    DeviceSettings devices;
    devices.Set("LPT2", "spool:" + dir_.Path("OUT"));
    devices.Set("LPT2STATUS", c.value);
    devices.Set("LPT1STATUS", "16");  // another port's setting
    auto printer = OpenPrinter(2, devices);
    EXPECT_EQ(printer->Status(), c.status);
    // The bytes still reach the destination, which names the job.
    ASSERT_EQ(printer->Write("job"), 0);
    ASSERT_EQ(printer->EndJob(), 0);
    EXPECT_EQ(printer->LastJob().where.rfind(dir_.Path("OUT/LPT2-"), 0), 0u)
        << printer->LastJob().where;
  }
  EXPECT_EQ(FolderNames(dir_.Path("OUT")).size(), std::size(kCases));
}

// --- Command ---------------------------------------------------------------

class CommandPrinterTest : public ::testing::Test {
 protected:
  TempDir dir_;
};

TEST_F(CommandPrinterTest, EachJobIsFedToTheCommand) {
  const std::string out = dir_.Path("out");
  auto printer = OpenCommandPrinter("cat >> '" + out + "'; echo end >> '" + out + "'");
  EXPECT_EQ(printer->Status(), kPrinterReady);
  printer->SetWidth(4);
  ASSERT_EQ(printer->Write("abcdef\r\n"), 0);
  ASSERT_EQ(printer->EndJob(), 0);
  EXPECT_EQ(FileContents(out), "abcd\r\nef\r\nend\n");
  EXPECT_TRUE(printer->LastJob().to_command);
  EXPECT_EQ(printer->LastJob().where, "cat >> '" + out + "'; echo end >> '" + out + "'");
  ASSERT_EQ(printer->EndJob(), 0);
  EXPECT_EQ(printer->LastJob().where, "") << "an end without a job";
  // A big job goes through the pipe whole.
  printer->SetWidth(0);
  const std::string big(1 << 20, 'z');
  ASSERT_EQ(printer->Write(big), 0);
  ASSERT_EQ(printer->EndJob(), 0);
  EXPECT_EQ(FileContents(out), "abcd\r\nef\r\nend\n" + big + "end\n");
}

TEST_F(CommandPrinterTest, CommandNotFoundIsUnavailable) {
  auto printer = OpenCommandPrinter("orv-no-such-printer-command -o raw");
  EXPECT_EQ(printer->Status(), kPrinterUnavailable);
  int error = printer->Write("text");
  // Whether the shell has already exited when the bytes are written is a matter of timing, so the
  // failure may come from either call.
  if (error == 0) error = printer->EndJob();
  EXPECT_EQ(error, kErrDeviceUnavailable);

  EXPECT_EQ(OpenCommandPrinter(dir_.Path("missing") + " -x")->Status(), kPrinterUnavailable);
  std::ofstream(dir_.Path("noexec")) << "#!/bin/sh\n";
  // ofstream creates the file without execute permission.
  EXPECT_EQ(OpenCommandPrinter(dir_.Path("noexec"))->Status(), kPrinterUnavailable);
}

TEST_F(CommandPrinterTest, FailingCommandIsADeviceFault) {
  auto printer = OpenCommandPrinter("cat > /dev/null; exit 3");
  EXPECT_EQ(printer->Status(), kPrinterReady);
  ASSERT_EQ(printer->Write("text"), 0);
  EXPECT_EQ(printer->EndJob(), kErrDeviceFault);
  EXPECT_EQ(printer->LastJob().where, "");
  // The next job starts afresh.
  ASSERT_EQ(printer->Write("text"), 0);
  EXPECT_EQ(printer->EndJob(), kErrDeviceFault);
}

TEST_F(CommandPrinterTest, CommandThatStopsReadingEarly) {
  const std::string big(1 << 20, 'z');
  // It fails: the write fails (no signal ends the program).
  auto failing = OpenCommandPrinter("exit 5");
  int error = failing->Write(big);
  if (error == 0) error = failing->EndJob();
  EXPECT_EQ(error, kErrDeviceFault);
  // Holds whichever call returned the fault: after Write it was already reported, after EndJob no
  // job is left.
  EXPECT_EQ(failing->EndJob(), 0);
  // It took what it wanted and ended well: the job is done.
  auto content = OpenCommandPrinter("head -c 10 > /dev/null");
  // head exits with 0 after 10 bytes. The rest of both writes is dropped and still counts as
  // success; the exit status is what sets this apart from the case above.
  EXPECT_EQ(content->Write(big), 0);
  EXPECT_EQ(content->Write(big), 0);
  EXPECT_EQ(content->EndJob(), 0);
}

TEST_F(CommandPrinterTest, CommandThatTakesNoDataTimesOut) {
  auto printer = OpenCommandPrinter("sleep 30", 100);
  // The size matters: a short text would fit into the pipe buffer, and the time-out would not show
  // until EndJob.
  EXPECT_EQ(printer->Write(std::string(1 << 20, 'z')), kErrDeviceTimeout);
  EXPECT_EQ(printer->Status(), kPrinterFaulted);
  EXPECT_EQ(printer->EndJob(), 0);
  EXPECT_EQ(printer->Status(), kPrinterReady);

  // Here cat empties the pipe, so Write succeeds and the time-out falls in the wait for the
  // command to exit.
  auto lingering = OpenCommandPrinter("cat > /dev/null; sleep 30", 100);
  ASSERT_EQ(lingering->Write("text"), 0);
  EXPECT_EQ(lingering->EndJob(), kErrDeviceTimeout);
}

// --- Device settings -------------------------------------------------------

TEST(OpenPrinterTest, DestinationsFromTheDeviceSettings) {
  TempDir dir;
  const std::string out = dir.Path("lpt3.out");
  const DeviceSettings devices = DeviceSettings::FromText(
      "LPT1=/dev/lp0\nLPT2= SPOOL:" + dir.Path("P2") + "\nLPT3=command:cat >> '" + out + "'\n");
  EXPECT_EQ(OpenPrinter(1, devices)->Status(), kPrinterUnavailable);
  EXPECT_EQ(OpenPrinter(1, devices)->Write("x"), kErrDeviceUnavailable);
  EXPECT_EQ(OpenPrinter(4, devices)->Status(), kPrinterUnavailable);
  EXPECT_EQ(OpenPrinter(0, devices)->Status(), kPrinterUnavailable);

  auto lpt2 = OpenPrinter(2, devices);
  ASSERT_EQ(lpt2->Write("two"), 0);
  lpt2.reset();
  ASSERT_EQ(FolderNames(dir.Path("P2")).size(), 1u);
  EXPECT_TRUE(FolderNames(dir.Path("P2"))[0].starts_with("LPT2-"));

  auto lpt3 = OpenPrinter(3, devices);
  ASSERT_EQ(lpt3->Write("three"), 0);
  ASSERT_EQ(lpt3->EndJob(), 0);
  EXPECT_EQ(FileContents(out), "three");

  EXPECT_EQ(OpenPrinter(1, DeviceSettings::FromText("LPT1=command:  \n"))->Status(),
            kPrinterUnavailable);
  EXPECT_EQ(OpenPrinter(1, DeviceSettings::FromText("LPT1=spool:\n"))->Status(),
            kPrinterUnavailable);
}

// A printer command of a device file that others may change is never
// started: the printer is unavailable. The same file kept private runs it.
TEST(OpenPrinterTest, ACommandFromAFileOthersMayChangeIsNotRun) {
  TempDir dir;
  const std::string out = dir.Path("lpt2.out");
  const std::string file = dir.Path("ORVADEV.DAT");
  ASSERT_TRUE(
      WriteTextLines(file, {"LPT1=spool:" + dir.Path("P1"), "LPT2=command:cat >> '" + out + "'"}));
  ASSERT_EQ(::chmod(file.c_str(), 0664), 0);
  const DeviceSettings shared = DeviceSettings::LoadFile(file);
  EXPECT_EQ(OpenPrinter(2, shared)->Status(), kPrinterUnavailable);
  EXPECT_EQ(OpenPrinter(2, shared)->Write("x"), kErrDeviceUnavailable);
  EXPECT_FALSE(fs::exists(out)) << "the command did not run";
  EXPECT_EQ(OpenPrinter(1, shared)->Write("spooled"), 0) << "a spool folder is no command";

  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  auto lpt2 = OpenPrinter(2, DeviceSettings::LoadFile(file));
  ASSERT_EQ(lpt2->Write("two"), 0);
  ASSERT_EQ(lpt2->EndJob(), 0);
  EXPECT_EQ(FileContents(out), "two");
}

TEST(OpenPrinterTest, DefaultSpoolFoldersAreInTheCurrentDirectory) {
  TempDir dir;
  const fs::path before = fs::current_path();
  fs::current_path(dir.path());
  const DeviceSettings none = DeviceSettings::FromText("");
  for (int lpt = 1; lpt <= 3; ++lpt) {
    auto printer = OpenPrinter(lpt, none);
    EXPECT_EQ(printer->Write("x"), 0);
  }
  fs::current_path(before);  // the devices keep their folders
  EXPECT_EQ(FolderNames(dir.path()), (std::vector<std::string>{"PRINT", "PRINT2", "PRINT3"}));
  for (const char* folder : {"PRINT", "PRINT2", "PRINT3"}) {
    EXPECT_EQ(FolderNames(dir.Path(folder)).size(), 1u) << folder;
  }
}

// --- Test double -----------------------------------------------------------

TEST(CapturingPrinterTest, CapturesJobsAndInjectsFaults) {
  CapturingPrinter printer;
  printer.QueueStatuses({16, 208});
  EXPECT_EQ(printer.Status(), 16);
  EXPECT_EQ(printer.Status(), 208);
  EXPECT_EQ(printer.Status(), kPrinterReady);

  ASSERT_EQ(printer.Write("one"), 0);
  EXPECT_EQ(printer.EndJob(), 0);
  // The limit counts the running job only, so the finished "one" does not use it up: "abc" makes 3
  // bytes, "d" the fourth, and "efg" and "h" are refused.
  printer.FailWrites(kErrOutOfPaper, 4);
  EXPECT_EQ(printer.Write("abc"), 0);
  EXPECT_EQ(printer.Write("defg"), kErrOutOfPaper);  // "d" still fitted
  EXPECT_EQ(printer.Write("h"), kErrOutOfPaper);
  printer.FailEndJob(kErrDeviceFault);
  EXPECT_EQ(printer.EndJob(), kErrDeviceFault);
  EXPECT_EQ(printer.EndJob(), 0);
  // The double keeps the accepted part of a failed job among its finished jobs, where a spool
  // printer would leave no file. The second EndJob had no job to end and added none.
  EXPECT_EQ(printer.jobs(), (std::vector<std::string>{"one", "abcd"}));
  printer.FailWrites(0);
  EXPECT_EQ(printer.Write("ok"), 0);
  EXPECT_EQ(printer.all_bytes(), "oneabcdok");
}

}  // namespace
}  // namespace orv
