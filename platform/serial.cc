/*
 * Talks to a modem through a non-blocking descriptor, using poll or short sleeps and a
 * steady-clock deadline to bound its waits. Open locks the device and sets the line up; WriteLine
 * and TakeWaiting then work on fd_, and Close gives queued output time to leave before it closes
 * the descriptor. A negative fd_ means closed, and the other calls then return at once.
 */
#include "platform/serial.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace orv {
namespace {

using SteadyClock = std::chrono::steady_clock;

int MillisecondsLeft(SteadyClock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
  // A deadline that has passed gives 0, not a negative number, which poll would take as waiting
  // without limit.
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

std::string SerialPort::Open(const std::string& device) {
  Close(0);
  if (device.empty()) return "no device";
  // O_NONBLOCK keeps open from waiting for a carrier, O_NOCTTY keeps the port from becoming the
  // controlling terminal, and O_CLOEXEC keeps it out of programs started later.
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == EBUSY ? "busy" : std::strerror(errno);
  const auto fail = [fd](std::string why) {
    ::close(fd);
    return why;
  };
  termios tio{};
  if (::tcgetattr(fd, &tio) != 0) return fail("not a serial device");
  // Two stations (or two programs) dialling on one modem would mix their
  // commands: the port is held for the whole dial.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return fail("busy");
  ::cfmakeraw(&tio);
  tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
  // CS8 can be set only after CSIZE is cleared above, since the character size is a field of
  // several bits.
  tio.c_cflag |= CS8 | CLOCAL | CREAD;
  tio.c_iflag &= ~(IXON | IXOFF | IXANY);
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  ::cfsetispeed(&tio, B300);
  ::cfsetospeed(&tio, B300);
  if (::tcsetattr(fd, TCSANOW, &tio) != 0) return fail(std::strerror(errno));
  ::tcflush(fd, TCIFLUSH);  // what the modem said before the port was ours
  // Stored only once every step has succeeded, so a failed Open leaves the port closed.
  fd_ = fd;
  return {};
}

bool SerialPort::WriteLine(std::string_view line, int timeout_ms) {
  if (fd_ < 0) return false;
  std::string bytes(line);
  bytes += "\r\n";
  const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeout_ms);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
    const int left = MillisecondsLeft(deadline);
    // False can come after part of the line has already gone out.
    if (left == 0) return false;
    pollfd p{fd_, POLLOUT, 0};
    ::poll(&p, 1, left);
  }
  return true;
}

bool SerialPort::CharactersWaiting() const {
  if (fd_ < 0) return false;
  int n = 0;
  if (::ioctl(fd_, FIONREAD, &n) == 0) return n > 0;
  pollfd p{fd_, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

std::string SerialPort::TakeWaiting(int max_ms) {
  std::string got;
  if (fd_ < 0) return got;
  const auto deadline = SteadyClock::now() + std::chrono::milliseconds(max_ms);
  char buf[256];
  while (CharactersWaiting()) {
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n > 0) got.append(buf, static_cast<size_t>(n));
    if (n <= 0 && errno != EAGAIN && errno != EINTR) break;
    if (MillisecondsLeft(deadline) == 0) break;
    // At 300 bits per second a character takes 33 ms: wait a little for
    // the rest of a line the modem is still sending.
    pollfd p{fd_, POLLIN, 0};
    ::poll(&p, 1, std::min(50, MillisecondsLeft(deadline)));
  }
  return got;
}

void SerialPort::Close(int max_ms) {
  if (fd_ < 0) return;
  const auto deadline = SteadyClock::now() + std::chrono::milliseconds(max_ms);
  // Ends when the queue is empty, when the driver cannot report it, or at the deadline. With start
  // and stop bits a character takes 10 bits, so 300 bits per second carry 30 characters, and an
  // 18-character line needs about 0.6 seconds.
  for (int queued = 0; ::ioctl(fd_, TIOCOUTQ, &queued) == 0 && queued > 0;) {
    if (MillisecondsLeft(deadline) == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::close(fd_);
  fd_ = -1;
}

}  // namespace orv
