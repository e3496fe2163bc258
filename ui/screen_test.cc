#include "ui/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <vector>

#include "formats/memoryimage.h"
#include "formats/text.h"
#include "platform/cp437.h"

namespace orv {
namespace {

struct TestWindow {
  int save_offset;
  int row;
  int column;
  int rows;
  int columns;
  uint8_t ch;    // every cell of the window shows this character ...
  uint8_t attr;  // ... in this attribute
};

// The bytes of a window file holding `windows` as windows 1, 2, ...; for
// the contact manager the list is padded to 53 windows of 1 x 1 cell.
std::vector<uint8_t> WindowFileBytes(std::vector<TestWindow> windows, ProgramKind kind) {
  if (kind == ProgramKind::kContactManager) {
    while (windows.size() < kContactWindowCount) windows.push_back({0, 1, 1, 1, 1, '.', 0x07});
  }
  std::vector<uint8_t> image;
  for (const TestWindow& w : windows) {
    AppendRecordHeader(
        WindowRecordHeader{.save_offset = static_cast<uint16_t>(w.save_offset),
                           .screen_offset = static_cast<uint16_t>(ScreenOffset(w.row, w.column)),
                           .rows = static_cast<uint16_t>(w.rows),
                           .columns = static_cast<uint16_t>(w.columns)},
        &image);
    for (int k = 0; k < w.rows * w.columns; ++k) {
      image.push_back(w.ch);
      image.push_back(w.attr);
    }
  }
  return EncodeMemoryImage(MemoryImage{.data = image});
}

// A screen where every cell differs from its neighbours in character and
// attribute, so that any misplaced byte shows.
void PaintPattern(VideoBuffer& video) {
  for (int cell = 0; cell < kScreenCells; ++cell) {
    video.SetCell(RowOf(cell), ColOf(cell),
                  Cell{static_cast<uint8_t>('!' + cell % 90), static_cast<uint8_t>(cell % 251)});
  }
}

class ScreenKitTest : public ::testing::Test {
 protected:
  void Load(std::vector<TestWindow> windows) {
    const WindowLoad load = kit_.LoadWindowBytes(
        WindowFileBytes(std::move(windows), kit_.variant().windows), "TEST.WIN");
    ASSERT_TRUE(load.ok()) << load.message;
  }
  // The cells of a rectangle, row by row.
  std::vector<Cell> Block(int row, int column, int rows, int columns) const {
    std::vector<Cell> cells;
    for (int r = row; r < row + rows; ++r) {
      for (int c = column; c < column + columns; ++c) cells.push_back(video_.CellAt(r, c));
    }
    return cells;
  }

