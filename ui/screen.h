#pragma once
// The text screen as the programs draw it, and the screen kit.
//
// `VideoBuffer` is the truth about what the station shows: 80 x 25 cells of
// a code page 437 character and an attribute byte, addressed exactly as
// text video memory is (byte 2k is cell k's character, 2k + 1 its
// attribute), plus the cursor. Every screen writes into it; the terminal
// front end (platform/terminal.h) shows `image()` when the program waits
// for a key, and nothing else ever draws.
//
// `ScreenKit` is the set of screen operations every screen is built from:
// fills, batches of strings, short texts, the window swap that shows and
// hides pre-drawn windows with the cells they cover kept in the save area,
// the message line on row 25 and the status indicator.
//
// Addressing: rows 1 to 25 and columns 1 to 80; the video byte offset of
// (row, column) is (row - 1) x 160 + (column - 1) x 2; the cell number is
// (row - 1) x 80 + (column - 1), 0 to 1999.
//
// Bounds: nothing is ever written outside the 4000 bytes of the screen or
// the 64,002 bytes of the window buffer. Operations that write a run of
// bytes (FillCells, WriteStrings, WriteAt, Print) go on from the end of a
// row to the start of the next, as video memory does, and stop at the end
// of the screen; rectangles (SwapBlock, ShowWindow, HideWindow) are cut at
// every edge of the screen, and their cells beyond the window buffer are
// left alone.

#include <bitset>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/windowfile.h"
#include "platform/terminal.h"

namespace orv {

// The adapter the screen is treated as, chosen once at start-up. On Linux
// there is no video memory to choose; the segment selects how attributes
// are shown: colour as they stand, monochrome as a monochrome adapter
// shows them (see MonochromeAttribute).
enum class VideoSegment : uint16_t { kMonochrome = 0xB000, kColour = 0xB800 };

inline constexpr int kScreenBytes = kScreenCells * 2;
inline constexpr int kMessageRow = 25;

// Attributes the programs use.
inline constexpr uint8_t kAttrNormal = 0x07;              // light grey on black
inline constexpr uint8_t kAttrSysMenuMessageLine = 0x0A;  // light green on black
inline constexpr uint8_t kAttrMessage = 0x70;    // black on light grey: messages, indicator, bars
inline constexpr uint8_t kAttrMenuBar = 0x0E;    // yellow on black: menu bar without highlight
inline constexpr uint8_t kAttrFieldPage = 0x0F;  // bright white on black: values of a page

// Screen geometry (1-based rows and columns).
constexpr int ScreenOffset(int row, int column) { return (row - 1) * 160 + (column - 1) * 2; }
constexpr int CellNumber(int row, int column) { return (row - 1) * 80 + (column - 1); }
constexpr int RowOf(int cell) { return cell / 80 + 1; }
constexpr int ColOf(int cell) { return cell % 80 + 1; }

// How a monochrome adapter shows `attr`, written as the colour attribute
// that looks the same: foreground and background both black (00h, 08h,
// 80h, 88h) is invisible (00h); black on light grey (70h, 78h) is reverse
// video (70h); anything else is light grey on black (07h), bright white
// (0Fh) when the intensity bit is set. The blink bit is kept except on
// invisible cells. Mapping twice gives the same result.
uint8_t MonochromeAttribute(uint8_t attr);

// Glyph strings of the contact manager's prompts, in code page 437.
inline constexpr std::string_view kArrowsHint = "[\x18] [\x19]";   // [up] [down]
inline constexpr std::string_view kEnterGlyph = "[\x11\xC4\xD9]";  // the Enter key
// A title between right- and left-pointing triangles: 10h, blank, title,
// blank, 11h (shown on the message line in attribute 70h).
std::string FieldTitleMarker(std::string_view title);

// The 80 x 25 screen with its cursor.
class VideoBuffer {
 public:
  explicit VideoBuffer(VideoSegment segment = VideoSegment::kColour);

  VideoSegment segment() const { return segment_; }
  bool monochrome() const { return segment_ == VideoSegment::kMonochrome; }
  // Switches the attribute mapping for what is written from now on; cells
  // already on the screen stay as they are.
  void set_segment(VideoSegment segment) { segment_ = segment; }

  // What the front end presents.
  const ScreenImage& image() const { return image_; }

  // Video memory, byte by byte: an even offset is a character, an odd one
  // an attribute. Reads outside 0..3999 give 0, writes there are dropped.
  // Attributes are stored through the segment's mapping.
  uint8_t ByteAt(int offset) const;
  void SetByte(int offset, uint8_t value);

