#include "formats/windowfile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "client/config.h"
#include "formats/memoryimage.h"
#include "formats/text.h"

namespace orv {
namespace {

struct Rec {
  int save_offset;
  int screen_offset;
  int rows;
  int columns;
};

std::vector<uint8_t> Image(const std::vector<Rec>& records) {
  std::vector<uint8_t> image;
  for (const Rec& r : records) {
    AppendRecordHeader(WindowRecordHeader{.word0 = 0xBEEF,
                                          .word1 = 0x1234,
                                          .save_offset = static_cast<uint16_t>(r.save_offset),
                                          .screen_offset = static_cast<uint16_t>(r.screen_offset),
                                          .rows = static_cast<uint16_t>(r.rows),
                                          .columns = static_cast<uint16_t>(r.columns)},
                       &image);
    image.resize(image.size() + static_cast<size_t>(r.rows * r.columns * 2), 0x41);
  }
  return image;
}

// 53 small windows: window n is n x 2 cells at row n % 20 + 1, saving at
// 10 x n.
std::vector<Rec> ContactRecords() {
  std::vector<Rec> records;
  for (int n = 1; n <= kContactWindowCount; ++n) {
    records.push_back({10 * n, (n % 20) * 160 + 4, n % 7 + 1, 2});
  }
  return records;
}

std::vector<uint8_t> File(const std::vector<uint8_t>& image) {
  return EncodeMemoryImage(
      MemoryImage{.load_segment = 0x1A2B, .load_offset = 0x0010, .data = image});
}

TEST(WindowFileTest, ContactManagerWalksTheHeadersAndFixesFourteenSavePlaces) {
  const std::vector<Rec> records = ContactRecords();
  WindowBuffer buffer(ProgramKind::kContactManager);
  WindowTable table;
  const std::vector<uint8_t> image = Image(records);
  const WindowLoad load = LoadWindowBytes(File(image), "ORVANTIS.WIN", &buffer, &table);
  ASSERT_TRUE(load.ok()) << load.message;
  ASSERT_EQ(table.size(), kContactWindowCount);

  int record_start = 0;
  for (int n = 1; n <= kContactWindowCount; ++n) {
    const Rec& r = records[static_cast<size_t>(n - 1)];
    const WindowEntry& e = table.at(n);
    EXPECT_EQ(e.image_offset, record_start + 12) << n;
    EXPECT_EQ(e.screen_offset, r.screen_offset) << n;
    EXPECT_EQ(e.rows, r.rows) << n;
    EXPECT_EQ(e.columns, r.columns) << n;
    record_start += 12 + r.rows * r.columns * 2;
  }
  // The fixed places win over the headers; the others keep the header's.
  const int fixed[][2] = {{21, 1120}, {24, 8000}, {29, 4000}, {30, 1240}, {31, 3580},
                          {33, 2000}, {35, 768},  {44, 876},  {45, 7000}, {47, 6260},
                          {48, 720},  {50, 5000}, {51, 5000}, {53, 3000}};
  for (const auto& f : fixed) EXPECT_EQ(table.at(f[0]).save_offset, f[1]) << f[0];
  EXPECT_EQ(table.at(1).save_offset, 10);
  EXPECT_EQ(table.at(52).save_offset, 520);

  // The image sits at byte 0 of the buffer.
  EXPECT_EQ(buffer.image_length(), image.size());
  EXPECT_TRUE(std::equal(image.begin(), image.end(), buffer.bytes().begin()));
  EXPECT_EQ(buffer.save_area_start(), 46500u);
}

struct BadFile {
  const char* what;
  std::vector<uint8_t> file;
  ProgramKind kind;
  std::vector<std::string> message_has;
};

TEST(WindowFileTest, BadFilesAreRefusedWithTheFileAndWindowNamed) {
  std::vector<Rec> short_of_one = ContactRecords();
  short_of_one.pop_back();
  std::vector<uint8_t> cut = Image(ContactRecords());
  cut.resize(cut.size() - 3);  // the last window's cells are cut short
  std::vector<Rec> huge = ContactRecords();
  huge[39] = {0, 0, 25, 80};
  for (int n = 0; n < 12; ++n) huge[static_cast<size_t>(n)] = {0, 0, 25, 80};
  std::vector<Rec> saves_too_far = ContactRecords();
  saves_too_far[41] = {17502 - 10, 0, 2, 3};  // window 42, 12 bytes from 17492
  std::vector<Rec> fixed_large = ContactRecords();
  fixed_large[23] = {0, 0, 20, 80};  // window 24 saves at 8000: 3200 bytes fit
  fixed_large[44] = {0, 0, 25, 80};  // window 45 saves at 7000 + 4000: fits too
  std::vector<uint8_t> sysmenu_short(kSystemMenuImageBytes - 1, 0);
  std::vector<uint8_t> sysmenu_long(kSystemMenuSaveAreaStart + 2, 0);
  std::vector<uint8_t> announced_more = File(Image(ContactRecords()));
  announced_more.resize(announced_more.size() - 100);
  std::vector<uint8_t> no_mark = File(Image(ContactRecords()));
  no_mark[0] = 0xFE;

  const BadFile cases[] = {
      {"52 windows",
       File(Image(short_of_one)),
       ProgramKind::kContactManager,
       {"ORVANTIS.WIN", "window 53", "past the end"}},
      {"last window cut", File(cut), ProgramKind::kContactManager, {"window 53", "past the end"}},
      {"image into the save area",
       File(Image(huge)),
       ProgramKind::kContactManager,
       {"ORVANTIS.WIN", "save area", "46500", "window 12 does not"}},
      {"save place past the buffer",
       File(Image(saves_too_far)),
       ProgramKind::kContactManager,
       {"window 42", "save offset 17492", "17502"}},
      {"system menu image too short",
       File(sysmenu_short),
       ProgramKind::kSystemMenu,
       {"ORVANTIS.WIN", "window 20", "past the end"}},
      {"system menu image too long",
       File(sysmenu_long),
       ProgramKind::kSystemMenu,
       {"save area", "32000", "bytes after window 20"}},
      {"header announces more",
       announced_more,
       ProgramKind::kContactManager,
       {"ORVANTIS.WIN", "cut short"}},
      {"not a memory image", no_mark, ProgramKind::kContactManager, {"FDh"}},
      {"empty file", {}, ProgramKind::kContactManager, {"not a memory-image file"}},
      {"header only, no windows", File({}), ProgramKind::kContactManager, {"window 1"}},
  };
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.what);
    WindowBuffer buffer(c.kind);
    buffer.bytes()[0] = 0x77;
    WindowTable table(std::vector<WindowEntry>(3));
    const WindowLoad load = LoadWindowBytes(c.file, "ORVANTIS.WIN", &buffer, &table);
    EXPECT_EQ(load.status, WindowFileStatus::kBadFormat);
    for (const std::string& part : c.message_has) {
      EXPECT_NE(load.message.find(part), std::string::npos) << load.message;
    }
    // A refused file leaves the buffer and the table as they were.
    EXPECT_EQ(buffer.bytes()[0], 0x77);
    EXPECT_EQ(table.size(), 3);
  }