  VideoBuffer video_;
  ScreenKit kit_{video_, kContactManagerScreen};
};

TEST_F(ScreenKitTest, ShowThenHideRestoresScreenAndAttributesExactly) {
  // Two overlapping windows with their own save places, hidden in reverse
  // order.
  Load({{0, 3, 5, 6, 20, 'A', 0x1F}, {400, 5, 10, 4, 30, 'B', 0x4E}});
  PaintPattern(video_);
  const ScreenImage before = video_.image();

  ASSERT_TRUE(kit_.ShowWindow(1));
  EXPECT_EQ(video_.CellAt(3, 5), (Cell{'A', 0x1F}));
  EXPECT_EQ(video_.CellAt(8, 24), (Cell{'A', 0x1F}));
  EXPECT_EQ(video_.CellAt(8, 25), before.cells[CellNumber(8, 25)]);
  EXPECT_EQ(video_.CellAt(9, 5), before.cells[CellNumber(9, 5)]);

  ASSERT_TRUE(kit_.ShowWindow(2));
  EXPECT_EQ(video_.CellAt(5, 10), (Cell{'B', 0x4E}));
  EXPECT_EQ(video_.CellAt(5, 9), (Cell{'A', 0x1F}));

  ASSERT_TRUE(kit_.HideWindow(2));
  EXPECT_EQ(video_.CellAt(5, 10), (Cell{'A', 0x1F}));  // window 1 shows again
  ASSERT_TRUE(kit_.HideWindow(1));
  EXPECT_EQ(video_.image().cells, before.cells);
}

TEST_F(ScreenKitTest, ShowingTwiceThenHidingLeavesTheWindowDrawn) {
  Load({{0, 10, 30, 3, 10, 'W', 0x70}});
  PaintPattern(video_);
  const std::vector<Cell> under = Block(10, 30, 3, 10);

  kit_.ShowWindow(1);
  const std::vector<Cell> drawn = Block(10, 30, 3, 10);
  kit_.ShowWindow(1);  // saves the window's own cells over the background
  kit_.HideWindow(1);
  EXPECT_EQ(Block(10, 30, 3, 10), drawn);
  EXPECT_NE(Block(10, 30, 3, 10), under);

  // The save place now holds the window too, so hiding again changes
  // nothing: the background is lost, as the programs always had it.
  kit_.HideWindow(1);
  EXPECT_EQ(Block(10, 30, 3, 10), drawn);
}

TEST_F(ScreenKitTest, UnknownWindowNumbersDrawNothing) {
  Load({{0, 1, 1, 2, 2, 'X', 0x07}});
  PaintPattern(video_);
  const ScreenImage before = video_.image();
  EXPECT_FALSE(kit_.ShowWindow(0));
  EXPECT_FALSE(kit_.ShowWindow(54));
  EXPECT_FALSE(kit_.HideWindow(-1));
  EXPECT_EQ(video_.image().cells, before.cells);
}

TEST_F(ScreenKitTest, WindowsAreCutAtTheScreenEdges) {
  // The swap is asked for directly: window files never hold windows off
  // the screen, but a caller's arithmetic may.
  std::span<uint8_t> buf = kit_.window_buffer().bytes();
  for (int k = 0; k < 2 * 5 * 10; k += 2) {
    buf[static_cast<size_t>(k)] = 'R';
    buf[static_cast<size_t>(k + 1)] = 0x2F;
  }
  PaintPattern(video_);
  const ScreenImage before = video_.image();
  const int save = static_cast<int>(kit_.window_buffer().save_area_start());

  // 5 x 10 cells from row 23, column 76: only rows 23-25, columns 76-80.
  kit_.SwapBlock(save, ScreenOffset(23, 76), 0, 5, 10);
  for (int r = 1; r <= kScreenRows; ++r) {
    for (int c = 1; c <= kScreenCols; ++c) {
      const bool inside = r >= 23 && c >= 76;
      const Cell expected = inside ? Cell{'R', 0x2F} : before.cells[CellNumber(r, c)];
      ASSERT_EQ(video_.CellAt(r, c), expected) << r << "," << c;
    }
  }
  // Nothing wrapped onto the start of the next row.
  EXPECT_EQ(video_.CellAt(24, 1), before.cells[CellNumber(24, 1)]);

  // The cells that were shown go back; the cut-off ones never moved.
  kit_.SwapBlock(save, ScreenOffset(23, 76), save, 5, 10);
  EXPECT_EQ(video_.image().cells, before.cells);
}

TEST_F(ScreenKitTest, SwapsNeverReachPastTheWindowBuffer) {
  PaintPattern(video_);
  const ScreenImage before = video_.image();
  const int end = static_cast<int>(kWindowBufferBytes);
  // Source past the end, save place past the end, negative offsets: the
  // cells concerned are skipped and the screen stays as it was.
  kit_.SwapBlock(0, 0, end - 4, 1, 10);  // source runs out after 2 cells
  EXPECT_NE(video_.CellAt(1, 1), before.cells[0]);
  EXPECT_EQ(video_.CellAt(1, 3), before.cells[2]);
  kit_.SwapBlock(0, 0, 0, 0, 0);
  kit_.SwapBlock(end, ScreenOffset(5, 1), 0, 1, 80);
  kit_.SwapBlock(-1000, ScreenOffset(6, 1), -1000, 1, 80);
  for (int c = 1; c <= 80; ++c) {
    EXPECT_EQ(video_.CellAt(5, c), before.cells[CellNumber(5, c)]);
    EXPECT_EQ(video_.CellAt(6, c), before.cells[CellNumber(6, c)]);
  }
}

TEST_F(ScreenKitTest, LinearWritesRunOnToTheNextRowAndStopAtTheEnd) {
  video_.Clear();
  kit_.WriteAt("ABCDE", 10, 78, 0x1E);
  EXPECT_EQ(video_.Text(10, 78, 3), "ABC");
  EXPECT_EQ(video_.Text(11, 1, 2), "DE");
  EXPECT_EQ(video_.CellAt(11, 2).attr, 0x1E);

  kit_.WriteAt("0123456789", 25, 75, 0x70);
  EXPECT_EQ(video_.Text(25, 75, 6), "012345");
  kit_.WriteAt("x", 26, 1, 0x07);
  kit_.WriteAt("x", 1, 81, 0x07);
  kit_.WriteAt("x", 0, 1, 0x07);

  // FillCells runs over the end of the screen: the last cell is written,
  // nothing beyond it.
  kit_.FillCells(10, kScreenBytes - 6, '#');
  EXPECT_EQ(video_.Text(25, 78, 3), "###");
  kit_.FillCells(3, -4, '@');  // starts before the screen: only cell 0
  EXPECT_EQ(video_.Text(1, 1, 2), "@ ");

  const std::array<std::string, 3> strings = {"first", "last", "never"};
  const std::array<int, 3> offsets = {ScreenOffset(3, 1), kScreenBytes - 4, -2};
  kit_.WriteStrings(strings, offsets, 3, 0x0F);
  EXPECT_EQ(video_.Text(3, 1, 6), "first ");
  EXPECT_EQ(video_.Text(25, 79, 2), "la");
  EXPECT_EQ(video_.CellAt(1, 1).ch, 'e');  // "never" from offset -2: "e" lands in cell 0
  // A count larger than the lists is cut to them.
  kit_.WriteStrings(strings, offsets, 99, 0x0F);
}

TEST_F(ScreenKitTest, FillCellsRecoloursOrOverwrites) {
  video_.Clear();
  kit_.WriteAt("Menu item", 6, 4, 0x0E);
  kit_.FillCells(20, ScreenOffset(6, 4) + 1, 0x70);  // odd start: attributes
  EXPECT_EQ(video_.Text(6, 4, 9), "Menu item");
  EXPECT_EQ(video_.CellAt(6, 4).attr, 0x70);
  EXPECT_EQ(video_.CellAt(6, 23).attr, 0x70);
  EXPECT_EQ(video_.CellAt(6, 24).attr, 0x07);
  kit_.Recolour(6, 4, 20, 0x0E);
  EXPECT_EQ(video_.CellAt(6, 23).attr, 0x0E);

  kit_.FillCells(4, ScreenOffset(6, 4), '-');  // even start: characters
  EXPECT_EQ(video_.Text(6, 4, 9), "---- item");
  EXPECT_EQ(video_.CellAt(6, 4).attr, 0x0E);
}

TEST(ScreenMessageTest, FlashMessageOfTheContactManager) {
  VideoBuffer video;
  std::string shown;
  std::vector<std::pair<int, int>> tones;
  int beeps = 0;
  int discards = 0;
  ScreenHooks hooks{
      .beep = [&] { ++beeps; },
      .tone =
          [&](int hz, int ticks) {
            tones.emplace_back(hz, ticks);
            shown = video.RowText(kMessageRow);
          },
      .keyboard_flags = nullptr,
      .discard_keys = [&] { ++discards; },
  };
  ScreenKit kit(video, kContactManagerScreen, hooks);
  kit.set_message_attribute(0x1E);
  video.Locate(10, 20, false);

  kit.ShowMessage("*** BOUNDARY LIMIT ***");
  EXPECT_EQ(shown, PadRight("*** BOUNDARY LIMIT ***", 80));
  EXPECT_EQ(tones, (std::vector<std::pair<int, int>>{{3000, 1}}));
  EXPECT_EQ(beeps, 0);
  EXPECT_EQ(discards, 0);
  EXPECT_EQ(video.RowText(kMessageRow), std::string(80, ' '));
  EXPECT_EQ(video.CellAt(kMessageRow, 1).attr, 0x1E);
  EXPECT_EQ(video.CellAt(kMessageRow, 80).attr, 0x1E);
  EXPECT_EQ(video.cursor_row(), 10);
  EXPECT_EQ(video.cursor_col(), 20);
  EXPECT_TRUE(video.cursor_visible());
}

TEST(ScreenMessageTest, FlashMessageOfTheSystemMenu) {
  VideoBuffer video;
  std::string shown;
  uint8_t attr_shown = 0;
  int discards = 0;
  uint8_t flags = kCapsLockFlag;
  ScreenHooks hooks{
      .beep =
          [&] {
            shown = video.RowText(kMessageRow);
            attr_shown = video.CellAt(kMessageRow, 1).attr;
          },
      .tone = nullptr,
      .keyboard_flags = [&] { return flags; },
      .discard_keys = [&] { ++discards; },
  };
  ScreenKit kit(video, kSystemMenuScreen, hooks);
  EXPECT_EQ(kit.message_attribute(), kAttrSysMenuMessageLine);
  video.Locate(4, 67, true);

  kit.ShowMessage("Bad Date ! ");
  EXPECT_EQ(shown.substr(0, 12), "Bad Date !  ");
  EXPECT_EQ(attr_shown, kAttrMessage);
  EXPECT_EQ(discards, 1);
  EXPECT_EQ(video.Text(kMessageRow, 1, 69), std::string(69, ' '));
  EXPECT_EQ(video.Text(kMessageRow, 70, 10), "CAPS EDIT ");
  EXPECT_EQ(video.CellAt(kMessageRow, 70).attr, kAttrMessage);
  EXPECT_EQ(video.CellAt(kMessageRow, 69).attr, kAttrSysMenuMessageLine);
  EXPECT_EQ(video.CursorCell(), CellNumber(4, 67));
}

TEST(ScreenMessageTest, ClearMessageLinePutsTheCursorAtItsStart) {
  VideoBuffer video;
  ScreenKit kit(video, kSystemMenuScreen);
  kit.WriteAt("Are you sure (Y/N)? ", kMessageRow, 1, 0x70);
  video.Locate(3, 3, false);
  kit.ClearMessageLine();
  EXPECT_EQ(video.RowText(kMessageRow), std::string(80, ' '));
  EXPECT_EQ(video.CellAt(kMessageRow, 40).attr, 0x0A);
  EXPECT_EQ(video.CursorCell(), CellNumber(25, 1));
  EXPECT_TRUE(video.cursor_visible());
}

TEST(StatusIndicatorTest, TextsAndQuietMode) {
  struct Case {
    uint8_t flags;
    const char* text;
  } cases[] = {
      {0x00, "caps EDIT "},
      {kCapsLockFlag, "CAPS EDIT "},
      {kNumLockFlag, "caps NUM  "},
      {kCapsLockFlag | kNumLockFlag | 0x13, "CAPS NUM  "},
  };
  for (const Case& c : cases) EXPECT_EQ(StatusIndicatorText(c.flags), c.text) << int{c.flags};

  VideoBuffer video;
  uint8_t flags = kNumLockFlag;
  ScreenKit kit(video, kSystemMenuScreen, ScreenHooks{.keyboard_flags = [&] { return flags; }});
  video.Locate(7, 7, true);
  EXPECT_TRUE(kit.KeyboardFlagsChanged());
  kit.UpdateStatusIndicator();
  EXPECT_FALSE(kit.KeyboardFlagsChanged());
  EXPECT_EQ(video.Text(25, 70, 10), "caps NUM  ");
  EXPECT_EQ(video.CursorCell(), CellNumber(7, 7));

  flags = kCapsLockFlag;
  kit.set_quiet(true);
  EXPECT_TRUE(kit.KeyboardFlagsChanged());
  kit.UpdateStatusIndicator();  // remembered, not drawn
  EXPECT_FALSE(kit.KeyboardFlagsChanged());
  EXPECT_EQ(kit.last_keyboard_flags(), kCapsLockFlag);
  EXPECT_EQ(video.Text(25, 70, 10), "caps NUM  ");
}

TEST(VideoSegmentTest, MonochromeShowsAttributesAsTheMonochromeAdapter) {
  struct Case {
    uint8_t attr;
    uint8_t shown;
  } cases[] = {
      {0x00, 0x00}, {0x08, 0x00}, {0x88, 0x00}, {0x07, 0x07}, {0x0A, 0x0F}, {0x0E, 0x0F},
      {0x0F, 0x0F}, {0x1F, 0x0F}, {0x17, 0x07}, {0x70, 0x70}, {0x78, 0x70}, {0xF0, 0xF0},
      {0x87, 0x87}, {0x01, 0x07}, {0x4E, 0x0F}, {0x60, 0x07},
  };
  for (const Case& c : cases) EXPECT_EQ(MonochromeAttribute(c.attr), c.shown) << int{c.attr};
  for (int a = 0; a < 256; ++a) {
    const uint8_t once = MonochromeAttribute(static_cast<uint8_t>(a));
    ASSERT_EQ(MonochromeAttribute(once), once) << a;
  }

  VideoBuffer mono(VideoSegment::kMonochrome);
  EXPECT_TRUE(mono.monochrome());
  EXPECT_EQ(static_cast<uint16_t>(mono.segment()), 0xB000);
  ScreenKit kit(mono, kSystemMenuScreen);
  kit.WriteAt("Menu", 2, 1, 0x0E);
  kit.Recolour(3, 1, 4, 0x70);
  EXPECT_EQ(mono.CellAt(2, 1).attr, 0x0F);
  EXPECT_EQ(mono.CellAt(3, 1).attr, 0x70);
  EXPECT_EQ(mono.CellAt(1, 1).attr, 0x07);

  VideoBuffer colour;
  EXPECT_EQ(static_cast<uint16_t>(colour.segment()), 0xB800);
  colour.SetByte(1, 0x0E);
  EXPECT_EQ(colour.ByteAt(1), 0x0E);
}

TEST(VideoBufferTest, CursorAndConsoleOutput) {
  VideoBuffer video;
  video.Locate(25, 79, true);
  EXPECT_EQ(video.CursorCell(), 1998);
  video.Print("Hello", 0x07);  // "He" fits, the rest is dropped
  EXPECT_EQ(video.Text(25, 79, 2), "He");
  EXPECT_EQ(video.CursorCell(), 1999);

  video.SetCursor(3, 78);
  video.Print("wrap", 0x1F);
  EXPECT_EQ(video.Text(3, 78, 3), "wra");
  EXPECT_EQ(video.Text(4, 1, 1), "p");
  EXPECT_EQ(video.cursor_row(), 4);
  EXPECT_EQ(video.cursor_col(), 2);

  video.SetCursor(0, 100);
  EXPECT_EQ(video.cursor_row(), 1);
  EXPECT_EQ(video.cursor_col(), 80);
  video.SetCursorCell(CellNumber(12, 40));
  EXPECT_EQ(video.image().cursor_row, 11);  // the image is 0-based
  EXPECT_EQ(video.image().cursor_col, 39);
  video.SetCursorShape(0, 7);
  EXPECT_EQ(video.cursor_shape().start, 0);
  EXPECT_EQ(video.cursor_shape().end, 7);

  EXPECT_EQ(video.ByteAt(-1), 0);
  EXPECT_EQ(video.ByteAt(kScreenBytes), 0);
  video.SetByte(kScreenBytes, 'x');  // dropped
  EXPECT_EQ(video.CellAt(26, 1), Cell{});
}

TEST(VideoBufferTest, ScreenAsText) {
  VideoBuffer video;
  video.SetCell(1, 1, Cell{0xC9, 0x07});
  video.SetCell(1, 2, Cell{0xCD, 0x07});
  video.SetCell(25, 80, Cell{0x10, 0x07});
  const std::string lines = video.Utf8Lines();
  EXPECT_EQ(lines.substr(0, 6), "\u2554\u2550");
  EXPECT_EQ(lines.substr(lines.size() - 4), "\u25BA\n");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 25);
}

TEST(ScreenHelpersTest, GeometryGlyphsAndSmallOperations) {
  EXPECT_EQ(RowOf(0), 1);
  EXPECT_EQ(ColOf(0), 1);
  EXPECT_EQ(RowOf(1999), 25);
  EXPECT_EQ(ColOf(1999), 80);
  EXPECT_EQ(RowOf(CellNumber(13, 15)), 13);
  EXPECT_EQ(ColOf(CellNumber(13, 15)), 15);
  EXPECT_EQ(ScreenOffset(25, 80), 3998);
  EXPECT_EQ(ScreenOffset(13, 15), 2 * CellNumber(13, 15));

  EXPECT_EQ(kArrowsHint, std::string_view("[\x18] [\x19]", 7));
  EXPECT_EQ(kEnterGlyph, std::string_view("[\x11\xC4\xD9]", 5));
  EXPECT_EQ(FieldTitleMarker("Memo"), "\x10 Memo \x11");

  std::string s = "abc xyz {az} \x84\x81";
  UppercaseInPlace(s);
  EXPECT_EQ(s, "ABC XYZ {AZ} \x84\x81");

  const std::vector<uint8_t> help = {'l', 'i', 'n', 'e', '1', 'l', 'i', 'n', 'e', '2'};
  std::string text(8, '.');
  std::span<uint8_t> dest(reinterpret_cast<uint8_t*>(text.data()), text.size());
  EXPECT_EQ(CopyBlock(help, 5, dest, 0, 5), 5u);
  EXPECT_EQ(text, "line2...");
  EXPECT_EQ(CopyBlock(help, 8, dest, 0, 75), 2u);  // the source ends first
  EXPECT_EQ(text, "e2ne2...");
  EXPECT_EQ(CopyBlock(help, 0, dest, 6, 75), 2u);  // the destination ends first
  EXPECT_EQ(text, "e2ne2.li");
  EXPECT_EQ(CopyBlock(help, 10, dest, 0, 1), 0u);
  EXPECT_EQ(CopyBlock(help, 0, dest, 8, 1), 0u);

  std::vector<uint8_t> same = {1, 2, 3, 4, 5};
  EXPECT_EQ(CopyBlock(same, 0, same, 1, 4), 4u);  // overlapping
  EXPECT_EQ(same, (std::vector<uint8_t>{1, 1, 2, 3, 4}));
}

TEST(ShownWindowTest, GuardHidesOnEveryWayOut) {
  VideoBuffer video;
  ScreenKit kit(video, kContactManagerScreen);
  ASSERT_TRUE(kit.LoadWindowBytes(
                     WindowFileBytes({{0, 2, 2, 2, 2, 'G', 0x70}}, kit.variant().windows), "T.WIN")
                  .ok());
  PaintPattern(video);
  const ScreenImage before = video.image();
  try {
    ShownWindow pop_up(kit, 1);
    EXPECT_EQ(video.CellAt(2, 2).ch, 'G');
    throw std::runtime_error("leaving early");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(video.image().cells, before.cells);

  {
    ShownWindow pop_up(kit, 1);
    pop_up.Hide();
    EXPECT_EQ(video.image().cells, before.cells);
    kit.ShowWindow(1);  // shown again by hand: the guard no longer hides it
  }
  EXPECT_EQ(video.CellAt(2, 2).ch, 'G');
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

// Draws UTF-8 `rows` from (row, column) on, character by character.
void Draw(VideoBuffer& video, int row, int column, std::initializer_list<std::string_view> rows) {
  for (std::string_view text : rows) {
    const std::string bytes = *Utf8ToCp437(text);
    for (size_t i = 0; i < bytes.size(); ++i) {
      video.SetCell(row, column + static_cast<int>(i), Cell{static_cast<uint8_t>(bytes[i]), 0x07});
    }
    ++row;
  }
}

// The characters of rows first..last, columns from..to, as UTF-8 lines.
std::vector<std::string> Text(const VideoBuffer& video, int first, int last, int from, int to) {
  std::vector<std::string> lines;
  for (int r = first; r <= last; ++r) {
    std::string line;
    for (int c = from; c <= to; ++c) line += Cp437ToUtf8(std::string(1, video.CellAt(r, c).ch));
    lines.push_back(line);
  }
  return lines;
}

// Window 1: 3 x 5 cells at row 11, column 31, drawn as `rows` (UTF-8).
void LoadBoxWindow(ScreenKit& kit, const std::vector<std::string_view>& rows) {
  ASSERT_TRUE(
      kit.LoadWindowBytes(WindowFileBytes({{0, 11, 31, 3, 5, ' ', 0x07}}, kit.variant().windows),
                          "TEST.WIN")
          .ok());
  const WindowEntry& w = kit.windows().at(1);
  for (int r = 0; r < 3; ++r) {
    const std::string bytes = *Utf8ToCp437(rows[static_cast<size_t>(r)]);
    for (int col = 0; col < 5; ++col) {
      kit.window_buffer().bytes()[static_cast<size_t>(w.image_offset + 2 * (r * 5 + col))] =
          static_cast<uint8_t>(bytes[static_cast<size_t>(col)]);
    }
  }
}

// A 3 x 5 window drawn as a box at rows 11 to 13, columns 31 to 35, over
// a background drawn around it (rows 10 to 14, columns 29 to 37): the
// window's edge joins the lines that meet it and drops arms that meet
// nothing; hiding it gives the background back as it was.
TEST(FrameJoinTest, WindowEdgesJoinTheFramesAroundThem) {
  const struct {
    const char* what;
    std::vector<std::string_view> window;
    std::vector<std::string_view> background;
    std::vector<std::string_view> shown;
  } kCases[] = {
      {"a line runs into the left and right edges",
       {"┌───┐", "│   │", "└───┘"},
       {"         ", "         ", "───   ───", "         ", "         "},
       {"         ", "  ┌───┐  ", "──┤   ├──", "  └───┘  ", "         "}},
      {"double lines keep their weight; a single line meets a double edge",
       {"╔═══╗", "║   ║", "╚═══╝"},
       {"         ", "         ", "───   ═══", "         ", "════╧════"},
       {"         ", "  ╔═══╗  ", "──╢   ╠══", "  ╚═╤═╝  ", "════╧════"}},
      {"an arm that meets no line is dropped, one that meets a line stays",
       {"├───┤", "│   │", "┴───┼"},
       {"         ", "         ", "         ", "         ", "      │  "},
       {"         ", "  ┌───┐  ", "  │   │  ", "  └───┤  ", "      │  "}},
      {"a line ending in a blank meets the edge, a line behind a field's value does not",
       {"┌───┐", "│   │", "└───┘"},
       {"         ", "         ", " ─     ─x", "         ", "         "},
       {"         ", "  ┌───┐  ", " ─┤   │─x", "  └───┘  ", "         "}},
      {"the Enter key's picture in a text is no frame",
       {"┌───┐", "│   │", "└───┘"},
       {"         ", "         ", "         ", "         ", "   ◄┘    "},
       {"         ", "  ┌───┐  ", "  │   │  ", "  └───┘  ", "   ◄┘    "}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    VideoBuffer video;
    ScreenKit kit(video, kContactManagerScreen);
    LoadBoxWindow(kit, c.window);
    for (size_t r = 0; r < c.background.size(); ++r) {
      Draw(video, 10 + static_cast<int>(r), 29, {c.background[r]});
    }
    const ScreenImage before = video.image();
    kit.ShowWindow(1);
    EXPECT_EQ(Text(video, 10, 14, 29, 37),
              std::vector<std::string>(c.shown.begin(), c.shown.end()));
    kit.HideWindow(1);
    EXPECT_EQ(video.image().cells, before.cells);
  }
}

// The free places of a field being edited are line characters but no
// frame: a window's edge beside them stays as drawn, and the marks travel
// with their cells through the window's save place and KeptCells.
TEST(FrameJoinTest, FieldMarksAreNoFrameAndKeepTheirMarkUnderAWindow) {
  VideoBuffer video;
  ScreenKit kit(video, kContactManagerScreen);
  LoadBoxWindow(kit, {"┌───┐", "│   │", "└───┘"});
  // Row 12: a frame line on the left, a field's marks on the right and
  // under the window's right column.
  Draw(video, 12, 29, {"──     ───"});
  video.MarkFieldCells(12, 35, 4);
  const ScreenImage before = video.image();
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    kit.ShowWindow(1);
    EXPECT_EQ(Text(video, 11, 13, 29, 38),
              (std::vector<std::string>{"  ┌───┐   ", "──┤   │───", "  └───┘   "}));
    EXPECT_FALSE(video.IsFieldMark(12, 35)) << "the window's own cell";
    kit.HideWindow(1);
    EXPECT_EQ(video.image().cells, before.cells);
    for (int c = 35; c <= 38; ++c) EXPECT_TRUE(video.IsFieldMark(12, c)) << c;
  }
  {
    const KeptCells kept(video, 12, 12, 29, 38);
    video.Clear();
  }
  EXPECT_EQ(video.image().cells, before.cells);
  EXPECT_TRUE(video.IsFieldMark(12, 36));
  EXPECT_FALSE(video.IsFieldMark(12, 29));
  // Written over, a cell is no field mark any more.
  kit.WriteAt("\xC4", 12, 36, 0x07);
  EXPECT_FALSE(video.IsFieldMark(12, 36));
  EXPECT_TRUE(video.IsFieldMark(12, 37));
}

}  // namespace
}  // namespace orv
