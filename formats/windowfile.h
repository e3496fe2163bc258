#pragma once
// Window files and the window table.
//
// Each program draws its screens from pre-drawn windows kept in one window
// file: ORVANTIS.WIN for the contact manager, ORVAMENU.WIN for the system
// menu. The file is a memory image (see memoryimage.h) whose data is loaded
// at byte 0 of the program's window buffer. The data is a run of window
// records laid back to back, window 1 first:
//
//   offset  size              meaning
//   0       2                 word 0, not interpreted
//   2       2                 word 1, not interpreted
//   4       2                 save offset: where in the save area the cells
//                             under the window are kept (bytes)
//   6       2                 screen offset: video byte offset of the
//                             window's top-left cell
//   8       2                 rows
//   10      2                 columns
//   12      rows x columns x 2  the cells, row by row, character byte then
//                             attribute byte
//
// All words are unsigned 16-bit little-endian. The save area sits behind
// the image in the same buffer (at byte 46,500 in the contact manager, at
// 32,000 in the system menu), so the image must end before it.
//
// The contact manager walks the first 53 records for its table and then
// gives fourteen windows fixed save places; the system menu ignores the
// record headers and uses its own fixed table of 20 windows. Either way a
// file whose windows lie past the end of its image, an image that reaches
// into the save area, or a window whose save place runs past the end of the
// buffer is refused when it is loaded, with a message naming the file and
// the window, so that no screen operation ever works on bytes that are not
// there.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

enum class ProgramKind { kContactManager, kSystemMenu };

inline constexpr size_t kWindowBufferBytes = 64002;
inline constexpr size_t kContactSaveAreaStart = 46500;
inline constexpr size_t kSystemMenuSaveAreaStart = 32000;
inline constexpr size_t kWindowRecordHeaderBytes = 12;
inline constexpr int kContactWindowCount = 53;
inline constexpr int kSystemMenuWindowCount = 20;

// Byte of the window buffer where the save area starts; the image loaded
// from the window file must end at or before it.
constexpr size_t SaveAreaStart(ProgramKind kind) {
  return kind == ProgramKind::kContactManager ? kContactSaveAreaStart : kSystemMenuSaveAreaStart;
}
// Number of windows in the program's table.
constexpr int WindowCount(ProgramKind kind) {
  return kind == ProgramKind::kContactManager ? kContactWindowCount : kSystemMenuWindowCount;
}
// "ORVANTIS.WIN" or "ORVAMENU.WIN".
std::string_view WindowFileName(ProgramKind kind);

// One window of the table.
struct WindowEntry {
  int image_offset = 0;   // window buffer byte of the first cell (record start + 12)
  int save_offset = 0;    // bytes from the start of the save area
  int screen_offset = 0;  // video byte offset of the top-left cell
  int rows = 0;
  int columns = 0;

  int cell_bytes() const { return rows * columns * 2; }
  // 1-based screen place of the top-left cell.
  int top_row() const { return screen_offset / 160 + 1; }
  int left_column() const { return screen_offset % 160 / 2 + 1; }
  constexpr bool operator==(const WindowEntry&) const = default;
};

// The six words at the start of a window record.
struct WindowRecordHeader {
  uint16_t word0 = 0;
  uint16_t word1 = 0;
  uint16_t save_offset = 0;
  uint16_t screen_offset = 0;
  uint16_t rows = 0;
  uint16_t columns = 0;
};

// The record header at byte `at` of `image`; the caller makes sure the 12
// bytes are there.
WindowRecordHeader ReadRecordHeader(std::span<const uint8_t> image, size_t at);
// Appends the 12 header bytes of `header` to `out`.
void AppendRecordHeader(const WindowRecordHeader& header, std::vector<uint8_t>* out);

// The contact manager's fixed save places: they replace what the record
// headers say for these windows.
struct FixedSaveOffset {
  int window;
  int save_offset;
};
inline constexpr std::array<FixedSaveOffset, 14> kContactFixedSaveOffsets = {{
    {21, 1120},
    {24, 8000},
    {29, 4000},
    {30, 1240},
    {31, 3580},
    {33, 2000},
    {35, 768},
    {44, 876},
    {45, 7000},
    {47, 6260},
    {48, 720},
    {50, 5000},
    {51, 5000},
    {53, 3000},
}};