  // Large windows at fixed save places that still fit are accepted.
  WindowBuffer buffer;
  WindowTable table;
  const WindowLoad fits = LoadWindowBytes(File(Image(fixed_large)), "X.WIN", &buffer, &table);
  EXPECT_TRUE(fits.ok()) << fits.message;
}

TEST(WindowFileTest, SystemMenuUsesItsFixedTableWhateverTheHeadersSay) {
  // Records that do not match the fixed table give garbled windows, not an
  // error, as long as the image is long enough.
  std::vector<uint8_t> image(kSystemMenuImageBytes, 0x20);
  WindowBuffer buffer(ProgramKind::kSystemMenu);
  WindowTable table;
  const WindowLoad load = LoadWindowBytes(File(image), "ORVAMENU.WIN", &buffer, &table);
  ASSERT_TRUE(load.ok()) << load.message;
  EXPECT_EQ(table.entries(), WindowTable::SystemMenu().entries());
  EXPECT_EQ(buffer.save_area_start(), 32000u);

  const int image_offsets[] = {12,    2264,  2672,  3080,  3400,  3808,  4128,
                               4448,  4724,  7456,  10028, 12760, 13348, 17200,
                               17520, 18684, 19188, 22400, 23420, 24530};
  for (int n = 1; n <= kSystemMenuWindowCount; ++n) {
    EXPECT_EQ(table.at(n).image_offset, image_offsets[n - 1]) << n;
    EXPECT_EQ(table.at(n).save_offset, 0) << n;
  }
  EXPECT_EQ(table.at(12).top_row(), 7);
  EXPECT_EQ(table.at(12).left_column(), 8);
  EXPECT_EQ(table.at(16).screen_offset, 162);
}

TEST(WindowFileTest, WalkStopsAtTheFirstRecordThatDoesNotFit) {
  const std::vector<uint8_t> image = Image({{0, 0, 2, 2}, {0, 0, 3, 3}});
  int bad = -1;
  EXPECT_EQ(WalkWindowRecords(image, 2, &bad).size(), 2u);
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(WalkWindowRecords(image, 3, &bad).size(), 2u);
  EXPECT_EQ(bad, 3);
  const std::vector<uint8_t> cut(image.begin(), image.end() - 1);
  EXPECT_EQ(WalkWindowRecords(cut, 2, &bad).size(), 1u);
  EXPECT_EQ(bad, 2);
  // A header that claims 65535 x 65535 cells must not wrap around.
  std::vector<uint8_t> giant = Image({{0, 0, 0, 0}});
  giant[8] = giant[9] = giant[10] = giant[11] = 0xFF;
  EXPECT_TRUE(WalkWindowRecords(giant, 1, &bad).empty());
  EXPECT_EQ(bad, 1);
}

