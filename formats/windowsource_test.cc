/*
 * Tests the parser, the placeholder drawing and the folder compiler. The parser tests work on
 * strings in memory, while the folder tests write sources into a temporary directory, compile them
 * and load the result through the same window loading code that displays or indexes it. Refusals
 * are checked by searching for a part of the error message, so the wording in the compiler and
 * here must change together.
 */
#include "formats/windowsource.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "formats/memoryimage.h"
#include "ui/screen.h"

namespace orv {
namespace {

// One line ends in CR LF on purpose. The drawing is smaller than the stated 4 x 22, to exercise
// the filling with blanks, and the Hs cover just the 11 letters of "Files Table".
constexpr char kPullDown[] =
    "# Pull-down of section 1\n"
    "window 2\n"
    "at 12 1\n"
    "size 4 22\r\n"
    "save 0\n"
    "attr 1F\n"
    "attr H 70\n"
    "|\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x80\xE2\x94\x90\n"  // ┌──┐
    "|\xE2\x94\x82 Files Table \xE2\x96\xBA\n"             // │ Files Table ►
    "\n"
    "colours\n"
    "|....\n"
    "|  HHHHHHHHHHH\n";

TEST(WindowSourceTest, ParsesHeaderDrawingAndColours) {
  std::string error;
  const std::optional<WindowSource> w = ParseWindowSource(kPullDown, "02.win", &error);
  ASSERT_TRUE(w) << error;
  EXPECT_EQ(w->number, 2);
  EXPECT_EQ(w->row, 12);
  EXPECT_EQ(w->column, 1);
  EXPECT_EQ(w->rows, 4);
  EXPECT_EQ(w->columns, 22);
  EXPECT_EQ(w->attr, 0x1F);
  ASSERT_EQ(w->cells.size(), 88u);
  // Counts rows and columns from 0, unlike the "at" line of the source.
  auto at = [&](int r, int c) { return w->cells[static_cast<size_t>(r * 22 + c)]; };
  EXPECT_EQ(at(0, 0), (Cell{0xDA, 0x1F}));
  EXPECT_EQ(at(0, 1), (Cell{0xC4, 0x1F}));
  EXPECT_EQ(at(0, 3), (Cell{0xBF, 0x1F}));
  EXPECT_EQ(at(0, 4), (Cell{' ', 0x1F}));  // short rows are filled
  EXPECT_EQ(at(1, 0), (Cell{0xB3, 0x1F}));
  EXPECT_EQ(at(1, 2), (Cell{'F', 0x70}));
  // Two blanks and 11 Hs mark columns 2 to 12, so the last "e" is coloured and the blank in column
  // 13 is not.
  EXPECT_EQ(at(1, 12), (Cell{'e', 0x70}));
  EXPECT_EQ(at(1, 13), (Cell{' ', 0x1F}));
  // The triangle is one cell although it takes three bytes in UTF-8; its code page 437 value is
  // 0x10.
  EXPECT_EQ(at(1, 14), (Cell{0x10, 0x1F}));
  EXPECT_EQ(at(3, 21), (Cell{' ', 0x1F}));  // missing rows too
}

TEST(WindowSourceTest, AWindowWithoutDrawingIsNotDrawn) {
  std::string error;
  // A size without any "|" row is valid, and cells stays empty despite the 8 x 78.
  const auto w = ParseWindowSource("window 7\nat 1 2\nsize 8 78\nsave 0\n", "07.win", &error);
  ASSERT_TRUE(w) << error;
  EXPECT_FALSE(w->drawn());
  EXPECT_EQ(w->attr, 0x07);
}

TEST(WindowSourceTest, MistakesAreReportedWithFileAndLine) {
  struct Case {
    const char* text;
    // A part of the expected message. Where it includes "w.win:N", the reported line is tested as
    // well.
    const char* message;
  } cases[] = {
      {"at 1 1\nsize 2 2\n", "w.win:1: the \"window\" line is missing"},
      {"window 1\nsize 2 2\n", "the \"at\" line is missing"},
      {"window 1\nat 1 1\n", "the \"size\" line is missing"},
      {"window 1\nat 1 1\nsize 2 2\nborder 3\n", "w.win:4: \"border\" is not understood"},
      {"window 1\nat 0 1\nsize 2 2\n", "w.win:2: \"0\" is not a number from 1 to 25"},
      {"window 1\nat 1 1\nsize 2 x\n", "w.win:3: \"x\" is not a number"},
      {"window 1\nat 1 1 1\nsize 2 2\n", "w.win:2: \"at\" takes 2 values"},
      {"window 1\nat 21 70\nsize 6 2\n", "does not fit on the 80 x 25 screen"},
      {"window 1\nat 1 70\nsize 2 12\n", "does not fit on the 80 x 25 screen"},
      {"window 1\nat 1 1\nsize 2 2\nattr 7\n", "w.win:4: \"7\" is not an attribute"},
      {"window 1\nat 1 1\nsize 2 2\nattr G 7Q\n", "\"7Q\" is not an attribute"},
      {"window 1\nat 1 1\nsize 1 3\n|abcd\n", "w.win:4: the row has 4 characters, the window 3"},
      {"window 1\nat 1 1\nsize 1 3\n|a\n|b\n", "w.win:5: the drawing has more rows"},
      {"window 1\nat 1 1\nsize 1 3\n|a\tb\n", "w.win:4: the character U+9 in column 2"},
      {"window 1\nat 1 1\nsize 1 3\n|\xE2\x82\xAC\n", "the character U+20AC in column 1"},
      {"window 1\nat 1 1\nsize 1 3\n|\xC3(\n", "w.win:4: the row is not valid UTF-8"},
      {"window 1\nat 1 1\nsize 1 3\n|abc\ncolours\n|aa\n",
       "w.win:6: the colour letter in column 1"},
      {"window 1\nat 1 1\nsize 1 3\n|abc\ncolours\nsave 3\n", "w.win:6: only colour rows"},
      {"window 1\nat 1 1\nsize 1 3\ncolours\n|..\n", "w.win:5: a colour map needs a drawing"},
  };
  // Each text holds one mistake, since parsing stops at the first one found. The two that do not
  // fit would end at row 26 (21 + 6 - 1) and at column 81 (70 + 12 - 1).
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseWindowSource(c.text, "w.win", &error)) << c.text;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

TEST(WindowSourceTest, PlaceholderIsAFramedBoxWithTheNumber) {
  // Twelve columns leave 10 inside the frame, one more than the label needs, so a blank stays
  // before the right edge.
  const std::vector<Cell> box = PlaceholderCells(7, 4, 12, 0x07);
  auto row = [&](int r) {
    std::string s;
    for (int c = 0; c < 12; ++c)
      s.push_back(static_cast<char>(box[static_cast<size_t>(r * 12 + c)].ch));
    return s;
  };
  EXPECT_EQ(row(0), "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF");
  EXPECT_EQ(row(1), "\xB3Window 07 \xB3");
  EXPECT_EQ(row(2), "\xB3          \xB3");
  EXPECT_EQ(row(3), "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9");

  // Boxes too small for a frame or the whole label still get what fits.
  const std::vector<Cell> flat = PlaceholderCells(12, 1, 5, 0x70);
  ASSERT_EQ(flat.size(), 5u);
  EXPECT_EQ(flat[0], (Cell{'W', 0x70}));
  EXPECT_EQ(flat[4], (Cell{'o', 0x70}));
  // A 2 x 2 box has no room for a label, and index 3 is its bottom right corner.
  EXPECT_EQ(PlaceholderCells(3, 2, 2, 0x07)[3].ch, 0xD9);
  EXPECT_EQ(PlaceholderCells(3, 1, 1, 0x07).size(), 1u);
}

// Gives each test an empty directory of its own and removes it with its contents afterwards.
class CompileFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must be a writable array, because mkdtemp replaces the Xs in place with the name it picks.
    char folder[] = "/tmp/orv-wincompile-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  // Replaces a file of the same name, which lets a test correct a source and compile again.
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(folder_ + "/" + name, std::ios::binary) << text;
  }

