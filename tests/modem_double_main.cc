// A modem for tests: a pseudo-terminal whose far end answers the AT
// commands written to it as a Hayes modem does, echoing what it receives
// and answering each command line with OK.
//
//   orv_modem_double LINK LOG [SECONDS]
//
// LINK becomes a symbolic link to the terminal side (the device a serial
// port setting names); each command line received (without its CR) is
// appended to LOG as one line. The double ends after SECONDS (default 60)
// or on SIGTERM, and removes LINK.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/files.h"

namespace {

volatile std::sig_atomic_t stop = 0;
void OnSignal(int) { stop = 1; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s LINK LOG [SECONDS]\n", argv[0]);
    return 2;
  }
  const std::string link = argv[1];
  const std::string log = argv[2];
  const int seconds = argc > 3 ? std::atoi(argv[3]) : 60;
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    std::perror("pseudo-terminal");
    return 1;
  }
  const char* name = ::ptsname(master);
  // The double keeps the terminal side open itself, so that the port
  // being closed and opened again between dials never hangs the line up.
  const int keep = ::open(name, O_RDWR | O_NOCTTY);
  termios tio{};
  ::tcgetattr(keep, &tio);
  ::cfmakeraw(&tio);
  ::tcsetattr(keep, TCSANOW, &tio);
  ::unlink(link.c_str());
  if (::symlink(name, link.c_str()) != 0) {
    std::perror("symlink");
    return 1;
  }
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGINT, OnSignal);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  std::string line;
  while (!stop && std::chrono::steady_clock::now() < end) {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0 || !(p.revents & POLLIN)) continue;
    char buf[256];
    const ssize_t n = ::read(master, buf, sizeof buf);
    if (n <= 0) continue;
    orv::WriteAll(master, std::string(buf, static_cast<size_t>(n)));  // the echo
    for (ssize_t i = 0; i < n; ++i) {
      const char c = buf[i];
      if (c == '\n') continue;
      if (c != '\r') {
        line += c;
        continue;
      }
      if (FILE* f = std::fopen(log.c_str(), "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
      }
      const bool command =
          line.size() >= 2 && (line.compare(0, 2, "AT") == 0 || line.compare(0, 2, "at") == 0);
      orv::WriteAll(master, command ? "\r\nOK\r\n" : "\r\nERROR\r\n");
      line.clear();
    }
  }
  ::unlink(link.c_str());
  ::close(keep);
  ::close(master);
  return 0;
}
