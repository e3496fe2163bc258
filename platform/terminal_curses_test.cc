#include "platform/terminal_curses.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "tests/pseudoterminal.h"

namespace orv {
namespace {

void Put(ScreenImage& image, int row, int col, std::string_view text, uint8_t attr = 7) {
  for (size_t i = 0; i < text.size(); ++i) {
    image.cells[row * kScreenCols + col + static_cast<int>(i)] =
        Cell{static_cast<uint8_t>(text[i]), attr};
  }
}

bool Contains(const std::string& haystack, std::string_view needle) {
  return haystack.find(needle) != std::string::npos;
}

// A curses front end on a pseudo-terminal of the given type.
class CursesTerminalTest : public testing::Test {
 protected:
  void Start(const char* type = "xterm-256color", int rows = 25, int cols = 80) {
    pty_ = std::make_unique<PseudoTerminal>(rows, cols);
    CursesOptions options;
    options.in_fd = pty_->terminal_fd();
    options.out_fd = pty_->terminal_fd();
    options.term_type = type;
    options.process_handlers = false;
    options.escape_delay_ms = 20;
    try {
      terminal_ = std::make_unique<CursesTerminal>(options);
    } catch (const std::runtime_error& e) {
      GTEST_SKIP() << e.what();
    }
    pty_->TakeOutput();
  }

  void TearDown() override {
    terminal_.reset();
    pty_.reset();
  }

