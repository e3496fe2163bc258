#include "platform/keydecode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orv {
namespace {

// Everything the decoder makes of `bytes`, with the escape delay over at the
// end.
std::vector<Key> DecodeAll(std::string_view bytes) {
  KeyDecoder d;
  d.Feed(bytes);
  std::vector<Key> keys;
  while (auto k = d.Next(false)) keys.push_back(*k);
  while (auto k = d.Next(true)) keys.push_back(*k);
  EXPECT_FALSE(d.Pending());
  return keys;
}

Key Ext(uint8_t s) { return Key::Extended(s); }
Key Chr(uint8_t c) { return Key::Char(c); }

struct SequenceCase {
  const char* terminal;
  std::string bytes;
  Key key;
};

TEST(KeyDecoderTest, NamedKeysOfEachTerminalType) {
  const std::vector<SequenceCase> cases = {
      // xterm (normal and application cursor mode)
      {"xterm", "\x1b[A", Ext(scan::kUp)},
      {"xterm", "\x1b[B", Ext(scan::kDown)},
      {"xterm", "\x1b[C", Ext(scan::kRight)},
      {"xterm", "\x1b[D", Ext(scan::kLeft)},
      {"xterm", "\x1bOA", Ext(scan::kUp)},
      {"xterm", "\x1bOD", Ext(scan::kLeft)},
      {"xterm", "\x1b[H", Ext(scan::kHome)},
      {"xterm", "\x1b[F", Ext(scan::kEnd)},
      {"xterm", "\x1bOH", Ext(scan::kHome)},
      {"xterm", "\x1bOF", Ext(scan::kEnd)},
      {"xterm", "\x1b[2~", Ext(scan::kIns)},
      {"xterm", "\x1b[3~", Ext(scan::kDel)},
      {"xterm", "\x1b[5~", Ext(scan::kPgUp)},
      {"xterm", "\x1b[6~", Ext(scan::kPgDn)},
      {"xterm", "\x1b[Z", Ext(scan::kShiftTab)},
      {"xterm", "\x1bOP", Ext(scan::kF1)},
      {"xterm", "\x1bOQ", Ext(60)},
      {"xterm", "\x1bOR", Ext(61)},
      {"xterm", "\x1bOS", Ext(62)},
      {"xterm", "\x1b[15~", Ext(63)},
      {"xterm", "\x1b[17~", Ext(64)},
      {"xterm", "\x1b[18~", Ext(65)},
      {"xterm", "\x1b[19~", Ext(66)},
      {"xterm", "\x1b[20~", Ext(67)},
      {"xterm", "\x1b[21~", Ext(scan::kF10)},
      // Linux console
      {"linux", "\x1b[1~", Ext(scan::kHome)},
      {"linux", "\x1b[4~", Ext(scan::kEnd)},
      {"linux", "\x1b[[A", Ext(scan::kF1)},
      {"linux", "\x1b[[B", Ext(60)},
      {"linux", "\x1b[[C", Ext(61)},
      {"linux", "\x1b[[D", Ext(62)},
      {"linux", "\x1b[[E", Ext(63)},
      {"linux", "\x7f", Chr(kBackspaceChar)},
      // vt100 / vt220, rxvt
      {"vt100", "\x1bOB", Ext(scan::kDown)},
      {"vt100", "\x1bOC", Ext(scan::kRight)},
      {"vt100", "\x1bOM", Chr(kEnterChar)},
      {"vt100", "\x1bOq", Chr('1')},
      {"rxvt", "\x1b[7~", Ext(scan::kHome)},
      {"rxvt", "\x1b[8~", Ext(scan::kEnd)},
      {"rxvt", "\x1b[11~", Ext(scan::kF1)},
      {"rxvt", "\x1b[14~", Ext(62)},
      // Plain control characters
      {"any", "\r", Chr(kEnterChar)},
      {"any", "\x08", Chr(kBackspaceChar)},
      {"any", "\t", Chr(kTabChar)},
      {"any", "\x07", Chr(kBelChar)},
      {"any", "\x01", Chr(CtrlChar('A'))},
      {"any", "\x17", Chr(CtrlChar('W'))},
      {"any", "\x1a", Chr(CtrlChar('Z'))},
      // The substitutes
      {"xterm", "\x1b[24~", Chr(kAlt205Char)},
      {"any", "\x1c", Chr(kAlt205Char)},
      {"xterm", "\x1b[23~", Ext(scan::kCapsLock)},
      {"any", "\x1e", Ext(scan::kCapsLock)},
      {"xterm", "\x1b[23;2~", Ext(scan::kNumLock)},
      {"rxvt", "\x1b[23$", Ext(scan::kNumLock)},
      {"any", "\x1f", Ext(scan::kNumLock)},
  };
  for (const SequenceCase& c : cases) {
    SCOPED_TRACE(std::string(c.terminal) + " " + testing::PrintToString(c.bytes));
    KeyDecoder d;
    d.Feed(c.bytes);
    // A complete sequence is known at once, without waiting for the delay.
    const auto key = d.Next(false);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(*key, c.key);
    EXPECT_FALSE(d.Pending());
  }
}

TEST(KeyDecoderTest, LoneEscWaitsForTheDelay) {
  KeyDecoder d;
  d.Feed("\x1b");
  EXPECT_FALSE(d.Next(false));  // could still become a sequence
  EXPECT_TRUE(d.Pending());
  EXPECT_EQ(d.Next(true), Chr(kEscChar));
  EXPECT_FALSE(d.Pending());

  // A sequence that arrives in pieces is still one key.
  d.Feed("\x1b[");
  EXPECT_FALSE(d.Next(false));
  d.Feed("1");
  EXPECT_FALSE(d.Next(false));
  d.Feed("5~");
  EXPECT_EQ(d.Next(false), Ext(63));

  // Esc before an ordinary key (or Alt held) is Esc, then the key.
  EXPECT_EQ(DecodeAll("\x1bY"), (std::vector<Key>{Chr(kEscChar), Chr('Y')}));
  EXPECT_EQ(DecodeAll("\x1b\x1b"), (std::vector<Key>{Chr(kEscChar), Chr(kEscChar)}));
  // An unfinished sequence after the delay: Esc, then the rest as typed.
  EXPECT_EQ(DecodeAll("\x1b["), (std::vector<Key>{Chr(kEscChar), Chr('[')}));
}

TEST(KeyDecoderTest, UnknownSequencesAreDroppedWhole) {
  // Ctrl-Up, Shift-F3, a focus report, an old-xterm shifted F1, keypad 5:
  // none of it reaches a screen, and the keys around it survive.
  EXPECT_EQ(
      DecodeAll("a\x1b[1;5Ab\x1b[13;2~c\x1b[Id\x1bO2Pe\x1b[Ef\x1b[[Zg"),
      (std::vector<Key>{Chr('a'), Chr('b'), Chr('c'), Chr('d'), Chr('e'), Chr('f'), Chr('g')}));
  // Ctrl-@ (NUL) is no key at all.
  EXPECT_EQ(DecodeAll(std::string("x\0y", 3)), (std::vector<Key>{Chr('x'), Chr('y')}));
}

// A sequence the table does not know is looked up in what the terminal's
// description gives before it is dropped; the table wins where both know it.
TEST(KeyDecoderTest, TerminalSequencesBeforeDropping) {
  KeyDecoder d;
  d.AddTerminalSequence("\x1b[99z", Key::Extended(scan::kF1 + 4));
  d.AddTerminalSequence("\x1b[A", Key::Extended(scan::kF1));  // the table's Up wins
  d.AddTerminalSequence("x", Key::Extended(scan::kF1));       // not a sequence: ignored
  d.Feed("\x1b[99z\x1b[A\x1b[98zx\x1b[9");
  EXPECT_EQ(d.Next(), Key::Extended(scan::kF1 + 4));
  EXPECT_EQ(d.Next(), Key::Extended(scan::kUp));
  EXPECT_EQ(d.Next(), Key::Char('x'));  // ESC [ 98 z is known to neither: dropped
  EXPECT_FALSE(d.Next(false));          // "ESC [ 9" could still grow into ESC [ 99 z
  d.Feed("9z");
  EXPECT_EQ(d.Next(), Key::Extended(scan::kF1 + 4));
}

// Mouse reports in the SGR form: a left press is a click on its cell, a
// second one on the same cell soon after a double click; the wheel pages;
// releases, other buttons, cells off the screen and bad reports are dropped.
TEST(KeyDecoderTest, MouseReports) {
  KeyDecoder d;
  int64_t now = 1000;
  d.set_clock([&] { return now; });
  const auto next = [&](std::string_view bytes) {
    d.Feed(bytes);
    return d.Next(true);
  };
  EXPECT_EQ(next("\x1b[<0;12;3M"), Key::Click(3, 12));
  EXPECT_EQ(next("\x1b[<0;12;3m"), std::nullopt);  // the release
  now += 200;
  EXPECT_EQ(next("\x1b[<0;12;3M"), Key::Click(3, 12, true));
  now += 100;
  EXPECT_EQ(next("\x1b[<0;12;3M"), Key::Click(3, 12));  // a third press: a new click
  now += 1000;
  EXPECT_EQ(next("\x1b[<0;12;3M"), Key::Click(3, 12));  // too late for a double click
  now += 100;
  EXPECT_EQ(next("\x1b[<0;13;3M"), Key::Click(3, 13));  // another cell
  EXPECT_EQ(next("\x1b[<64;1;1M"), Key::Extended(scan::kPgUp));
  EXPECT_EQ(next("\x1b[<65;1;1M"), Key::Extended(scan::kPgDn));
  for (std::string_view dropped : {"\x1b[<2;5;5M", "\x1b[<0;81;5M", "\x1b[<0;5;26M", "\x1b[<0;0;5M",
                                   "\x1b[<0;5M", "\x1b[<0;5;5;5M", "\x1b[<0;99999999;5M"}) {
    EXPECT_EQ(next(dropped), std::nullopt) << dropped.substr(1);
  }
  d.Feed("\x1b[<0;1;1Mx");  // nothing of a report is left behind
  EXPECT_EQ(d.Next(), Key::Click(1, 1));
  EXPECT_EQ(d.Next(), Key::Char('x'));
}

TEST(KeyDecoderTest, TextIsCodePage437) {
  // e acute, pound, box corner, a Euro sign (not in the code page: the key
  // that says so) and a byte that is not UTF-8 (read as Latin-1 a umlaut).
  EXPECT_EQ(DecodeAll("\xc3\xa9\xc2\xa3\xe2\x95\x94\xe2\x82\xac\xe4z"),
            (std::vector<Key>{Chr(0x82), Chr(0x9C), Chr(0xC9), Key::Extended(scan::kNotInCodePage),
                              Chr(0x84), Chr('z')}));
  // A character split over two reads.
  KeyDecoder d;
  d.Feed("\xc3");
  EXPECT_FALSE(d.Next(false));
  d.Feed("\xa9");
  EXPECT_EQ(d.Next(false), Chr(0x82));
}

TEST(KeyDecoderTest, ArbitraryBytesNeverLoseTheDecoder) {
  // Every two-byte combination after Esc ends in keys and an empty buffer.
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; b += 7) {
      KeyDecoder d;
      const char bytes[] = {'\x1b', static_cast<char>(a), static_cast<char>(b), 'q'};
      d.Feed(std::string_view(bytes, 4));
      int guard = 0;
      while (d.Next(true) && ++guard < 10) {
      }
      ASSERT_FALSE(d.Pending()) << a << " " << b;
    }
  }
}

}  // namespace
}  // namespace orv
