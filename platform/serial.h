#pragma once
// A serial port with a modem on it: the device behind COM1 to COM3 on this
// machine (a /dev/ttyS*, a USB modem's /dev/ttyACM* or /dev/ttyUSB*),
// opened at 300 bits per second, 8 data bits, no parity, 1 stop bit, raw,
// with the modem's status lines ignored (CLOCAL) and no flow control.
// Reads never block: a port only says whether received characters wait,
// and takes them in bounded time. A port held by another program of this
// system (or one that sets the exclusive-use flag) is busy.

#include <string>
#include <string_view>

namespace orv {

class SerialPort {
 public:
  SerialPort() = default;
  ~SerialPort() { Close(); }
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Opens `device`; an open port is closed first. Empty when it is open,
  // else the reason ("No such file or directory", "Permission denied",
  // "busy", "not a serial device").
  std::string Open(const std::string& device);
  bool is_open() const { return fd_ >= 0; }

  // Writes `line` followed by CR LF, waiting at most `timeout_ms` for the
  // port to take it. False when it could not be written whole.
  bool WriteLine(std::string_view line, int timeout_ms = 2000);
  // True when received characters are waiting.
  bool CharactersWaiting() const;
  // Takes what is waiting, and what arrives while more keeps coming, for
  // at most `max_ms` in all; returns it.
  std::string TakeWaiting(int max_ms);
  // Lets what was written leave the port (at most `max_ms`), then closes
  // it. Closing a closed port does nothing.
  void Close(int max_ms = 2000);

 private:
  int fd_ = -1;
};

}  // namespace orv