  // The cell at (row, column); a blank in attribute 07h outside the screen.
  Cell CellAt(int row, int column) const;
  // Writes the cell (attribute through the segment's mapping); dropped
  // outside the screen.
  void SetCell(int row, int column, Cell cell);

  // Blanks in `attr` everywhere, cursor to row 1, column 1.
  void Clear(uint8_t attr = kAttrNormal);

  // Field marks: cells whose line character shows the free places of a
  // field being edited (the contact manager's C4h fill), not a frame.
  // Windows never join their frames to them. A cell stops being one as
  // soon as anything else writes its character; the screen kit's window
  // swap and KeptCells carry the mark with the cell.
  bool IsFieldMark(int row, int column) const;
  // Marks `count` cells from (row, column) on, to the next row after
  // column 80, as field marks.
  void MarkFieldCells(int row, int column, int count);
  // The mark of cell `cell` (0 to 1999) set as given.
  void SetFieldMark(int cell, bool mark);

  // The cursor, 1-based. A place outside the screen is moved to its
  // nearest edge.
  int cursor_row() const { return image_.cursor_row + 1; }
  int cursor_col() const { return image_.cursor_col + 1; }
  bool cursor_visible() const { return image_.cursor.visible; }
  CursorShape cursor_shape() const { return image_.cursor; }
  void SetCursor(int row, int column);
  void SetCursorVisible(bool visible) { image_.cursor.visible = visible; }
  // Scan lines of the cursor: 6 to 7 is the underline, 0 to 7 a block.
  void SetCursorShape(uint8_t start, uint8_t end);
  // Cursor to (row, column) and shown or hidden, in one step.
  void Locate(int row, int column, bool visible);
  // (cursor row - 1) x 80 + cursor column - 1.
  int CursorCell() const { return image_.cursor_row * kScreenCols + image_.cursor_col; }
  void SetCursorCell(int cell) { SetCursor(RowOf(cell), ColOf(cell)); }

  // Console output: writes `text` at the cursor in `attr` and moves the
  // cursor behind it, on to the next row after column 80. Text that would
  // run past the end of the screen is dropped (the screen never scrolls);
  // the cursor then stays on row 25, column 80.
  void Print(std::string_view text, uint8_t attr);

  // Characters (code page 437 bytes) from (row, column) on, `length` of
  // them, cut at the end of the row.
  std::string Text(int row, int column, int length) const;
  // The 80 characters of `row`.
  std::string RowText(int row) const { return Text(row, 1, kScreenCols); }
  // The whole screen as 25 lines of 80 characters in UTF-8, each followed
  // by "\n".
  std::string Utf8Lines() const;

 private:
  uint8_t StoredAttribute(uint8_t attr) const {
    return monochrome() ? MonochromeAttribute(attr) : attr;
  }

