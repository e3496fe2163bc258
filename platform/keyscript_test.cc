/*
 * Compares lists of ScriptItem with what the key script functions return. ParseKeyScript is tested
 * first, alone, for names, plain text, code page bytes and error messages. The later tests build
 * on it: formatted items must parse back to equal items, and items written to a temporary file
 * must load again as they were. Expected items come from the small builders K, C and E, and since
 * items are compared with ==, a wrong field fails a test as surely as a wrong key.
 */
#include "platform/keyscript.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace orv {
namespace {

// The other fields keep their defaults, so the comparisons hold only while the default kind is the
// one the parser gives a key.
ScriptItem K(Key key) {
  ScriptItem item;
  item.key = key;
  return item;
}
ScriptItem C(uint8_t c) { return K(Key::Char(c)); }
ScriptItem E(uint8_t s) { return K(Key::Extended(s)); }

// Items of other kinds are dropped without notice, so a test that uses this does not see a stray
// wait or snap. The order of the keys is kept.
std::vector<Key> KeysOf(const std::vector<ScriptItem>& items) {
  std::vector<Key> keys;
  for (const ScriptItem& i : items) {
    if (i.kind == ScriptItem::Kind::kKey) keys.push_back(i.key);
  }
  return keys;
}

TEST(KeyScriptTest, EveryNamedKey) {
  struct Case {
    const char* text;
    Key key;
  };
  // A control letter has its place in the alphabet as code: P is the 16th letter, so <C-P> is 16.
  // The entries <c-y> and <enter> show that case does not matter, and <Alt205> gives the number it
  // names.
  const Case cases[] = {
      {"<Enter>", Key::Char(13)},
      {"<Esc>", Key::Char(27)},
      {"<Tab>", Key::Char(9)},
      {"<S-Tab>", Key::Extended(15)},
      {"<BS>", Key::Char(8)},
      {"<Up>", Key::Extended(72)},
      {"<Down>", Key::Extended(80)},
      {"<Left>", Key::Extended(75)},
      {"<Right>", Key::Extended(77)},
      {"<Home>", Key::Extended(71)},
      {"<End>", Key::Extended(79)},
      {"<PgUp>", Key::Extended(73)},
      {"<PgDn>", Key::Extended(81)},
      {"<Ins>", Key::Extended(82)},
      {"<Del>", Key::Extended(83)},
      {"<F1>", Key::Extended(59)},
      {"<F2>", Key::Extended(60)},
      {"<F3>", Key::Extended(61)},
      {"<F4>", Key::Extended(62)},
      {"<F5>", Key::Extended(63)},
      {"<F6>", Key::Extended(64)},
      {"<F7>", Key::Extended(65)},
      {"<F8>", Key::Extended(66)},
      {"<F9>", Key::Extended(67)},
      {"<F10>", Key::Extended(68)},
      {"<C-A>", Key::Char(1)},
      {"<C-P>", Key::Char(16)},
      {"<C-Z>", Key::Char(26)},
      {"<c-y>", Key::Char(25)},
      {"<enter>", Key::Char(13)},
      {"<Alt205>", Key::Char(205)},
      {"<lt>", Key::Char('<')},
      {"<CapsLock>", Key::Extended(scan::kCapsLock)},
      {"<NumLock>", Key::Extended(scan::kNumLock)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The one-element list also proves that a name yields a single item, not a key followed by
    // leftover text.
    EXPECT_EQ(ParseKeyScript(c.text, "t"), std::vector<ScriptItem>{K(c.key)});
  }
}

TEST(KeyScriptTest, PlainTextActionsAndLineEnds) {
  // Neither CR LF nor a bare LF yields an item, so a script can be broken into lines freely. A ">"
  // outside a name is plain text, while "<" has to be written <lt>.
  const auto items = ParseKeyScript("ab<lt>c>\r\nd\n<wait 90><snap><sleep 0.25><ahead><Esc>", "t");
  ScriptItem wait, snap, sleep, ahead;
  wait.kind = ScriptItem::Kind::kWait;
  wait.seconds = 90;
  snap.kind = ScriptItem::Kind::kSnap;
  sleep.kind = ScriptItem::Kind::kSleep;
  // Waits and sleeps fill different fields: seconds for a whole number, real_seconds for a
  // fraction.
  sleep.real_seconds = 0.25;
  ahead.kind = ScriptItem::Kind::kAhead;
  EXPECT_EQ(items, (std::vector<ScriptItem>{C('a'), C('b'), C('<'), C('c'), C('>'), C('d'), wait,
                                            snap, sleep, ahead, C(27)}));
}

TEST(KeyScriptTest, TextBecomesCodePage437) {
  // UTF-8 e acute and a double-line corner; a lone byte that is not UTF-8
  // is the code page byte itself.
  EXPECT_EQ(KeysOf(ParseKeyScript("\xc3\xa9\xe2\x95\x94\x82", "t")),
            (std::vector<Key>{Key::Char(0x82), Key::Char(0xC9), Key::Char(0x82)}));
  // Mouse clicks by cell, and written back the same way.
  const auto clicks = ParseKeyScript("<click 3 12><dclick 25 80>", "t");
  // The row comes before the column, and the third argument marks a double click.
  EXPECT_EQ(KeysOf(clicks), (std::vector<Key>{Key::Click(3, 12), Key::Click(25, 80, true)}));
  EXPECT_EQ(FormatKeyScript(clicks), "<click 3 12><dclick 25 80>");
  // A character the code page lacks is typed as a terminal types it.
  EXPECT_EQ(KeysOf(ParseKeyScript("\xe2\x82\xac", "t")),
            (std::vector<Key>{Key::Extended(scan::kNotInCodePage)}));
}

TEST(KeyScriptTest, ErrorsNameFileLineAndColumn) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"ab\ncd<Foo>", "keys.txt:2:3: unknown key name <Foo>"},
      {"<F11>", "keys.txt:1:1: unknown key name <F11>"},
      {"x <Enter", "keys.txt:1:3: \"<\" without its \">\""},
      {"a<b<Enter>", "keys.txt:1:2: \"<\" without its \">\""},
      {"<wait>", "keys.txt:1:1: <wait> needs a number"},
      {"<wait 1.5>", "keys.txt:1:1: <wait N> takes a whole number"},
      {"<wait -3>", "keys.txt:1:1: <wait N> takes a whole number"},
      {"<sleep x>", "keys.txt:1:1: <sleep N> takes a number"},
      {"<Enter 3>", "keys.txt:1:1: unknown key name <Enter 3>"},
      {"\n\n  <ahead><snap>", "keys.txt:3:10: <ahead> must be followed directly by a key"},
      {"a<ahead>", "keys.txt:1:9: <ahead> at the end"},
      {"\xc2\x85", "keys.txt:1:1: the character U+0085 cannot be typed"},
      {"<click 3>", "keys.txt:1:1: <click ROW COLUMN> takes a row 1-25 and a column 1-80"},
      {"<dclick 26 1>", "keys.txt:1:1: <dclick ROW COLUMN> takes a row 1-25 and a column 1-80"},
      {"<click a b>", "keys.txt:1:1: <click ROW COLUMN> takes a row 1-25 and a column 1-80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      ParseKeyScript(c.text, "keys.txt");
      // Reached only when parsing did not throw. Without it a script wrongly accepted would pass
      // unnoticed.
      ADD_FAILURE() << "no error";
    } catch (const KeyScriptError& e) {
      // Only the start is compared, so a message may go on with further help.
      EXPECT_THAT(e.what(), testing::StartsWith(c.message));
    }
  }
}

