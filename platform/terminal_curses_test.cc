#include "platform/terminal_curses.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/pseudoterminal.h"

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
