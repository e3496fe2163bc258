/*
 * Tests the serial port against a pseudo-terminal whose far end plays the modem, and tests command
 * splitting and the dialler with ordinary system commands. The fixture opens the far end and keeps
 * the name of the terminal side; each test opens its own SerialPort on that name. Exclusive use is
 * checked both between two ports in one process and between two processes, where a pipe tells the
 * parent when the child has tried to open the port.
 */
#include "platform/serial.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "platform/files.h"
#include "platform/programstart.h"

namespace orv {
namespace {

// A pseudo-terminal standing in for the modem: the port opens its
// terminal side; the test reads and writes the far end.
class PortOnPty : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(::grantpt(master_), 0);
    ASSERT_EQ(::unlockpt(master_), 0);
    // ptsname returns a buffer that a later call may overwrite, so the name is copied into a
    // string.
    device_ = ::ptsname(master_);
  }
  void TearDown() override { ::close(master_); }
  std::string ReadFar(size_t want) {
    std::string got;
    // The bytes may come in several pieces. Two seconds of silence end the loop with what has
    // arrived, so a short result shows up in the comparison.
    while (got.size() < want) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 2000) <= 0) break;
      char buf[64];
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    return got;
  }

  int master_ = -1;
  std::string device_;
};

TEST_F(PortOnPty, OpensAt300EightNoParityOneStopRawWithModemLinesIgnored) {
  SerialPort port;
  ASSERT_EQ(port.Open(device_), "");
  // The settings belong to the device and not to one descriptor, so a second open sees what the
  // port set. The port's flock is advisory and does not stop a plain open.
  const int fd = ::open(device_.c_str(), O_RDWR | O_NOCTTY);
  termios tio{};
  ASSERT_EQ(::tcgetattr(fd, &tio), 0);
  ::close(fd);
  EXPECT_EQ(::cfgetospeed(&tio), B300);
  EXPECT_EQ(::cfgetispeed(&tio), B300);
  EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_NE(tio.c_cflag & CLOCAL, 0u);
  EXPECT_EQ(tio.c_lflag & (ICANON | ECHO), 0u);
  EXPECT_EQ(tio.c_oflag & OPOST, 0u) << "CR LF go out as written";
}

TEST_F(PortOnPty, LinesEndInCrLfAndWaitingCharactersAreTaken) {
  SerialPort port;
  ASSERT_EQ(port.Open(device_), "");
  EXPECT_FALSE(port.CharactersWaiting());
  ASSERT_TRUE(port.WriteLine("AT M2 DT5551212;"));
  // The command has 16 characters, and CR LF makes 18.
  EXPECT_EQ(ReadFar(18), "AT M2 DT5551212;\r\n");
  ASSERT_EQ(::write(master_, "OK\r\n", 4), 4);
  // The bytes may take a moment to cross the pseudo-terminal, so this polls up to 200 times, a
  // millisecond apart.
  for (int i = 0; i < 200 && !port.CharactersWaiting(); ++i) ::usleep(1000);
  EXPECT_TRUE(port.CharactersWaiting());
  EXPECT_EQ(port.TakeWaiting(500), "OK\r\n");
  EXPECT_FALSE(port.CharactersWaiting());
  port.Close();
  EXPECT_FALSE(port.is_open());
  EXPECT_FALSE(port.WriteLine("ATH"));
}

// A flock belongs to the open file description, so two separate opens conflict even within one
// process.
TEST_F(PortOnPty, ADeviceHeldByAnotherPortIsBusy) {
  SerialPort first, second;
  ASSERT_EQ(first.Open(device_), "");
  EXPECT_EQ(second.Open(device_), "busy");
  first.Close();
  EXPECT_EQ(second.Open(device_), "");
}

// Two stations on one machine dialling through one modem: the second is
// told the port is busy while the first holds it.
TEST_F(PortOnPty, AnotherProcessHoldingThePortMakesItBusy) {
  // The child writes to this pipe after its Open, so the parent does not try the port before the
  // child has it.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SerialPort held;
    const char ok = held.Open(device_).empty() ? 'y' : 'n';
    (void)::write(ready[1], &ok, 1);
    ::usleep(500'000);
    held.Close(0);
    ::_exit(0);
  }
  char ok = 0;
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  EXPECT_EQ(ok, 'y');
  SerialPort port;
  // Has to happen within the half second for which the child keeps the port after reporting.
  EXPECT_EQ(port.Open(device_), "busy");
  int status = 0;
  ::waitpid(child, &status, 0);
  // The child has been waited for, so its descriptor is closed and its lock is gone.
  EXPECT_EQ(port.Open(device_), "") << "free again once the other station is done";
  ::close(ready[0]);
  ::close(ready[1]);
}

TEST(SerialPortTest, WhatCannotBeOpenedSaysWhy) {
  SerialPort port;
  EXPECT_EQ(port.Open("/nonexistent/ttyS9"), "No such file or directory");
  // The process id keeps test runs going on at the same time from using one file. A plain file
  // opens without trouble but has no terminal settings, which gives the other error.
  const std::string file = ::testing::TempDir() + "serial_plain_" + std::to_string(::getpid());
  ASSERT_TRUE(CreateEmptyFile(file));
  EXPECT_EQ(port.Open(file), "not a serial device");
  RemoveFile(file);
  EXPECT_FALSE(port.is_open());
}

TEST(CommandWordsTest, BlanksSplitAndQuotesHoldWords) {
  using V = std::vector<std::string>;
  EXPECT_EQ(CommandWords("  linphonecsh  dial "), (V{"linphonecsh", "dial"}));
  EXPECT_EQ(CommandWords("\"/opt/My Phone/dial\" -n 'a b'"),
            (V{"/opt/My Phone/dial", "-n", "a b"}));
  EXPECT_EQ(CommandWords("echo $HOME;rm"), (V{"echo", "$HOME;rm"})) << "nothing is expanded";
  // An unclosed quote discards the whole line, including the complete word "dial" before it.
  EXPECT_EQ(CommandWords("dial \"open"), V{});
  EXPECT_EQ(CommandWords("   "), V{});
}

TEST(StartDiallerTest, AMissingCommandOrAFailureIsReported) {
  // Only a non-empty reason is expected, since the failure may come from the spawn call or as
  // status 127, with different texts.
  EXPECT_NE(StartDialler("/nonexistent/dialler", "AT;"), "");
  EXPECT_EQ(StartDialler("true", "AT;"), "");
  // true and false ignore the added dial string and end at once with status 0 and 1.
  EXPECT_EQ(StartDialler("false", "AT;"), "false ended with status 1");
  EXPECT_EQ(StartDialler("", "AT;"), "no dialling command");
}

}  // namespace
}  // namespace orv