// The system menu's fixed table: place and size of its 20 windows. All
// save at offset 0, so only one system-menu window is open over the
// background at a time. The window file must hold exactly these records in
// this order (record headers at bytes 0, 2252, 2660, ...).
struct SystemMenuWindow {
  int image_offset;
  int row;  // 1-based top-left cell
  int column;
  int rows;
  int columns;
};
inline constexpr std::array<SystemMenuWindow, 20> kSystemMenuWindows = {{
    {12, 1, 1, 14, 80},      // 1 main menu screen (menu bar)
    {2264, 12, 1, 9, 22},    // 2 pull-down of menu section 1
    {2672, 12, 6, 9, 22},    // 3 section 2
    {3080, 12, 21, 7, 22},   // 4 section 3
    {3400, 12, 33, 9, 22},   // 5 section 4
    {3808, 12, 46, 7, 22},   // 6 section 5
    {4128, 12, 59, 7, 22},   // 7 section 6
    {4448, 12, 59, 6, 22},   // 8 section 7
    {4724, 1, 1, 17, 80},    // 9 configuration page 1
    {7456, 1, 1, 16, 80},    // 10 configuration page 2
    {10028, 1, 1, 17, 80},   // 11 configuration page 3
    {12760, 7, 8, 16, 18},   // 12 configuration pick list
    {13348, 1, 1, 24, 80},   // 13 script page and bulletin board page
    {17200, 7, 25, 7, 22},   // 14 script pop-up
    {17520, 1, 1, 12, 48},   // 15 configuration page 4
    {18684, 2, 2, 6, 41},    // 16 bulletin board pop-up
    {19188, 1, 1, 20, 80},   // 17 files-table screen
    {22400, 12, 6, 12, 42},  // 18 create / transfer and script-name pop-up
    {23420, 1, 1, 9, 61},    // 19 configuration page 5
    {24530, 1, 1, 9, 80},    // 20 configuration page 6
}};
// Bytes of the system menu's image: the end of window 20.
inline constexpr size_t kSystemMenuImageBytes = 25970;

// Outcome of loading a window file.
enum class WindowFileStatus {
  kOk,
  kNotFound,   // the file does not exist or cannot be opened
  kBadFormat,  // not a memory image, cut short, or windows out of bounds
};
struct WindowLoad {
  WindowFileStatus status = WindowFileStatus::kOk;
  std::string message;  // empty when ok; otherwise names the file (and window)
  bool ok() const { return status == WindowFileStatus::kOk; }
};

// The window table of one program: windows numbered from 1.
class WindowTable {
 public:
  WindowTable() = default;
  explicit WindowTable(std::vector<WindowEntry> entries) : entries_(std::move(entries)) {}

  // The system menu's fixed table (kSystemMenuWindows, save offsets 0).
  static WindowTable SystemMenu();

  int size() const { return static_cast<int>(entries_.size()); }
  bool Has(int number) const { return number >= 1 && number <= size(); }
  // Window `number`; requires Has(number).
  const WindowEntry& at(int number) const { return entries_[static_cast<size_t>(number - 1)]; }
  const std::vector<WindowEntry>& entries() const { return entries_; }

 private:
  std::vector<WindowEntry> entries_;
};

// Walks `count` records from byte 0 of `image` and returns their entries as
// the headers describe them (image offset = record start + 12). On a record
// whose header or cells run past the end of the image the walk stops: the
// entries read so far are returned and `*bad_window` (when given) receives
// the number of the window that did not fit; it is 0 when all fitted.
std::vector<WindowEntry> WalkWindowRecords(std::span<const uint8_t> image, int count,
                                           int* bad_window = nullptr);

// Builds the table of `kind` for the image loaded from `file_name` and
// checks it against the window buffer: every window's cells must lie in the
// image, the image must end before the save area, and every window's save
// place must end inside the buffer. The contact manager walks the headers
// and then applies kContactFixedSaveOffsets; the system menu takes its
// fixed table without reading the headers (records that do not match it
// give garbled windows, as the program always had it, but never bytes
// outside the image). On refusal `*table` is left as it was.
WindowLoad BuildWindowTable(ProgramKind kind, std::span<const uint8_t> image,
                            std::string_view file_name, WindowTable* table);

// A program's window buffer: 64,002 bytes, the window image from byte 0 and
// the save area from SaveAreaStart(kind).
class WindowBuffer {
 public:
  explicit WindowBuffer(ProgramKind kind = ProgramKind::kContactManager)
      : kind_(kind), bytes_(kWindowBufferBytes, 0) {}

  ProgramKind kind() const { return kind_; }
  size_t save_area_start() const { return SaveAreaStart(kind_); }
  // Bytes of the image loaded last.
  size_t image_length() const { return image_length_; }

  std::span<uint8_t> bytes() { return bytes_; }
  std::span<const uint8_t> bytes() const { return bytes_; }

  // Copies `image` to byte 0; the rest of the buffer (the save area
  // included) becomes zero. Requires image.size() <= save_area_start().
  void Load(std::span<const uint8_t> image);

 private:
  ProgramKind kind_;
  std::vector<uint8_t> bytes_;
  size_t image_length_ = 0;
};

// Checks the bytes of a window file named `file_name` (the memory-image
// header, then BuildWindowTable) and, when they pass, loads the image into
// `*buffer` and the table into `*table`. On refusal neither is touched.
WindowLoad LoadWindowBytes(std::span<const uint8_t> file, std::string_view file_name,
                           WindowBuffer* buffer, WindowTable* table);

// Reads the window file at `path` and loads it as LoadWindowBytes does;
// kNotFound when the file cannot be opened.
WindowLoad LoadWindowFile(const std::string& path, WindowBuffer* buffer, WindowTable* table);

}  // namespace orv
