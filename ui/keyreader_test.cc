#include "ui/keyreader.h"

#include <gtest/gtest.h>

#include <deque>

namespace orv {
namespace {

class ScriptedKeys : public Keyboard {
 public:
  explicit ScriptedKeys(std::deque<Key> keys) : keys_(std::move(keys)) {}
  Key ReadKey() override {
    // There must be a key left: front() on an empty deque is undefined. PollKey checks this before
    // it calls here.
    const Key k = keys_.front();
    keys_.pop_front();
    return k;
  }
  // Like a terminal, a key polled is taken from the input.
  std::optional<Key> PollKey() override {
    if (keys_.empty()) return std::nullopt;
    return ReadKey();
  }

 private:
  std::deque<Key> keys_;
};

TEST(KeyReaderTest, PolledAndUngotKeysComeBackInOrder) {
  ScriptedKeys source({Key::Char('a'), Key::Char('b')});
  KeyReader reader(source);
  EXPECT_EQ(reader.PollKey(), Key::Char('a'));
  // The polled 'a' already waits in the reader, so 'z' has to go in front of it; 'b' is still in
  // the source.
  reader.Unget(Key::Char('z'));
  EXPECT_EQ(reader.ReadKey(), Key::Char('z'));
  EXPECT_EQ(reader.ReadKey(), Key::Char('a'));
  EXPECT_EQ(reader.ReadKey(), Key::Char('b'));
}

// A global key read at a place where it applies runs and is passed over:
// the reader returns the key after it. Elsewhere it is an ordinary key.
TEST(KeyReaderTest, GlobalKeysRunWhereTheyApply) {
  const Key next = Key::Char('Z');
  ScriptedKeys source({});
  KeyReader reader(source);
  int dumps = 0, help_edits = 0, message_lines = 0;
  reader.AddGlobalKey({.key = Key::Char(1), .run = [&] { ++dumps; }});
  reader.AddGlobalKey({.key = Key::Char(205),
                       .run = [&] { ++help_edits; },
                       .uses_message_line = true,
                       .menus_only = true});
  const struct {
    Key key;
    KeyPlace place;
    GlobalKeyResult result;
    int dumps, help_edits;
  } cases[] = {
      {Key::Char(1), KeyPlace::kMenu, GlobalKeyResult::kDone, 1, 0},
      {Key::Char(1), KeyPlace::kField, GlobalKeyResult::kDone, 2, 0},
      {Key::Char(205), KeyPlace::kMenu, GlobalKeyResult::kMessageLineUsed, 2, 1},
      {Key::Char(205), KeyPlace::kField, GlobalKeyResult::kNotGlobal, 2, 1},
      {Key::Char('A'), KeyPlace::kMenu, GlobalKeyResult::kNotGlobal, 2, 1},
  };
  for (const auto& c : cases) {
    reader.Unget(next);
    reader.Unget(c.key);
    const int lines_before = message_lines;
    const Key read = reader.ReadKeyAt(c.place, [&] { ++message_lines; });
    if (c.result == GlobalKeyResult::kNotGlobal) {
      EXPECT_EQ(read, c.key) << int(c.key.ch);
      EXPECT_EQ(reader.ReadKey(), next);
    } else {
      EXPECT_EQ(read, next) << int(c.key.ch);
    }
    EXPECT_EQ(message_lines - lines_before, c.result == GlobalKeyResult::kMessageLineUsed ? 1 : 0)
        << int(c.key.ch);
    EXPECT_EQ(dumps, c.dumps);
    EXPECT_EQ(help_edits, c.help_edits);
  }
  // A key added again replaces what it did.
  reader.AddGlobalKey({.key = Key::Char(1), .run = [&] { dumps += 10; }});
  reader.Unget(next);
  reader.Unget(Key::Char(1));
  EXPECT_EQ(reader.ReadKeyAt(KeyPlace::kField), next);
  EXPECT_EQ(dumps, 12);
}

// Global keys in a row all run before the key that is none.
TEST(KeyReaderTest, GlobalKeysInARowAllRun) {
  ScriptedKeys source({Key::Char(1), Key::Char(1), Key::Char('x')});
  KeyReader reader(source);
  int dumps = 0;
  reader.AddGlobalKey({.key = Key::Char(1), .run = [&] { ++dumps; }});
  EXPECT_EQ(reader.ReadKeyAt(KeyPlace::kField), Key::Char('x'));
  EXPECT_EQ(dumps, 2);
}

}  // namespace
}  // namespace orv