TEST(KeyScriptTest, FormatReadsBackTheSameItems) {
  std::vector<ScriptItem> items;
  // Bytes from 128 up stand side by side here, so the formatted text must not let two of them be
  // read back as one UTF-8 character. Byte 0 is not part of the round trip.
  for (int c = 1; c < 256; ++c) {
    if (c == '\r' || c == '\n') continue;  // only ever typed as <Enter> / <C-J>
    items.push_back(C(static_cast<uint8_t>(c)));
  }
  items.push_back(C('\r'));
  items.push_back(C('\n'));
  // The same extended keys that EveryNamedKey lists by name; the numbers skipped between 68 and 83
  // have no name there.
  for (int s : {15,
                59,
                60,
                61,
                62,
                63,
                64,
                65,
                66,
                67,
                68,
                71,
                72,
                73,
                75,
                77,
                79,
                80,
                81,
                82,
                83,
                int{scan::kCapsLock},
                int{scan::kNumLock}}) {
    items.push_back(E(static_cast<uint8_t>(s)));
  }
  ScriptItem wait, sleep, snap, ahead;
  wait.kind = ScriptItem::Kind::kWait;
  wait.seconds = 3600;
  sleep.kind = ScriptItem::Kind::kSleep;
  // A power of two is exact in binary, so the == below fails only if the text loses digits.
  sleep.real_seconds = 0.125;
  snap.kind = ScriptItem::Kind::kSnap;
  ahead.kind = ScriptItem::Kind::kAhead;
  ScriptItem named = snap;
  named.name = "after the save";
  // The order matters: <ahead> must have a key right after it or parsing throws. The key chosen is
  // "<", which also has to survive being written as text.
  items.insert(items.end(), {wait, snap, sleep, ahead, C('<'), named});
  EXPECT_EQ(ParseKeyScript(FormatKeyScript(items), "formatted"), items);
}

// A snapshot may carry a name, kept as written (blanks around it dropped);
// <snap> alone has none.
TEST(KeyScriptTest, SnapshotsCarryTheirNames) {
  const auto items = ParseKeyScript("<snap>x<SNAP  after save ><snap Menu 2>", "t");
  // Stops the test here if the count is wrong, since the lines below index up to 3. Item 1 is the
  // typed x.
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].name, "");
  EXPECT_EQ(items[2].kind, ScriptItem::Kind::kSnap);
  // <SNAP> is accepted in capitals, but the case of the name itself is left alone, as "Menu 2"
  // shows.
  EXPECT_EQ(items[2].name, "after save");
  EXPECT_EQ(items[3].name, "Menu 2");
}

TEST(KeyScriptTest, TemporaryFileHoldsTheItems) {
  TempDir dir;
  const std::vector<ScriptItem> items = ParseKeyScript("Y<Enter><wait 5>x<F10>", "t");
  ::setenv("TMPDIR", dir.path().c_str(), 1);
  // Has to run while TMPDIR is set, since that is how the file lands in the test's own folder.
  const std::string path = WriteTemporaryKeyScript(items);
  ::unsetenv("TMPDIR");
  ASSERT_FALSE(path.empty());
  // A search backwards from position 0 can match only there, so this asks whether the path starts
  // with the folder.
  EXPECT_EQ(path.rfind(dir.path(), 0), 0u);
  EXPECT_EQ(LoadKeyScript(path), items);
  // A file that cannot be read throws the same type as a script with a mistake, so one handler
  // serves both.
  EXPECT_THROW(LoadKeyScript(dir.Path("missing")), KeyScriptError);
}

}  // namespace
}  // namespace orv
