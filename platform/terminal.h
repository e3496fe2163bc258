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
};

}  // namespace orv
