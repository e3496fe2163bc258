#pragma once
// Turns the bytes a terminal sends into Key values. Escape sequences of the
// common terminal types (xterm and its descendants, the Linux console,
// vt100/vt220, rxvt) are looked up in one table; a sequence that is well
// formed but not in the table is dropped whole, so that no stray "[" or "~"
// ever reaches a screen. A lone Esc is only known to be the Esc key when no
// further byte follows within the escape delay; the caller decides when that
// delay has passed and says so to Next(). Text arrives as UTF-8 and is turned
// into code page 437; a character the code page lacks is the key
// scan::kNotInCodePage.
//
// The substitute keys for what a terminal cannot send (docs/keys.md):
//   F12 or Ctrl-\        the character 205 (Alt + 205 on the keypad)
//   F11 or Ctrl-^        Caps Lock (scan::kCapsLock)
//   Shift-F11 or Ctrl-_  Num Lock (scan::kNumLock)

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/key.h"

namespace orv {

class KeyDecoder {
 public:
  // Adds bytes read from the terminal.
  void Feed(std::string_view bytes);

  // The next complete key, if any. While the bytes held so far could still
  // grow into a longer sequence, nothing is returned unless `timed_out` is
  // true: then a lone Esc is the Esc key and an unfinished sequence is read
  // as the Esc key followed by its other bytes typed as characters.
  std::optional<Key> Next(bool timed_out = false);

  // True when bytes are held that wait for more (the caller waits up to the
  // escape delay and then calls Next(true)).
  bool Pending() const { return !buffer_.empty(); }

  // Forgets every byte held.
  void Clear() { buffer_.clear(); }

  // A sequence the terminal's own description (its terminfo entry) gives
  // for `key`, looked up when a sequence is not in the table before it is
  // dropped. Sequences that do not begin with Esc, or that are empty, are
  // ignored; the table wins where both know a sequence.
  void AddTerminalSequence(std::string bytes, Key key);

  // Mouse reports in the SGR form (ESC [ < b ; x ; y M, which a terminal
  // sends once the program asks for it with kMouseOn): a press of the left
  // button is Key::Click on its cell, a second press on the same cell
  // within kDoubleClick of the first a double click; the wheel is PgUp and
  // PgDn; releases, other buttons and cells off the 80 x 25 screen are
  // dropped. `now_ms` is the time of the report in milliseconds (any
  // steady clock).
  void set_clock(std::function<int64_t()> now_ms) { now_ms_ = std::move(now_ms); }
  static constexpr int64_t kDoubleClick = 400;

 private:
  std::optional<Key> MouseReport(std::string_view sequence);

  std::string buffer_;
  std::function<int64_t()> now_ms_;
  Key last_click_{};
  int64_t last_click_ms_ = 0;
  std::vector<std::pair<std::string, Key>> terminal_sequences_;
};

// What a program writes to the terminal to have it report the mouse (button
// presses and the wheel, in the SGR form), and to stop it again.
inline constexpr std::string_view kMouseOn = "\x1b[?1000h\x1b[?1006h";
inline constexpr std::string_view kMouseOff = "\x1b[?1006l\x1b[?1000l";

// The escape delay: ESCDELAY from the environment (milliseconds, as curses
// programs read it) when it is a number from 1 to 2000, else 50.
int EscapeDelayMilliseconds();

}  // namespace orv
