#pragma once
// One key as the programs see it: a plain character, or an extended key
// written as NUL followed by the PC scan code. The terminal front end turns
// escape sequences into these; nothing above the platform layer ever sees
// an escape sequence.

#include <cstdint>
#include <string>

namespace orv {

struct Key {
  uint8_t ch = 0;    // the character; 0 for an extended key
  uint8_t scan = 0;  // the scan code of an extended key, else 0

  static constexpr Key Char(uint8_t c) { return Key{c, 0}; }
  static constexpr Key Extended(uint8_t s) { return Key{0, s}; }

  constexpr bool IsExtended() const { return ch == 0; }
  constexpr bool operator==(const Key&) const = default;
};

// Scan codes of the extended keys the programs use.
namespace scan {
constexpr uint8_t kShiftTab = 15;
constexpr uint8_t kF1 = 59;  // F1 .. F10 are 59 .. 68
constexpr uint8_t kF10 = 68;
constexpr uint8_t kHome = 71;
constexpr uint8_t kUp = 72;
constexpr uint8_t kPgUp = 73;
constexpr uint8_t kLeft = 75;
constexpr uint8_t kRight = 77;
constexpr uint8_t kEnd = 79;
constexpr uint8_t kDown = 80;
constexpr uint8_t kPgDn = 81;
constexpr uint8_t kIns = 82;
constexpr uint8_t kDel = 83;
}  // namespace scan

constexpr uint8_t kEnterChar = 13;
constexpr uint8_t kEscChar = 27;
constexpr uint8_t kBackspaceChar = 8;
constexpr uint8_t kTabChar = 9;

}  // namespace orv
