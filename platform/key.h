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
}  // namespace scan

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
