#include "platform/terminal_headless.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/cp437.h"
#include "platform/files.h"
#include "tests/test_support.h"

namespace orv {
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Writes `text` at (row, col) of the image, one byte per cell.
void Put(ScreenImage& image, int row, int col, std::string_view text, uint8_t attr = 7) {
  for (size_t i = 0; i < text.size(); ++i) {
    image.cells[row * kScreenCols + col + static_cast<int>(i)] =
        Cell{static_cast<uint8_t>(text[i]), attr};
  }
}

class HeadlessTerminalTest : public testing::Test {
 protected:
  HeadlessTerminalTest() : clock_(MakeFixedClock(DateTime{2026, 3, 1, 9, 0, 0})) {}

  std::unique_ptr<HeadlessTerminal> Make(std::string_view script) {
    return std::make_unique<HeadlessTerminal>(ParseKeyScript(script, "test"), *clock_,
                                              dir_.Path("screen.txt"));
  }

  TempDir dir_;
  std::unique_ptr<Clock> clock_;
};

TEST_F(HeadlessTerminalTest, SnapshotsAreTwentyFiveLinesThenDashes) {
  ScreenImage image;
  // A double-line box corner, a single line and a shade: code page 437 bytes.
  Put(image, 0, 0, "\xc9\xcd\xbb Hi");
  Put(image, 24, 75, "\xb0\xc4\xb3\x01\x00");
  auto t = Make("<snap>");
  t->Present(image);
  EXPECT_THROW(t->ReadKey(), KeysExhausted);

  const std::string text = ReadAll(dir_.Path("screen.txt"));
  const std::string one = SnapshotText(image);
  EXPECT_EQ(text, one + one);  // the <snap>, then the final screen
  std::vector<std::string> lines;
  std::stringstream s(one);
  for (std::string line; std::getline(s, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 26u);
  EXPECT_EQ(lines[0], "\u2554\u2550\u2557 Hi" + std::string(74, ' '));
  EXPECT_EQ(lines[24], std::string(75, ' ') + "\u2591\u2500\u2502\u263a ");
  EXPECT_EQ(lines[25], std::string(80, '-'));
  for (int r = 1; r < 24; ++r) EXPECT_EQ(lines[r], std::string(80, ' '));
}

TEST_F(HeadlessTerminalTest, SnapshotReadsBackAsTheSameBytes) {
  // Every byte of the code page, line drawing included, shows as a
  // character that leads back to it (00h shows as a blank).
  ScreenImage image;
  for (int i = 0; i < kScreenCells; ++i) image.cells[i].ch = static_cast<uint8_t>(i % 256);
  std::stringstream s(SnapshotText(image));
  std::string line;
  for (int row = 0; row < kScreenRows; ++row) {
    ASSERT_TRUE(std::getline(s, line));
    const auto bytes = Utf8ToCp437(line);
    ASSERT_TRUE(bytes.has_value()) << row;
    ASSERT_EQ(bytes->size(), 80u);
    for (int col = 0; col < kScreenCols; ++col) {
      const uint8_t want = image.cells[row * kScreenCols + col].ch;
      EXPECT_EQ(static_cast<uint8_t>((*bytes)[col]), want == 0 ? ' ' : want) << row << "," << col;
    }
  }
}

TEST_F(HeadlessTerminalTest, ActionsRunWhenTheProgramAsksForTheNextKey) {
  auto t = Make("a<wait 90><snap>b<wait 30>");
  ScreenImage image;
  EXPECT_EQ(t->ReadKey(), Key::Char('a'));
  EXPECT_EQ(clock_->Now(), (DateTime{2026, 3, 1, 9, 0, 0}));
  Put(image, 3, 0, "after a");
  t->Present(image);
  EXPECT_EQ(t->ReadKey(), Key::Char('b'));
  EXPECT_EQ(clock_->Now(), (DateTime{2026, 3, 1, 9, 1, 30}));
  ASSERT_EQ(t->snapshots().size(), 1u);
  EXPECT_NE(t->snapshots()[0].find("after a"), std::string::npos);

  // Out of keys: the last wait still happens, the final screen is written
  // once, and every further read throws.
  Put(image, 4, 0, "final");
  t->Present(image);
  EXPECT_THROW(t->ReadKey(), KeysExhausted);
  EXPECT_EQ(clock_->Now(), (DateTime{2026, 3, 1, 9, 2, 0}));
  EXPECT_THROW(t->ReadKey(), KeysExhausted);
  ASSERT_EQ(t->snapshots().size(), 2u);
  EXPECT_NE(t->snapshots()[1].find("final"), std::string::npos);
  EXPECT_EQ(ReadAll(dir_.Path("screen.txt")), t->snapshots()[0] + t->snapshots()[1]);
}

// Each snapshot keeps the name its <snap NAME> gave it; the final screen
// has none and is flagged.
TEST_F(HeadlessTerminalTest, SnapshotsKeepTheirNames) {
  auto t = Make("<snap first>a<snap>b<snap the third one>");
  EXPECT_FALSE(t->final_taken());
  EXPECT_EQ(t->ReadKey(), Key::Char('a'));
  EXPECT_EQ(t->ReadKey(), Key::Char('b'));
  EXPECT_THROW(t->ReadKey(), KeysExhausted);
  EXPECT_TRUE(t->final_taken());
  EXPECT_EQ(t->snapshot_names(), (std::vector<std::string>{"first", "", "the third one", ""}));
  EXPECT_EQ(t->snapshots().size(), 4u);
}

TEST_F(HeadlessTerminalTest, PollFindsOnlyTypedAheadKeys) {
  auto t = Make("x<ahead><Esc>Y");
  EXPECT_FALSE(t->PollKey());  // "x" is for a program that waits
  EXPECT_EQ(t->ReadKey(), Key::Char('x'));
  EXPECT_EQ(t->PollKey(), Key::Char(kEscChar));
  EXPECT_FALSE(t->PollKey());
  EXPECT_EQ(t->ReadKey(), Key::Char('Y'));
  EXPECT_FALSE(t->PollKey());  // never throws, even at the end
  EXPECT_THROW(t->ReadKey(), KeysExhausted);
}

TEST_F(HeadlessTerminalTest, ReleaseHandsTheRemainingKeysOn) {
  auto t = Make("ab<Enter><wait 5>c<F3><snap>");
  EXPECT_EQ(t->ReadKey(), Key::Char('a'));
  EXPECT_EQ(t->ReadKey(), Key::Char('b'));
  const auto settings = t->Release();
  ASSERT_EQ(settings.size(), 2u);
  EXPECT_EQ(settings[0].first, "ORVA_KEYS");
  EXPECT_EQ(settings[1].first, "ORVA_KEYS_HANDOFF");
  const std::string path = settings[0].second;
  EXPECT_EQ(LoadKeyScript(path), ParseKeyScript("<Enter><wait 5>c<F3><snap>", "x"));

  // The next program reads the file and removes it.
  ::setenv("ORVA_KEYS", path.c_str(), 1);
  ::setenv("ORVA_KEYS_HANDOFF", path.c_str(), 1);
  ::setenv("ORVA_SCREEN", dir_.Path("next.txt").c_str(), 1);
  auto next = MakeHeadlessTerminalFromEnvironment(*clock_);
  ::unsetenv("ORVA_KEYS");
  ::unsetenv("ORVA_SCREEN");
  EXPECT_FALSE(FileExists(path));
  EXPECT_EQ(std::getenv("ORVA_KEYS_HANDOFF"), nullptr);
  EXPECT_EQ(next->ReadKey(), Key::Char(kEnterChar));
  EXPECT_EQ(next->ReadKey(), Key::Char('c'));
  EXPECT_EQ(next->ReadKey(), Key::Extended(61));
  EXPECT_THROW(next->ReadKey(), KeysExhausted);
  EXPECT_EQ(next->snapshots().size(), 2u);
  EXPECT_TRUE(FileExists(dir_.Path("next.txt")));

  // When the other program did not start, the key file goes away and this
  // program carries on with its own keys.
  const std::string second = t->Release()[0].second;
  EXPECT_TRUE(FileExists(second));
  t->Resume();
  EXPECT_FALSE(FileExists(second));
  EXPECT_EQ(t->ReadKey(), Key::Char(kEnterChar));
}

TEST_F(HeadlessTerminalTest, EnvironmentErrorsAreReported) {
  const std::string keys = dir_.Path("keys.txt");
  std::ofstream(keys) << "ok\n<Bogus>";
  ::setenv("ORVA_KEYS", keys.c_str(), 1);
  ::unsetenv("ORVA_SCREEN");
  try {
    MakeHeadlessTerminalFromEnvironment(*clock_);
    ADD_FAILURE() << "no error";
  } catch (const KeyScriptError& e) {
    EXPECT_EQ(std::string(e.what()).rfind(keys + ":2:1: unknown key name <Bogus>", 0), 0u)
        << e.what();
  }
  // A key file that is not a hand-off copy stays.
  EXPECT_TRUE(FileExists(keys));
  std::ofstream(keys) << "ok";
  ::setenv("ORVA_SCREEN", dir_.Path("no/such/folder/screen.txt").c_str(), 1);
  EXPECT_THROW(MakeHeadlessTerminalFromEnvironment(*clock_), std::runtime_error);
  ::unsetenv("ORVA_SCREEN");
  ::unsetenv("ORVA_KEYS");
}

}  // namespace
}  // namespace orv