  VideoSegment segment_;
  ScreenImage image_;
  std::bitset<kScreenCells> field_marks_;
};

// Plain byte copy between two memory places, for instance a 75-byte help
// line from the help buffer into a text. Copies `count` bytes from
// source[source_offset] to destination[destination_offset], fewer when
// either place ends first (overlapping places are copied as if through a
// temporary); returns the number of bytes copied.
size_t CopyBlock(std::span<const uint8_t> source, size_t source_offset,
                 std::span<uint8_t> destination, size_t destination_offset, size_t count);

// Changes a to z into A to Z in place; every other byte stays.
void UppercaseInPlace(std::string& text);

// Keyboard flag bits as the PC keeps them.
inline constexpr uint8_t kCapsLockFlag = 0x40;
inline constexpr uint8_t kNumLockFlag = 0x20;

// The 10-character status indicator for keyboard flags `flags`:
// "CAPS" or "caps", a blank, "NUM" or "EDIT", blanks.
std::string StatusIndicatorText(uint8_t flags);

// What the screen kit needs from the station besides the screen. Every
// hook may be empty; an empty hook does nothing (flags read as 0).
struct ScreenHooks {
  // The standard beep (the system menu's flash messages).
  std::function<void()> beep;
  // A tone of `frequency` Hz for `ticks` timer ticks of about 1/18 s (the
  // contact manager's error tone: 3000 Hz, one tick). Nothing may sleep for
  // it. A flash message is on row 25 while this or `beep` runs, so a front
  // end that wants the flash to be seen presents the screen here.
  std::function<void(int frequency, int ticks)> tone;
  // The keyboard flag byte (kCapsLockFlag, kNumLockFlag).
  std::function<uint8_t()> keyboard_flags;
  // Drops every keystroke waiting in the keyboard buffer (the system menu
  // does so after a flash message). A scripted headless run must not lose
  // its script here.
  std::function<void()> discard_keys;
  // Keeps row 25 as it is now in sight until the next key, even when the
  // row is cleared meanwhile (true); lets go of a row kept so (false).
  std::function<void(bool keep)> keep_message_row;
};

// Where the screens of the two programs differ. A program passes its
// variant to its screen kit; the kit itself never asks which program runs.
struct ScreenVariant {
  ProgramKind windows;        // the layout of the program's window file
  uint8_t message_attribute;  // the message line's attribute at start
  // A flashed message (ShowMessage) rings the bell and drops the keys typed
  // ahead; otherwise it sounds the error tone.
  bool flash_with_bell;
  // The program shows the lock keys' status indicator on row 25 and keeps
  // it up to date (after a flashed message, while a field waits for a key).
  bool status_indicator;
};
inline constexpr ScreenVariant kContactManagerScreen = {.windows = ProgramKind::kContactManager,
                                                        .message_attribute = kAttrNormal,
                                                        .flash_with_bell = false,
                                                        .status_indicator = false};
inline constexpr ScreenVariant kSystemMenuScreen = {.windows = ProgramKind::kSystemMenu,
                                                    .message_attribute = kAttrSysMenuMessageLine,
                                                    .flash_with_bell = true,
                                                    .status_indicator = true};

class ScreenKit {
 public:
  // `video` must outlive the kit. The message-line attribute starts as the
  // variant's (the contact manager then sets its configured one).
  ScreenKit(VideoBuffer& video, const ScreenVariant& variant, ScreenHooks hooks = {});

  VideoBuffer& video() { return *video_; }
  const VideoBuffer& video() const { return *video_; }
  const ScreenVariant& variant() const { return variant_; }

  // --- Windows ---------------------------------------------------------

  // Loads the program's window file into the window buffer and builds the
  // window table (see windowfile.h). On failure the windows loaded before,
  // if any, stay.
  WindowLoad LoadWindows(const std::string& path);
  WindowLoad LoadWindowBytes(std::span<const uint8_t> file, std::string_view file_name);

  const WindowTable& windows() const { return table_; }
  WindowBuffer& window_buffer() { return buffer_; }
  const WindowBuffer& window_buffer() const { return buffer_; }

  // SwapBlock with source = the window's image and save place = save area
  // start + its save offset. False (and nothing drawn) for a number that
  // is not in the table. The line-drawing characters on the window's edge
  // are then joined to the frames around it: an edge cell takes the arm
  // that a line beyond it reaches in with (a "│" edge met by a "─" becomes
  // "┤") and drops an arm that meets no line there, where the code page has
  // the character for it. Only the window's own cells change, so hiding it
  // restores the screen exactly.
  bool ShowWindow(int number);
  // SwapBlock with source = save place: the saved cells go back to the
  // screen and the window's cells land in the save place. Showing a window
  // twice and hiding it once therefore leaves it drawn. False for a number
  // that is not in the table.
  bool HideWindow(int number);
  // Joins the line-drawing characters on the edge of the rectangle of
  // `rows` x `columns` cells from (top, left) to the frames around it, as
  // ShowWindow does for a window; for panels a screen draws by itself.
  void JoinFrameEdges(int top, int left, int rows, int columns);
  // Draws `count` cells of window `number`'s image again from (row,
  // column) on, within the window's row (what a text written over its
  // frame covered). Nothing for cells outside the window.
  void RedrawWindowCells(int number, int row, int column, int count);

  // --- Screen operations -------------------------------------------------