  std::string folder_;
};

TEST_F(CompileFolderTest, SystemMenuFileHasDrawnWindowsAndPlaceholders) {
  Write("02.win", kPullDown);
  // A drawn window of the wrong height would shift every record after it.
  std::string error;
  // The pull-down states 4 rows, but the system menu's table fixes window 2 at 9.
  EXPECT_FALSE(CompileWindowFolder(folder_, ProgramKind::kSystemMenu, &error));
  EXPECT_NE(error.find("window 2 must be at 12 1 with size 9 22"), std::string::npos) << error;

  std::string text = kPullDown;
  text.replace(text.find("size 4 22"), 9, "size 9 22");
  Write("02.win", text);
  Write("README.md", "not a window");
  const std::optional<CompiledWindows> built =
      CompileWindowFolder(folder_, ProgramKind::kSystemMenu, &error);
  ASSERT_TRUE(built) << error;
  // One of the 20 windows is drawn, so 19 notes remain. README.md neither fails the build nor adds
  // a note.
  EXPECT_EQ(built->notes.size(), 19u);

  VideoBuffer video;
  ScreenKit kit(video, kSystemMenuScreen);
  const WindowLoad load = kit.LoadWindowBytes(built->file, "ORVAMENU.WIN");
  ASSERT_TRUE(load.ok()) << load.message;
  kit.ShowWindow(2);
  EXPECT_EQ(video.CellAt(12, 1), (Cell{0xDA, 0x1F}));
  // The window starts at row 12, column 1, so its second row and third column are at 13, 3 on the
  // screen.
  EXPECT_EQ(video.Text(13, 3, 11), "Files Table");
  EXPECT_EQ(video.CellAt(13, 3).attr, 0x70);
  kit.HideWindow(2);
  kit.ShowWindow(20);  // a placeholder
  // The label sits one cell inside the frame, so this window starts at row 1, column 1; its last
  // corner is then at 9, 80.
  EXPECT_EQ(video.Text(2, 2, 9), "Window 20");
  EXPECT_EQ(video.CellAt(9, 80).ch, 0xD9);
}

