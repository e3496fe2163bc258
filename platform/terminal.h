#pragma once
// The screen and keyboard of one station. The program draws into an 80 x 25
// image of character and attribute bytes (code page 437, PC text
// attributes), exactly as text video memory holds them; a front end shows
// that image and delivers keys. The real front end is a terminal (ncursesw);
// the headless one keeps the image in memory and takes keys from a script.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/key.h"

namespace orv {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenCols = 80;
inline constexpr int kScreenCells = kScreenRows * kScreenCols;

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 7;  // low nibble foreground, bits 4-6 background, bit 7 blink
  constexpr bool operator==(const Cell&) const = default;
};

// Cursor scan lines as the PC sets them: start 6, end 7 is the underline
// cursor, start 0 end 7 a block.
struct CursorShape {
  uint8_t start = 6;
  uint8_t end = 7;
  bool visible = true;
  constexpr bool operator==(const CursorShape&) const = default;
};

struct ScreenImage {
  std::array<Cell, kScreenCells> cells{};
  int cursor_row = 0;  // 0-based
  int cursor_col = 0;
  CursorShape cursor;
};

// Thrown by a headless front end when its key script has run out: the
// program is to end with status 0 after its screen has been written.
struct KeysExhausted : std::runtime_error {
  KeysExhausted() : std::runtime_error("key script ended") {}
};

// The lock states a PC keeps in its keyboard flag byte. A terminal does not
// report them, so each front end keeps its own; the keyboard changes them
// when the lock keys arrive (scan::kCapsLock, scan::kNumLock) and the
// program may set them (the system menu starts with Caps Lock on).
struct KeyboardFlags {
  bool caps_lock = false;
  bool num_lock = false;
  constexpr bool operator==(const KeyboardFlags&) const = default;
};

// The flags as the PC's flag byte holds them: 40h Caps Lock, 20h Num Lock.
constexpr uint8_t KeyboardFlagByte(const KeyboardFlags& flags) {
  return static_cast<uint8_t>((flags.caps_lock ? 0x40 : 0) | (flags.num_lock ? 0x20 : 0));
}
constexpr KeyboardFlags KeyboardFlagsFromByte(uint8_t byte) {
  return KeyboardFlags{(byte & 0x40) != 0, (byte & 0x20) != 0};
}

// An environment variable the next program needs to carry on where this one
// stops (see Terminal::Release).
using EnvironmentSetting = std::pair<std::string, std::string>;

class Clock;

class Terminal {
 public:
  virtual ~Terminal() = default;
  // Shows `image`; only what changed since the last call is sent.
  virtual void Present(const ScreenImage& image) = 0;
  // Waits for one key (the caller has presented the screen first).
  virtual Key ReadKey() = 0;
  // A key if one is waiting; never waits.
  virtual std::optional<Key> PollKey() = 0;
  // The bell: beeps and tones ring it; nothing sleeps for a tone.
  virtual void Beep() = 0;

  // Lets go of the station just before the process is replaced by another
  // program: a real terminal is put back into its normal state; a headless
  // front end writes the keys not yet read to a fresh key file. Returns the
  // environment settings the next program needs to carry on (for a headless
  // run the new ORVA_KEYS).
  virtual std::vector<EnvironmentSetting> Release() { return {}; }
  // Takes the station back after Release() when the other program could
  // not be started; the screen is shown again as it was.
  virtual void Resume() {}
  // The program ends: a headless front end appends `image` as the final
  // screen unless it has done so already. The real terminal does nothing.
  virtual void Finish(const ScreenImage& image) { (void)image; }

  KeyboardFlags keyboard_flags() const { return keyboard_flags_; }
  void set_keyboard_flags(const KeyboardFlags& flags) { keyboard_flags_ = flags; }

 private:
  KeyboardFlags keyboard_flags_;
};

// The front end a program runs on: headless (platform/terminal_headless.h)
// when ORVA_KEYS names a key script, else the terminal the program was
// started in (platform/terminal_curses.h). The headless front end moves
// `clock` for <wait N>; it must outlive the terminal. Throws
// std::runtime_error with a message for the user when the key script cannot
// be read or parsed, or when there is no usable terminal.
std::unique_ptr<Terminal> MakeTerminalFromEnvironment(Clock& clock);

}  // namespace orv