  // Writes `value` into every second byte from `start_offset` on, `count`
  // times: with an odd start it recolours `count` cells, with an even one
  // it overwrites their characters.
  void FillCells(int count, int start_offset, uint8_t value);
  // Recolours `count` cells from (row, column) on: FillCells on the
  // attribute bytes (highlight bars).
  void Recolour(int row, int column, int count, uint8_t attr) {
    FillCells(count, ScreenOffset(row, column) + 1, attr);
  }
  // Writes strings[k] at video byte offset offsets[k], for k < count (and
  // k below both sizes), every character in `attr`.
  void WriteStrings(std::span<const std::string> strings, std::span<const int> offsets, int count,
                    uint8_t attr);
  // Writes `text` from (row, column) on in `attr`. The cursor stays.
  void WriteAt(std::string_view text, int row, int column, uint8_t attr);
  // For each of `rows` rows (screen stride 160 bytes, buffer rows
  // contiguous) and each of `columns` cells: reads the screen cell, writes
  // the source cell to the screen and stores the old screen cell at the
  // save place; source and save place advance together. Offsets into the
  // buffer are window-buffer bytes. A cell off the screen, or whose source
  // or save place lies outside the buffer, is skipped.
  void SwapBlock(int save_place, int screen_offset, int source, int rows, int columns);

  // --- Message line and status indicator ---------------------------------

  uint8_t message_attribute() const { return message_attribute_; }
  void set_message_attribute(uint8_t attr) { message_attribute_ = attr; }

  // 80 blanks on row 25 in the message-line attribute, then the visible
  // cursor at row 25, column 1.
  void ClearMessageLine();
  // The flash message of editor errors and short warnings: clear the
  // message line, `text` at row 25 in 70h, the variant's sound (the beep
  // or the error tone), clear the message line again; with the beep the
  // keys waiting are dropped, and a status indicator is redrawn. The
  // cursor goes back, visible, to where it was.
  void ShowMessage(std::string_view text);

  // The standard beep and the contact manager's error tone (3000 Hz, one
  // tick), through the hooks.
  void Beep();
  void ErrorTone();
  // Row 25 as it is now stays in sight until the next key (a notice that
  // a screen drawn again must not take away), or a row kept so is let go,
  // through the hook.
  void KeepMessageRow();
  void ReleaseMessageRow();

  // The field editor's quiet mode: no status indicator is drawn.
  bool quiet() const { return quiet_; }
  void set_quiet(bool quiet) { quiet_ = quiet; }
  // The keyboard flags as the hook reports them now.
  uint8_t ReadKeyboardFlags() const;
  // The flags seen by the last UpdateStatusIndicator.
  uint8_t last_keyboard_flags() const { return last_flags_; }
  // True when the flags differ from those seen last (the field editor then
  // calls UpdateStatusIndicator while it waits for a key).
  bool KeyboardFlagsChanged() const { return ReadKeyboardFlags() != last_flags_; }
  // Re-reads the keyboard flags, remembers them and, unless quiet, shows
  // the status indicator at row 25, column 70 in 70h. The cursor stays.
  void UpdateStatusIndicator();

 private:
  VideoBuffer* video_;
  ScreenVariant variant_;
  ScreenHooks hooks_;
  WindowBuffer buffer_;
  // The field marks of the cells in the window buffer, one per cell (two
  // bytes): a cell swapped into a save place keeps its mark there.
  std::vector<bool> buffer_marks_;
  WindowTable table_;
  uint8_t message_attribute_;
  bool quiet_ = false;
  uint8_t last_flags_ = 0;
};

// Keeps a window shown for as long as the guard lives: shows it on
// construction and hides it on every way out of the scope.
class ShownWindow {
 public:
  ShownWindow(ScreenKit& kit, int number) : kit_(&kit), number_(number) {
    kit_->ShowWindow(number_);
  }
  ~ShownWindow() {
    if (kit_ != nullptr) kit_->HideWindow(number_);
  }
  ShownWindow(const ShownWindow&) = delete;
  ShownWindow& operator=(const ShownWindow&) = delete;
  // Hides the window now instead of at the end of the scope.
  void Hide() {
    if (kit_ != nullptr) kit_->HideWindow(number_);
    kit_ = nullptr;
  }

 private:
  ScreenKit* kit_;
  int number_;
};

// Keeps the cells of the screen rectangle from (top, left) to (bottom,
// right) and puts them back when it goes: a panel a screen draws by itself
// (outside the window file) leaves the screen exactly as it found it.
class KeptCells {
 public:
  KeptCells(VideoBuffer& video, int top, int bottom, int left, int right);
  ~KeptCells();
  KeptCells(const KeptCells&) = delete;
  KeptCells& operator=(const KeptCells&) = delete;

 private:
  VideoBuffer& video_;
  int top_;
  int left_;
  int columns_;
  std::vector<Cell> cells_;
  std::vector<bool> marks_;  // field marks (VideoBuffer::IsFieldMark)
};

}  // namespace orv