TEST_F(CompileFolderTest, ContactManagerFileHasFiftyThreeWindows) {
  // Has a source but no drawing, so it still gets a note. That makes 52 notes for 53 windows, with
  // 40 the one drawn.
  Write("21.win", "window 21\nat 3 53\nsize 17 24\nsave 1120\n");
  Write("40.win", "window 40\nat 9 62\nsize 11 17\nsave 9000\n|Lists\n");
  std::string error;
  const std::optional<CompiledWindows> built =
      CompileWindowFolder(folder_, ProgramKind::kContactManager, &error);
  ASSERT_TRUE(built) << error;
  EXPECT_EQ(built->notes.size(), 52u);
  WindowBuffer buffer;
  WindowTable table;
  ASSERT_TRUE(LoadWindowBytes(built->file, "ORVANTIS.WIN", &buffer, &table).ok());
  EXPECT_EQ(table.size(), 53);
  EXPECT_EQ(table.at(21).rows, 17);
  EXPECT_EQ(table.at(40).save_offset, 9000);
  EXPECT_EQ(table.at(1).rows, 3);  // the stand-in for a window without source
  // image_offset points at the first cell, behind the record header.
  EXPECT_EQ(buffer.bytes()[static_cast<size_t>(table.at(40).image_offset)], 'L');
  // Header word 0 carries the window number.
  EXPECT_EQ(buffer.bytes()[static_cast<size_t>(table.at(40).image_offset - 12)], 40);
}

TEST_F(CompileFolderTest, RefusesWhatTheProgramsCouldNotUse) {
  struct Case {
    const char* file;
    const char* text;
    const char* message;
  } cases[] = {
      {"21.win", "window 21\nat 3 53\nsize 17 24\nsave 0\n", "always saves it at 1120"},
      {"05.win", "window 6\nat 1 1\nsize 1 1\n", "holds window 6, not window 5"},
      {"54.win", "window 54\nat 1 1\nsize 1 1\n", "not a window source of ORVANTIS.WIN"},
      {"5.win", "window 5\nat 1 1\nsize 1 1\n", "not a window source"},
      {"09.win", "window 9\nat 1 1\nsize 25 80\nsave 14000\n", "past the end of the save area"},
      {"10.win", "window 10\nat 1 1\nsize 2 2\nsave x\n", "10.win:4"},
  };
  for (const Case& c : cases) {
    // A source left over from the previous case could be refused first and hide the message
    // expected here.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directory(folder_);
    Write(c.file, c.text);
    std::string error;
    EXPECT_FALSE(CompileWindowFolder(folder_, ProgramKind::kContactManager, &error)) << c.file;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }

  // An image too big for the space before the save area.
  std::filesystem::remove_all(folder_);
  std::filesystem::create_directory(folder_);
  // Each full-screen window takes 12 + 25 * 80 * 2 = 4012 bytes, so these twelve need 48144. The
  // 41 placeholders of 108 bytes bring the image to 52572.
  for (int n = 1; n <= 12; ++n) {
    const std::string num = (n < 10 ? "0" : "") + std::to_string(n);
    Write(num + ".win", "window " + std::to_string(n) + "\nat 1 1\nsize 25 80\n");
  }
  std::string error;
  EXPECT_FALSE(CompileWindowFolder(folder_, ProgramKind::kContactManager, &error));
  EXPECT_NE(error.find("reaches into the save area"), std::string::npos) << error;

  EXPECT_FALSE(CompileWindowFolder(folder_ + "/none", ProgramKind::kSystemMenu, &error));
  EXPECT_NE(error.find("no such folder"), std::string::npos) << error;
}

}  // namespace
}  // namespace orv
