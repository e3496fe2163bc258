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
  // The screen cell of a mouse click (scan::kMouseClick, kMouseDouble):
  // row 1 to 25, column 1 to 80; 0 for every other key.
  uint8_t row = 0;
  uint8_t col = 0;

  static constexpr Key Char(uint8_t c) { return Key{c, 0}; }
  static constexpr Key Extended(uint8_t s) { return Key{0, s}; }
  static constexpr Key Click(int r, int c, bool twice = false);

  constexpr bool IsExtended() const { return ch == 0; }
  // A click or double click of the left mouse button.
  constexpr bool IsClick() const;
  // The second press of a double click.
  constexpr bool IsDoubleClick() const;
  // A click on one of the `width` cells of screen row `r` from column `c`.
  constexpr bool ClickedIn(int r, int c, int width) const;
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
// The lock keys. A terminal does not report the lock states, so the front
// end delivers these when the user presses the key that stands for Caps
// Lock or Num Lock (docs/keys.md); the keyboard (common/console) turns them
// into a change of the KeyboardFlags and never passes them to a screen.
constexpr uint8_t kCapsLock = 58;
constexpr uint8_t kNumLock = 69;
// A character was typed that code page 437 has no place for (the Euro
// sign, a Greek letter): the front ends deliver this instead of dropping it
// silently, so that a field can say why nothing appeared.
constexpr uint8_t kNotInCodePage = 0xF0;
// The left mouse button pressed on a cell (Key::row, Key::col), once or as
// the second press of a double click. The wheel is delivered as PgUp and
// PgDn. Keys stay the way to do everything; screens that know the mouse
// move or choose where it was clicked.
constexpr uint8_t kMouseClick = 0xF1;
constexpr uint8_t kMouseDouble = 0xF2;
}  // namespace scan

constexpr Key Key::Click(int r, int c, bool twice) {
  return Key{0, twice ? scan::kMouseDouble : scan::kMouseClick, static_cast<uint8_t>(r),
             static_cast<uint8_t>(c)};
}
constexpr bool Key::IsClick() const {
  return ch == 0 && (scan == scan::kMouseClick || scan == scan::kMouseDouble);
}

constexpr bool Key::IsDoubleClick() const { return ch == 0 && scan == scan::kMouseDouble; }
constexpr bool Key::ClickedIn(int r, int c, int width) const {
  return IsClick() && row == r && col >= c && col < c + width;
}

constexpr uint8_t kEnterChar = 13;
constexpr uint8_t kEscChar = 27;
constexpr uint8_t kBackspaceChar = 8;
constexpr uint8_t kTabChar = 9;
constexpr uint8_t kBelChar = 7;
// The character a PC keyboard gives for Alt held while 205 is typed on the
// numeric keypad. No terminal can send it; the front ends deliver it for a
// substitute key (docs/keys.md).
constexpr uint8_t kAlt205Char = 205;

// The control character of a letter: CtrlChar('A') is 1 ... CtrlChar('Z')
// is 26 (either case).
constexpr uint8_t CtrlChar(char letter) { return static_cast<uint8_t>(letter & 0x1F); }

}  // namespace orv
