#include "ui/console.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace orv {
namespace {

// Records what the console does, in order, and hands out queued keys.
class RecordingTerminal final : public Terminal {
 public:
  void Present(const ScreenImage& image) override {
    events.push_back("present " + std::string(1, static_cast<char>(image.cells[0].ch)));
  }
  Key ReadKey() override {
    events.push_back("read");
    if (keys.empty()) throw KeysExhausted();
    const Key k = keys.front();
    keys.pop_front();
    return k;
  }
  std::optional<Key> PollKey() override {
    events.push_back("poll");
    if (keys.empty()) return std::nullopt;
    const Key k = keys.front();
    keys.pop_front();
    return k;
  }
  void Beep() override { events.push_back("beep"); }

  std::deque<Key> keys;
  std::vector<std::string> events;
};

TEST(ConsoleTest, HooksThenPresentThenRead) {
  ScreenImage image;
  RecordingTerminal terminal;
  Console console(image, terminal);
  const int hook = console.AddPreWaitHook([&] { terminal.events.push_back("end snapshot"); });
  terminal.keys = {Key::Char('q'), Key::Char('r')};
  image.cells[0].ch = 'A';
  EXPECT_EQ(console.ReadKey(), Key::Char('q'));
  EXPECT_EQ(terminal.events, (std::vector<std::string>{"end snapshot", "present A", "read"}));

  // Polling shows the screen but does not end the snapshot: nothing waits.
  terminal.events.clear();
  image.cells[0].ch = 'B';
  EXPECT_EQ(console.PollKey(), Key::Char('r'));
  EXPECT_EQ(console.PollKey(), std::nullopt);
  EXPECT_EQ(terminal.events, (std::vector<std::string>{"present B", "poll", "present B", "poll"}));

  console.RemoveHook(hook);
  terminal.events.clear();
  EXPECT_THROW(console.ReadKey(), KeysExhausted);
  EXPECT_EQ(terminal.events, (std::vector<std::string>{"present B", "read"}));
}

TEST(ConsoleTest, LockKeysChangeTheFlagsAndNeverReachAScreen) {
  ScreenImage image;
  RecordingTerminal terminal;
  Console console(image, terminal);
  std::vector<KeyboardFlags> seen;
  console.AddFlagsHook([&](const KeyboardFlags& f) {
    seen.push_back(f);
    image.cells[0].ch = f.caps_lock ? 'C' : 'c';  // the status indicator redraws itself
  });
  terminal.keys = {Key::Char('a'),
                   Key::Extended(scan::kCapsLock),
                   Key::Char('a'),
                   Key::Char('Z'),
                   Key::Char('1'),
                   Key::Char(0x84),
                   Key::Extended(scan::kNumLock),
                   Key::Extended(scan::kCapsLock),
                   Key::Char('b')};
  EXPECT_EQ(console.ReadKey(), Key::Char('a'));
  terminal.events.clear();
  EXPECT_EQ(console.ReadKey(), Key::Char('A'));  // Caps Lock on: letters upper case
  // The lock key is taken in and the indicator shown before waiting again.
  EXPECT_EQ(terminal.events, (std::vector<std::string>{"present  ", "read", "present C", "read"}));
  EXPECT_EQ(console.ReadKey(), Key::Char('Z'));
  EXPECT_EQ(console.ReadKey(), Key::Char('1'));
  EXPECT_EQ(console.ReadKey(), Key::Char(0x84));  // only a to z change
  EXPECT_EQ(console.PollKey(), Key::Char('b'));   // Num Lock and Caps Lock off again
  EXPECT_EQ(seen, (std::vector<KeyboardFlags>{{true, false}, {true, true}, {false, true}}));
  EXPECT_EQ(terminal.keyboard_flags(), (KeyboardFlags{false, true}));

  // Setting the flags to what they are already is no change.
  console.SetFlags({false, true});
  EXPECT_EQ(seen.size(), 3u);
  console.SetFlags({true, true});
  EXPECT_EQ(seen.size(), 4u);
  EXPECT_TRUE(console.flags().caps_lock);
  EXPECT_EQ(KeyboardFlagByte(console.flags()), 0x60);
  EXPECT_EQ(KeyboardFlagsFromByte(0x40), (KeyboardFlags{true, false}));
}

// Keeps the image presented last.
class ShownTerminal final : public Terminal {
 public:
  void Present(const ScreenImage& image) override { shown = image; }
  Key ReadKey() override { return Key::Char('k'); }
  std::optional<Key> PollKey() override { return std::nullopt; }
  void Beep() override {}
  // The first character of row 25 as presented.
  char MessageRowStart() const {
    return static_cast<char>(shown.cells[static_cast<size_t>(kScreenCells - kScreenCols)].ch);
  }
  ScreenImage shown;
};

// A held row 25 is shown while the image's row is blank or the same as
// held, and goes when something else is written there, when it is let go
// and when a key arrives.
TEST(ConsoleTest, AHeldMessageRowStaysUntilAKeyOrOtherText) {
  const size_t row25 = static_cast<size_t>(kScreenCells - kScreenCols);
  const struct {
    const char* what;
    char after;    // row 25's first character after the hold (' ': blank)
    bool release;  // let go before presenting
    char shown;    // what the terminal shows
    bool held;     // still held after presenting
  } kCases[] = {
      {"cleared", ' ', false, 'M', true},
      {"written again", 'M', false, 'M', true},
      {"other text", 'Q', false, 'Q', false},
      {"let go", ' ', true, ' ', false},
  };
  for (const auto& c : kCases) {
    ScreenImage image;
    ShownTerminal terminal;
    Console console(image, terminal);
    image.cells[row25].ch = 'M';
    console.HoldMessageRow();
    image.cells[row25].ch = static_cast<uint8_t>(c.after);
    if (c.release) console.ReleaseMessageRow();
    console.Flush();
    EXPECT_EQ(terminal.MessageRowStart(), c.shown) << c.what;
    EXPECT_EQ(console.message_row_held(), c.held) << c.what;
  }
  ScreenImage image;
  ShownTerminal terminal;
  Console console(image, terminal);
  image.cells[row25].ch = 'M';
  console.HoldMessageRow();
  image.cells[row25].ch = ' ';
  console.ReadKey();
  EXPECT_FALSE(console.message_row_held()) << "a key ends the hold";
  console.Flush();
  EXPECT_EQ(terminal.MessageRowStart(), ' ');
}

}  // namespace
}  // namespace orv