  std::unique_ptr<PseudoTerminal> pty_;
  std::unique_ptr<CursesTerminal> terminal_;
};

TEST_F(CursesTerminalTest, SendsOnlyWhatChanged) {
  Start();
  if (!terminal_) return;
  EXPECT_EQ(terminal_->colours(), 16);
  ScreenImage image;
  Put(image, 0, 0, "\xc9\xcd\xcd\xbb", 0x1F);  // a double-line frame, white on blue
  Put(image, 1, 0, "\xba Name: ", 0x1F);
  Put(image, 1, 8, "____", 0x70);
  image.cursor_row = 1;
  image.cursor_col = 8;
  terminal_->Present(image);
  const std::string first = pty_->TakeOutput();
  EXPECT_TRUE(Contains(first, "\u2554\u2550\u2550\u2557"));  // code page 437 as UTF-8
  EXPECT_TRUE(Contains(first, "Name:"));

  // One typed character in a field: the character, its colour, the cursor.
  Put(image, 1, 8, "J", 0x70);
  image.cursor_col = 9;
  terminal_->Present(image);
  const std::string typed = pty_->TakeOutput();
  EXPECT_TRUE(Contains(typed, "J"));
  EXPECT_LT(typed.size(), 64u) << testing::PrintToString(typed);

  // Nothing changed: nothing to send.
  terminal_->Present(image);
  EXPECT_EQ(pty_->TakeOutput(), "");
}

TEST_F(CursesTerminalTest, DecodesKeysAndTheLoneEsc) {
  Start();
  if (!terminal_) return;
  EXPECT_FALSE(terminal_->PollKey());
  pty_->Type("a\x1b[A\x1bOP\r\x7f\x1b[24~\x1b[23~");
  EXPECT_EQ(terminal_->ReadKey(), Key::Char('a'));
  EXPECT_EQ(terminal_->ReadKey(), Key::Extended(scan::kUp));
  EXPECT_EQ(terminal_->ReadKey(), Key::Extended(scan::kF1));
  EXPECT_EQ(terminal_->ReadKey(), Key::Char(kEnterChar));
  EXPECT_EQ(terminal_->ReadKey(), Key::Char(kBackspaceChar));
  EXPECT_EQ(terminal_->ReadKey(), Key::Char(kAlt205Char));
  EXPECT_EQ(terminal_->PollKey(), Key::Extended(scan::kCapsLock));
  // Esc alone is the Esc key once the escape delay has passed.
  pty_->Type("\x1b");
  EXPECT_EQ(terminal_->ReadKey(), Key::Char(kEscChar));
  pty_->Type("\x1b");
  EXPECT_EQ(terminal_->PollKey(), Key::Char(kEscChar));
  // Text arrives as UTF-8 and becomes code page 437.
  pty_->Type("\xc3\xa9");
  EXPECT_EQ(terminal_->ReadKey(), Key::Char(0x82));
}

TEST_F(CursesTerminalTest, SmallTerminalShowsAMessageUntilEnlarged) {
  Start();
  if (!terminal_) return;
  ScreenImage image;
  Put(image, 10, 10, "Client screen");
  terminal_->Present(image);
  pty_->TakeOutput();

  pty_->Resize(20, 70);
  terminal_->CheckSize();
  EXPECT_TRUE(terminal_->too_small());
  const std::string message = pty_->TakeOutput();
  EXPECT_TRUE(Contains(message, "80 columns and 25 rows")) << message;
  EXPECT_TRUE(Contains(message, "70 columns and 20 rows")) << message;
  // Keys typed at a screen that cannot be seen are not taken.
  pty_->Type("x");
  EXPECT_FALSE(terminal_->PollKey());
  // Drawing goes on in the image and shows once the terminal is large enough.
  Put(image, 11, 10, "Second line");
  terminal_->Present(image);
  EXPECT_FALSE(Contains(pty_->TakeOutput(), "Second line"));

  pty_->Resize(30, 100);
  terminal_->CheckSize();
  EXPECT_FALSE(terminal_->too_small());
  const std::string redrawn = pty_->TakeOutput();
  EXPECT_TRUE(Contains(redrawn, "Client screen"));
  EXPECT_TRUE(Contains(redrawn, "Second line"));
  pty_->Type("y");
  EXPECT_EQ(terminal_->ReadKey(), Key::Char('y'));
}

TEST_F(CursesTerminalTest, LeavesTheTerminalClean) {
  Start();
  if (!terminal_) return;
  ScreenImage image;
  image.cursor.visible = false;
  Put(image, 0, 0, "x");
  terminal_->Present(image);
  pty_->TakeOutput();
  terminal_.reset();
  const std::string out = pty_->TakeOutput();
  EXPECT_TRUE(Contains(out, "\x1b[?1049l")) << testing::PrintToString(out);  // normal screen
  EXPECT_TRUE(Contains(out, "\x1b[?25h")) << testing::PrintToString(out);    // cursor shown
}

// Whether the last DEC private mode 25 sequence (CSI ? ... 25 ... h / l)
// in `bytes` shows the cursor; nullopt when there is none.
std::optional<bool> CursorShownBy(const std::string& bytes) {
  std::optional<bool> shown;
  for (size_t i = bytes.find("\x1b[?"); i != std::string::npos; i = bytes.find("\x1b[?", i + 1)) {
    size_t end = i + 3;
    while (end < bytes.size() &&
           (std::isdigit(static_cast<unsigned char>(bytes[end])) || bytes[end] == ';')) {
      ++end;
    }
    if (end >= bytes.size() || (bytes[end] != 'h' && bytes[end] != 'l')) continue;
    const std::string params = ";" + bytes.substr(i + 3, end - i - 3) + ";";
    if (params.find(";25;") != std::string::npos) shown = bytes[end] == 'h';
  }
  return shown;
}

// After a screen that hides the cursor, the next field shows it again,
// whether the program asks for the normal or the block (very visible)
// cursor, on every terminal type; where the terminal has a block form of
// its own (the console), that form is used.
TEST(CursesCursorTest, HiddenCursorComesBackOnEveryTerminalType) {
  const struct {
    const char* type;
    CursorShape shape;
    const char* also_sent;  // the terminal's own form of that cursor, or ""
  } kCases[] = {
      {"xterm-256color", CursorShape{6, 7, true}, ""},
      {"xterm-256color", CursorShape{0, 7, true}, ""},
      {"tmux-256color", CursorShape{6, 7, true}, ""},
      {"tmux-256color", CursorShape{0, 7, true}, ""},
      {"screen", CursorShape{6, 7, true}, ""},
      {"screen", CursorShape{0, 7, true}, ""},
      {"linux", CursorShape{6, 7, true}, "\x1b[?0c"},
      {"linux", CursorShape{0, 7, true}, "\x1b[?8c"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.type) + (c.shape.start == 0 ? " block" : " normal"));
    PseudoTerminal pty(25, 80);
    CursesOptions options;
    options.in_fd = pty.terminal_fd();
    options.out_fd = pty.terminal_fd();
    options.term_type = c.type;
    options.process_handlers = false;
    std::unique_ptr<CursesTerminal> terminal;
    try {
      terminal = std::make_unique<CursesTerminal>(options);
    } catch (const std::runtime_error& e) {
      std::printf("no terminal description for %s here: %s\n", c.type, e.what());
      continue;
    }
    ScreenImage image;
    Put(image, 5, 10, "Menu");
    image.cursor.visible = false;
    terminal->Present(image);
    EXPECT_EQ(CursorShownBy(pty.TakeOutput()), false) << "the menu hides the cursor";
    for (int round = 0; round < 2; ++round) {
      image.cursor = c.shape;
      image.cursor_row = 6;
      image.cursor_col = 12;
      terminal->Present(image);
      const std::string shown = pty.TakeOutput();
      EXPECT_EQ(CursorShownBy(shown), true)
          << "round " << round << ": " << testing::PrintToString(shown);
      if (*c.also_sent) {
        EXPECT_TRUE(Contains(shown, c.also_sent)) << testing::PrintToString(shown);
      }
      image.cursor.visible = false;
      terminal->Present(image);
      EXPECT_EQ(CursorShownBy(pty.TakeOutput()), false);
    }
  }
}

TEST(CursesCursorTest, VeryVisibleOnlyWhereItIsAFormOfItsOwn) {
  const struct {
    const char* cvvis;
    const char* cnorm;
    bool very_visible;
  } kCases[] = {
      {"\x1b[?25h\x1b[?8c", "\x1b[?25h\x1b[?0c", true},   // the console's block
      {"\x1b[?12;25h", "\x1b[?12l\x1b[?25h", false},      // blinking only
      {"\x1b[34l", "\x1b[34h\x1b[?25h", false},           // blinking, cursor left hidden
      {nullptr, "\x1b[?25h", false},                      // none
      {"\x1b[?25h", "\x1b[?25h", false},                  // the same as the normal one
      {"\x1b[?25h\x1b[?8c$<10>", "\x1b[?25h$<5>", true},  // padding is no difference
      {"\x1b[?25h$<10>", "\x1b[?25h$<5>", false},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(HasVeryVisibleCursor(c.cvvis, c.cnorm), c.very_visible)
        << testing::PrintToString(c.cvvis ? c.cvvis : "(none)");
  }
}

TEST_F(CursesTerminalTest, TheLastScreensTextStaysOnTheNormalScreen) {
  Start();
  if (!terminal_) return;
  ScreenImage image;
  Put(image, 0, 0, "Windows File not found");
  Put(image, 2, 4, "\xc9\xcd\xbb");
  terminal_->Present(image);
  pty_->TakeOutput();
  terminal_->Finish(image);
  const std::string out = pty_->TakeOutput();
  const size_t normal = out.find("\x1b[?1049l");
  ASSERT_NE(normal, std::string::npos) << testing::PrintToString(out);
  EXPECT_EQ(out.substr(out.find('W', normal)),
            "Windows File not found\r\n\r\n    \u2554\u2550\u2557\r\n")
      << testing::PrintToString(out);
  terminal_.reset();
  EXPECT_FALSE(Contains(pty_->TakeOutput(), "Windows")) << "written once";
}

TEST_F(CursesTerminalTest, EightColourTerminalUsesBoldForBright) {
  Start("xterm");
  if (!terminal_) return;
  EXPECT_EQ(terminal_->colours(), 8);
  ScreenImage image;
  Put(image, 0, 0, "W", 0x0F);
  terminal_->Present(image);
  const std::string out = pty_->TakeOutput();
  EXPECT_TRUE(Contains(out, "W"));
  EXPECT_TRUE(Contains(out, "\x1b[1m") || Contains(out, ";1m") || Contains(out, "[1;"))
      << testing::PrintToString(out);
}

}  // namespace
}  // namespace orv
