#pragma once
// A pseudo-terminal for the tests and benchmarks of the terminal front end:
// the front end writes to the terminal side (terminal_fd()) as it would to a
// real terminal; everything it sends is collected from the other side, so
// that its output can be read and counted, and keys can be typed into it.

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace orv {

class PseudoTerminal {
 public:
  // A terminal of `rows` x `cols`. Throws std::runtime_error when the
  // system has no pseudo-terminals to give.
  PseudoTerminal(int rows, int cols);
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  // The terminal side, for the front end's input and output.
  int terminal_fd() const { return slave_; }

  // Changes the size the terminal reports.
  void Resize(int rows, int cols);

  // Sends `bytes` as if typed on the terminal's keyboard.
  void Type(std::string_view bytes);

  // Everything the front end has sent since the last call. Waits until all
  // that was written to the terminal side before the call has arrived.
  std::string TakeOutput();

 private:
  void Collect();

  int master_ = -1;
  int slave_ = -1;
  int stop_[2] = {-1, -1};
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::string output_;
  size_t marks_seen_ = 0;
  size_t marks_sent_ = 0;
  std::thread collector_;
};

}  // namespace orv
