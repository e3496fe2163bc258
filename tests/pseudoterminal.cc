/*
 * Opens a pseudo-terminal pair and keeps a collector thread reading the master side into a buffer
 * that the mutex guards. TakeOutput sends a mark byte down the same path as the front end's output
 * and sleeps until the collector has counted it, then empties the buffer. A byte on the stop pipe
 * ends the thread.
 */
#include "tests/pseudoterminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

#include "platform/files.h"

namespace orv {
namespace {

// Written to the terminal side after the front end's output to learn when
// all of it has come through. The byte FFh never occurs in UTF-8.
constexpr char kMark = '\xff';

void WriteToTerminal(int fd, std::string_view bytes) {
  if (!WriteAll(fd, bytes)) throw std::runtime_error("cannot write to the pseudo-terminal");
}

}  // namespace

PseudoTerminal::PseudoTerminal(int rows, int cols) {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
    if (master_ >= 0) ::close(master_);
    throw std::runtime_error("no pseudo-terminal available");
  }
  char name[128];
  // The tests run left to right, so slave_ is still -1 if the name lookup or the open failed.
  if (::ptsname_r(master_, name, sizeof name) != 0 ||
      (slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC)) < 0 ||
      ::pipe2(stop_, O_CLOEXEC) != 0) {
    if (slave_ >= 0) ::close(slave_);
    ::close(master_);
    throw std::runtime_error("cannot open the pseudo-terminal");
  }
  Resize(rows, cols);
  // Started last: Collect needs both descriptors, and a throw above leaves no thread to join.
  collector_ = std::thread([this] { Collect(); });
}

PseudoTerminal::~PseudoTerminal() {
  const char stop = 's';
  // Wakes the collector from its unlimited poll; the join must precede the closes, as the thread
  // still uses the descriptors.
  [[maybe_unused]] ssize_t n = ::write(stop_[1], &stop, 1);
  collector_.join();
  ::close(stop_[0]);
  ::close(stop_[1]);
  ::close(slave_);
  ::close(master_);
}

void PseudoTerminal::Resize(int rows, int cols) {
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  ::ioctl(master_, TIOCSWINSZ, &ws);
}

void PseudoTerminal::Type(std::string_view bytes) { WriteToTerminal(master_, bytes); }

std::string PseudoTerminal::TakeOutput() {
  WriteToTerminal(slave_, std::string_view(&kMark, 1));
  std::unique_lock lock(mutex_);
  ++marks_sent_;
  // The mark may be counted before this thread takes the lock; the test then holds at once. After
  // ten seconds whatever has arrived is returned.
  arrived_.wait_for(lock, std::chrono::seconds(10), [this] { return marks_seen_ >= marks_sent_; });
  std::string out;
  out.swap(output_);
  return out;
}

void PseudoTerminal::Collect() {
  char buffer[4096];
  for (;;) {
    pollfd fds[2] = {{master_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Checked before reading, so output still waiting at destruction is dropped.
    if (fds[1].revents != 0) return;
    if ((fds[0].revents & POLLIN) == 0) {
      if (fds[0].revents & (POLLHUP | POLLERR)) {
        // No one has the terminal side open at the moment; look again soon.
        ::usleep(1000);
      }
      continue;
    }
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) continue;
    std::lock_guard lock(mutex_);
    for (ssize_t i = 0; i < n; ++i) {
      if (buffer[i] == kMark) {
        ++marks_seen_;
      } else {
        output_ += buffer[i];
      }
    }
    arrived_.notify_all();
  }
}

}  // namespace orv