TEST(WindowFileTest, MissingFileIsNotFound) {
  WindowBuffer buffer;
  WindowTable table;
  const WindowLoad load =
      LoadWindowFile("/nonexistent-folder-of-orvantis/ORVANTIS.WIN", &buffer, &table);
  EXPECT_EQ(load.status, WindowFileStatus::kNotFound);
  EXPECT_NE(load.message.find("ORVANTIS.WIN"), std::string::npos);
}

TEST(WindowFileTest, LoadsFromDisk) {
  char folder[] = "/tmp/orv-windowfile-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/ORVANTIS.WIN";
  std::vector<uint8_t> file = File(Image(ContactRecords()));
  file.push_back(0x1A);  // an end-of-file byte after the image is fine
  ASSERT_TRUE(WriteFileBytes(path, file));
  WindowBuffer buffer;
  WindowTable table;
  const WindowLoad load = LoadWindowFile(path, &buffer, &table);
  EXPECT_TRUE(load.ok()) << load.message;
  EXPECT_EQ(table.size(), 53);
  std::filesystem::remove_all(folder);
}

TEST(WindowFileTest, DamagedFilesNeverYieldWindowsOutsideTheBuffer) {
  // Random damage to the headers and length of a good file: whatever is
  // accepted keeps every window inside the image and its save place inside
  // the buffer.
  const std::vector<uint8_t> good = File(Image(ContactRecords()));
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  int accepted = 0;
  for (int round = 0; round < 2000; ++round) {
    std::vector<uint8_t> file = good;
    const int damage = static_cast<int>(next() % 4) + 1;
    for (int k = 0; k < damage; ++k) {
      // Mostly header words (the first records and the memory-image header).
      const size_t at = next() % 2 == 0 ? next() % 7 : 7 + next() % 200;
      file[at] = static_cast<uint8_t>(next());
    }
    if (next() % 5 == 0) file.resize(next() % file.size());
    for (const ProgramKind kind : {ProgramKind::kContactManager, ProgramKind::kSystemMenu}) {
      WindowBuffer buffer(kind);
      WindowTable table;
      const WindowLoad load = LoadWindowBytes(file, "ORVANTIS.WIN", &buffer, &table);
      if (!load.ok()) {
        EXPECT_NE(load.message.find("ORVANTIS.WIN"), std::string::npos);
        continue;
      }
      ++accepted;
      for (const WindowEntry& e : table.entries()) {
        ASSERT_LE(static_cast<size_t>(e.image_offset + e.cell_bytes()), buffer.image_length());
        ASSERT_LE(buffer.save_area_start() + static_cast<size_t>(e.save_offset + e.cell_bytes()),
                  kWindowBufferBytes);
      }
    }
  }
  EXPECT_GT(accepted, 0);
}

// --- The window files built from data/windows --------------------------------

std::vector<uint8_t> BuiltFile(const char* name) {
  const std::string path = std::string(ORV_BINARY_DIR) + "/data/" + name;
  std::optional<std::vector<uint8_t>> bytes = ReadFileBytes(path);
  EXPECT_TRUE(bytes) << path << " is missing: build the orv_window_files target";
  return bytes ? *bytes : std::vector<uint8_t>();
}

TEST(BuiltWindowFilesTest, SystemMenuFileHoldsExactlyTheFixedTable) {
  const std::vector<uint8_t> file = BuiltFile("ORVAMENU.WIN");
  ASSERT_FALSE(file.empty());
  std::string error;
  const std::optional<MemoryImage> image = ParseMemoryImage(file, "ORVAMENU.WIN", 0xFFFF, &error);
  ASSERT_TRUE(image) << error;
  EXPECT_EQ(image->data.size(), kSystemMenuImageBytes);

  // Walking the headers, as the contact manager would, finds the fixed
  // table: every record where the system menu expects it.
  int bad = -1;
  const std::vector<WindowEntry> walked = WalkWindowRecords(image->data, 20, &bad);
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(walked, WindowTable::SystemMenu().entries());

  WindowBuffer buffer(ProgramKind::kSystemMenu);
  WindowTable table;
  const WindowLoad load = LoadWindowBytes(file, "ORVAMENU.WIN", &buffer, &table);
  EXPECT_TRUE(load.ok()) << load.message;
}

TEST(BuiltWindowFilesTest, ContactManagerFileLoads) {
  const std::vector<uint8_t> file = BuiltFile("ORVANTIS.WIN");
  ASSERT_FALSE(file.empty());
  WindowBuffer buffer(ProgramKind::kContactManager);
  WindowTable table;
  const WindowLoad load = LoadWindowBytes(file, "ORVANTIS.WIN", &buffer, &table);
  ASSERT_TRUE(load.ok()) << load.message;
  EXPECT_EQ(table.size(), 53);
  for (const WindowEntry& e : table.entries()) {
    EXPECT_LE(e.top_row() + e.rows - 1, 25);
    EXPECT_LE(e.left_column() + e.columns - 1, 80);
  }
}

// The system menu's set-up writes the custom field labels, the general
// objective and result names and the names of the two user-defined keys
// straight into ORVANTIS.WIN at fixed file bytes (counted with the 7-byte
// header). The layout must put each text on character bytes of the window
// and row where the contact manager shows it.
TEST(BuiltWindowFilesTest, SetupLabelsLandOnTheCellsThatShowThem) {
  const std::vector<uint8_t> file = BuiltFile("ORVANTIS.WIN");
  ASSERT_FALSE(file.empty());
  WindowBuffer buffer;
  WindowTable table;
  ASSERT_TRUE(LoadWindowBytes(file, "ORVANTIS.WIN", &buffer, &table).ok());

  struct Label {
    int file_byte;
    int span;
    int window;
    int row;
    int column;
  } labels[] = {
      // labels of custom fields 15 to 20, in front of the fields
      {8767, 9, 9, 15, 4},
      {8923, 9, 9, 16, 4},
      {8795, 9, 9, 15, 18},
      {8951, 9, 9, 16, 18},
      {8829, 9, 9, 15, 35},
      {8985, 9, 9, 16, 35},
      // the general objectives 1 to 9, beside the objectives of the call
      {18421, 46, 29, 4, 32},
      {18517, 46, 29, 5, 32},
      {18613, 46, 29, 6, 32},
      // the results 1 to 9, beside the result codes
      {23479, 46, 32, 4, 14},
      {23635, 46, 32, 5, 14},
      {23791, 46, 32, 6, 14},
      // "1=" and "2=" with the names of keys 6 and 7 in the key menu
      {13273, 13, 20, 22, 65},
      {13305, 13, 20, 23, 65},
  };
  for (const Label& l : labels) {
    SCOPED_TRACE(l.file_byte);
    const WindowEntry& w = table.at(l.window);
    const int rel = l.file_byte - 7 - w.image_offset;
    ASSERT_GE(rel, 0);
    ASSERT_LT(rel, w.cell_bytes());
    EXPECT_EQ(rel % 2, 0) << "an attribute byte";
    const int cell = rel / 2;
    EXPECT_EQ(w.top_row() + cell / w.columns, l.row);
    EXPECT_EQ(w.left_column() + cell % w.columns, l.column);
    EXPECT_LE(cell % w.columns + l.span, w.columns) << "the text runs past the window's row";
  }
}

// The installed control file's general objectives and results fit the
// fields the configuration gives them, and windows 29 and 32 show each of
// them whole, after its "n=", where the configuration writes it.
TEST(BuiltWindowFilesTest, ShippedObjectiveAndResultNamesFitAndShowWhole) {
  const std::vector<uint8_t> file = BuiltFile("ORVANTIS.WIN");
  ASSERT_FALSE(file.empty());
  const auto control = ControlFile::Load(std::string(ORV_BINARY_DIR) + "/data/ORVACNTR.DAT",
                                         ControlFile::Reading::kWhole);
  ASSERT_TRUE(control);
  const struct {
    const char* names;
    int first_line;
    const int* widths;
    int line_bytes[3];  // file bytes of the window's three 46-character lines
    int starts[3];      // character of each column's names in those lines
  } kGroups[] = {
      {"general objective", 44, kObjectiveNameWidths, {18421, 18517, 18613}, {3, 18, 35}},
      {"result", 53, kResultNameWidths, {23479, 23635, 23791}, {3, 18, 34}},
  };
  for (const auto& g : kGroups) {
    for (int i = 0; i < 9; ++i) {
      const std::string name = control->Line(g.first_line + i);
      SCOPED_TRACE(std::string(g.names) + " " + std::to_string(i + 1) + " \"" + name + "\"");
      EXPECT_FALSE(Trim(name).empty());
      EXPECT_LE(static_cast<int>(name.size()), g.widths[i]) << "longer than its field";
      const int line = i % 3;
      const int start = g.starts[i / 3];
      std::string shown;
      for (int c = start - 2; c < start + static_cast<int>(name.size()); ++c) {
        const size_t at = static_cast<size_t>(g.line_bytes[line] + 2 * (c - 1));
        ASSERT_LT(at, file.size());
        shown += static_cast<char>(file[at]);
      }
      EXPECT_EQ(shown, std::to_string(i + 1) + "=" + name) << "the window does not show it";
    }
  }
}

}  // namespace
}  // namespace orv
