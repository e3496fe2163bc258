/*
 * Keeps a text screen in memory as cells of character and attribute, with a separate mark on cells
 * that belong to input fields, and draws windows on it. Showing a window sends the covered cells
 * to the window buffer's save area and the image to the screen; hiding exchanges them back, so
 * overlapping windows must be hidden in the reverse order of showing. Field marks travel with the
 * cells. Rows and columns count from 1, byte offsets and cell numbers from 0.
 */
#include "ui/screen.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/cp437.h"

namespace orv {
namespace {

// Each cell takes two bytes, the character at the even offset and the attribute at the odd one.
constexpr int kRowBytes = kScreenCols * 2;

bool OnScreen(int offset) { return offset >= 0 && offset < kScreenBytes; }

}  // namespace

// Reduces a colour attribute to blank, reverse, normal or bright, keeping the blink bit except for
// blank. 70h stays reverse, 1Eh becomes 0Fh since its intensity bit is set, 06h becomes 07h, and
// 88h becomes 00h because the intensity bit is not part of the foreground test.
uint8_t MonochromeAttribute(uint8_t attr) {
  const uint8_t blink = attr & 0x80;
  const uint8_t foreground = attr & 0x07;
  const uint8_t background = (attr >> 4) & 0x07;
  if (foreground == 0 && background == 0) return 0x00;
  if (foreground == 0 && background == 0x07) return static_cast<uint8_t>(blink | 0x70);
  return static_cast<uint8_t>(blink | ((attr & 0x08) ? 0x0F : 0x07));
}

// Codes 10h and 11h are the right and left triangles of code page 437. The marker is four
// characters longer than the title.
std::string FieldTitleMarker(std::string_view title) {
  std::string s = "\x10 ";
  s += title;
  s += " \x11";
  return s;
}

// --- VideoBuffer -----------------------------------------------------------

VideoBuffer::VideoBuffer(VideoSegment segment) : segment_(segment) {
  Clear();
  image_.cursor = CursorShape{};
}

uint8_t VideoBuffer::ByteAt(int offset) const {
  if (!OnScreen(offset)) return 0;
  const Cell& c = image_.cells[static_cast<size_t>(offset / 2)];
  return offset % 2 == 0 ? c.ch : c.attr;
}

// Writing a character drops the cell's field mark; writing an attribute keeps it, so a field can
// be recoloured without losing its marks.
void VideoBuffer::SetByte(int offset, uint8_t value) {
  if (!OnScreen(offset)) return;
  Cell& c = image_.cells[static_cast<size_t>(offset / 2)];
  if (offset % 2 == 0) {
    c.ch = value;
    field_marks_.reset(static_cast<size_t>(offset / 2));
  } else {
    c.attr = StoredAttribute(value);
  }
}

Cell VideoBuffer::CellAt(int row, int column) const {
  if (row < 1 || row > kScreenRows || column < 1 || column > kScreenCols) return Cell{};
  return image_.cells[static_cast<size_t>(CellNumber(row, column))];
}

void VideoBuffer::SetCell(int row, int column, Cell cell) {
  if (row < 1 || row > kScreenRows || column < 1 || column > kScreenCols) return;
  cell.attr = StoredAttribute(cell.attr);
  image_.cells[static_cast<size_t>(CellNumber(row, column))] = cell;
  field_marks_.reset(static_cast<size_t>(CellNumber(row, column)));
}

bool VideoBuffer::IsFieldMark(int row, int column) const {
  if (row < 1 || row > kScreenRows || column < 1 || column > kScreenCols) return false;
  return field_marks_.test(static_cast<size_t>(CellNumber(row, column)));
}

void VideoBuffer::MarkFieldCells(int row, int column, int count) {
  if (row < 1 || row > kScreenRows || column < 1 || column > kScreenCols) return;
  for (int cell = CellNumber(row, column); cell < kScreenCells && count > 0; ++cell, --count) {
    field_marks_.set(static_cast<size_t>(cell));
  }
}

void VideoBuffer::SetFieldMark(int cell, bool mark) {
  if (cell >= 0 && cell < kScreenCells) field_marks_.set(static_cast<size_t>(cell), mark);
}

void VideoBuffer::Clear(uint8_t attr) {
  field_marks_.reset();
  image_.cells.fill(Cell{' ', StoredAttribute(attr)});
  image_.cursor_row = 0;
  image_.cursor_col = 0;
}

void VideoBuffer::SetCursor(int row, int column) {
  image_.cursor_row = std::clamp(row, 1, kScreenRows) - 1;
  image_.cursor_col = std::clamp(column, 1, kScreenCols) - 1;
}

void VideoBuffer::SetCursorShape(uint8_t start, uint8_t end) {
  image_.cursor.start = start;
  image_.cursor.end = end;
}

void VideoBuffer::Locate(int row, int column, bool visible) {
  SetCursor(row, column);
  SetCursorVisible(visible);
}

// Writes from the cursor on, running over row ends, and leaves the cursor behind the text. Control
// characters are stored as cells like any others, nothing scrolls, and text past the last cell is
// dropped with the cursor held on that cell.
void VideoBuffer::Print(std::string_view text, uint8_t attr) {
  int cell = CursorCell();
  for (const char ch : text) {
    if (cell >= kScreenCells) break;
    image_.cells[static_cast<size_t>(cell)] = Cell{static_cast<uint8_t>(ch), StoredAttribute(attr)};
    field_marks_.reset(static_cast<size_t>(cell));
    ++cell;
  }
  SetCursorCell(std::min(cell, kScreenCells - 1));
}

std::string VideoBuffer::Text(int row, int column, int length) const {
  std::string s;
  if (row < 1 || row > kScreenRows) return s;
  // Columns left of the screen use up length without giving characters: column -1 and length 5
  // give columns 1 to 3.
  for (int c = std::max(column, 1); c < column + length && c <= kScreenCols; ++c) {
    s.push_back(static_cast<char>(CellAt(row, c).ch));
  }
  return s;
}

std::string VideoBuffer::Utf8Lines() const {
  std::string out;
  for (int row = 1; row <= kScreenRows; ++row) {
    out += Cp437ToUtf8(RowText(row));
    out += '\n';
  }
  return out;
}

// --- Free operations ---------------------------------------------------------

size_t CopyBlock(std::span<const uint8_t> source, size_t source_offset,
                 std::span<uint8_t> destination, size_t destination_offset, size_t count) {
  // Keeps the unsigned subtractions below from wrapping round.
  if (source_offset >= source.size() || destination_offset >= destination.size()) return 0;
  const size_t n =
      std::min({count, source.size() - source_offset, destination.size() - destination_offset});
  std::memmove(destination.data() + destination_offset, source.data() + source_offset, n);
  return n;
}

void UppercaseInPlace(std::string& text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
}

// Builds ten characters whatever the flags, so a new text fully covers the old one: "CAPS NUM" and
// two blanks, or "caps EDIT" and one.
std::string StatusIndicatorText(uint8_t flags) {
  std::string text(10, ' ');
  text.replace(0, 4, (flags & kCapsLockFlag) ? "CAPS" : "caps");
  if (flags & kNumLockFlag) {
    text.replace(5, 3, "NUM");
  } else {
    text.replace(5, 4, "EDIT");
  }
  return text;
}

// --- ScreenKit ---------------------------------------------------------------

ScreenKit::ScreenKit(VideoBuffer& video, const ScreenVariant& variant, ScreenHooks hooks)
    : video_(&video),
      variant_(variant),
      hooks_(std::move(hooks)),
      buffer_(variant.windows),
      buffer_marks_(kWindowBufferBytes / 2 + 1, false),
      message_attribute_(variant.message_attribute) {}

WindowLoad ScreenKit::LoadWindows(const std::string& path) {
  const WindowLoad load = LoadWindowFile(path, &buffer_, &table_);
  // The marks belong to cells saved in the buffer's former contents, so they go when new windows
  // are loaded.
  if (load.ok()) std::fill(buffer_marks_.begin(), buffer_marks_.end(), false);
  return load;
}

WindowLoad ScreenKit::LoadWindowBytes(std::span<const uint8_t> file, std::string_view file_name) {
  const WindowLoad load = orv::LoadWindowBytes(file, file_name, &buffer_, &table_);
  if (load.ok()) std::fill(buffer_marks_.begin(), buffer_marks_.end(), false);
  return load;
}

// Draws the window from its image and puts the covered cells in its save area, where HideWindow
// finds them. Hide it before showing it again, or the save area receives the window's own cells in
// place of the covered ones.
bool ScreenKit::ShowWindow(int number) {
  if (!table_.Has(number)) return false;
  const WindowEntry& w = table_.at(number);
  const int save = static_cast<int>(buffer_.save_area_start()) + w.save_offset;
  SwapBlock(save, w.screen_offset, w.image_offset, w.rows, w.columns);
  if (w.screen_offset >= 0 && w.screen_offset % 2 == 0) {
    JoinFrameEdges(w.top_row(), w.left_column(), w.rows, w.columns);
  }
  return true;
}

// Puts part of one window row back to its loaded image without touching the save area, so a later
// HideWindow still restores what lay beneath. In a window 10 columns wide, row 2 and column 3,
// counted from 0, start at byte 2 * (2 * 10 + 3) = 46 of the image.
void ScreenKit::RedrawWindowCells(int number, int row, int column, int count) {
  if (!table_.Has(number)) return;
  const WindowEntry& w = table_.at(number);
  const int r = row - w.top_row();
  if (r < 0 || r >= w.rows || row < 1 || row > kScreenRows) return;
  std::span<const uint8_t> buf = buffer_.bytes();
  for (int col = column; col < column + count; ++col) {
    const int c = col - w.left_column();
    if (c < 0 || c >= w.columns || col < 1 || col > kScreenCols) continue;
    const size_t at =
        static_cast<size_t>(w.image_offset) + 2 * static_cast<size_t>(r * w.columns + c);
    if (at + 1 >= buf.size()) continue;
    video_->SetByte(ScreenOffset(row, col), buf[at]);
    video_->SetByte(ScreenOffset(row, col) + 1, buf[at + 1]);
  }
}

namespace {

// The arms of a code page 437 line-drawing character: the weight (0 none,
// 1 single, 2 double) of its line up, down, left and right.
struct Arms {
  uint8_t up = 0, down = 0, left = 0, right = 0;
  constexpr bool operator==(const Arms&) const = default;
};

// Characters B3h to DAh, the line-drawing block of the code page.
constexpr Arms kLineArms[] = {
    {1, 1, 0, 0}, {1, 1, 1, 0}, {1, 1, 2, 0}, {2, 2, 1, 0}, {0, 2, 1, 0}, {0, 1, 2, 0},
    {2, 2, 2, 0}, {2, 2, 0, 0}, {0, 2, 2, 0}, {2, 0, 2, 0}, {2, 0, 1, 0}, {1, 0, 2, 0},
    {0, 1, 1, 0}, {1, 0, 0, 1}, {1, 0, 1, 1}, {0, 1, 1, 1}, {1, 1, 0, 1}, {0, 0, 1, 1},
    {1, 1, 1, 1}, {1, 1, 0, 2}, {2, 2, 0, 1}, {2, 0, 0, 2}, {0, 2, 0, 2}, {2, 0, 2, 2},
    {0, 2, 2, 2}, {2, 2, 0, 2}, {0, 0, 2, 2}, {2, 2, 2, 2}, {1, 0, 2, 2}, {2, 0, 1, 1},
    {0, 1, 2, 2}, {0, 2, 1, 1}, {2, 0, 0, 1}, {1, 0, 0, 2}, {0, 1, 0, 2}, {0, 2, 0, 1},
    {2, 2, 1, 1}, {1, 1, 2, 2}, {1, 0, 1, 0}, {0, 1, 0, 1},
};
constexpr uint8_t kFirstLineChar = 0xB3;
constexpr uint8_t kLastLineChar = 0xDA;

std::optional<Arms> ArmsOf(uint8_t ch) {
  if (ch < kFirstLineChar || ch > kLastLineChar) return std::nullopt;
  return kLineArms[ch - kFirstLineChar];
}

// Some mixes of arms have no character: a lone arm up, {1, 0, 0, 0}, gives nullopt, and
// JoinFrameEdges then leaves the cell as it is.
std::optional<uint8_t> LineCharWith(const Arms& arms) {
  for (int i = 0; i <= kLastLineChar - kFirstLineChar; ++i) {
    if (kLineArms[i] == arms) return static_cast<uint8_t>(kFirstLineChar + i);
  }
  return std::nullopt;
}

}  // namespace

// Fits a freshly drawn window's border to the frames around it, so that their lines meet. It reads
// cells outside the window but changes only border cells inside it, so hiding the window takes the
// joins away with it.
void ScreenKit::JoinFrameEdges(int top, int left, int rows, int columns) {
  if (rows <= 0 || columns <= 0) return;
  const int bottom = top + rows - 1;
  const int right = left + columns - 1;
  // The message line holds no frames.
  auto char_at = [this](int row, int col) -> std::optional<uint8_t> {
    if (row < 1 || row >= kMessageRow || col < 1 || col > kScreenCols) return std::nullopt;
    return video_->ByteAt(ScreenOffset(row, col));
  };
  // A field's fill marks are line characters but no frame: to a join they
  // are part of the field, as its typed text is.
  auto arms_at = [&](int row, int col) -> Arms {
    const std::optional<uint8_t> ch = char_at(row, col);
    if (!ch || video_->IsFieldMark(row, col)) return Arms{};
    return ArmsOf(*ch).value_or(Arms{});
  };
  // The arm that the cell at (row, col) reaches towards the window with,
  // `facing` naming it; 0 unless the cell is part of a frame: none of its
  // other arms runs into text (a line-drawing character in a text, such
  // as the Enter key's picture or the line behind a field's value, is not
  // a frame; a line may end in a blank).
  auto reach = [&](int row, int col, uint8_t Arms::*facing) -> uint8_t {
    const Arms a = arms_at(row, col);
    if (a.*facing == 0) return 0;
    auto text_at = [&](int r, int c) {
      const std::optional<uint8_t> ch = char_at(r, c);
      return ch && *ch != ' ' && *ch != 0x00 && *ch != 0xFF &&
             (!ArmsOf(*ch) || video_->IsFieldMark(r, c));
    };
    if (&Arms::up != facing && a.up != 0 && text_at(row - 1, col)) return 0;
    if (&Arms::down != facing && a.down != 0 && text_at(row + 1, col)) return 0;
    if (&Arms::left != facing && a.left != 0 && text_at(row, col - 1)) return 0;
    if (&Arms::right != facing && a.right != 0 && text_at(row, col + 1)) return 0;
    return a.*facing;
  };
  for (int row = top; row <= bottom && row <= kScreenRows; ++row) {
    for (int col = left; col <= right && col <= kScreenCols; ++col) {
      if (row != top && row != bottom && col != left && col != right) continue;
      const std::optional<uint8_t> ch = char_at(row, col);
      const std::optional<Arms> own = ch ? ArmsOf(*ch) : std::nullopt;
      if (!own) continue;
      Arms arms = *own;
      // Each side of the cell that faces out of the window takes the arm
      // a frame beyond it reaches in with, and drops an arm that meets no
      // line there.
      auto join = [&](uint8_t* arm, uint8_t same_axis, int beyond_row, int beyond_col,
                      uint8_t Arms::*facing) {
        if (!char_at(beyond_row, beyond_col)) return;  // the screen's edge or the message line
        const uint8_t in = reach(beyond_row, beyond_col, facing);
        // A new arm takes the weight of the opposite arm if there is one, else that of the line
        // outside. Under a double vertical line, a top border C4h {0, 0, 1, 1} becomes {2, 0, 1,
        // 1}, D0h, while a corner DAh {0, 1, 0, 1} takes weight 1 from its lower arm and becomes
        // C3h.
        if (in != 0 && *arm == 0) *arm = same_axis != 0 ? same_axis : in;
        // This asks arms_at, not reach: a line character that belongs to a text adds no arm, but
        // does not remove one either.
        if (arms_at(beyond_row, beyond_col).*facing == 0 && *arm != 0) *arm = 0;
      };
      if (row == top) join(&arms.up, own->down, row - 1, col, &Arms::down);
      if (row == bottom) join(&arms.down, own->up, row + 1, col, &Arms::up);
      if (col == left) join(&arms.left, own->right, row, col - 1, &Arms::right);
      if (col == right) join(&arms.right, own->left, row, col + 1, &Arms::left);
      if (arms == *own) continue;
      if (const std::optional<uint8_t> joined = LineCharWith(arms)) {
        video_->SetByte(ScreenOffset(row, col), *joined);
      }
    }
  }
}

// Source and save place are the same here, so the block is exchanged: the covered cells return to
// the screen and the window's last contents go to the save area. A second call would bring the
// window back, so each call must follow its own ShowWindow.
bool ScreenKit::HideWindow(int number) {
  if (!table_.Has(number)) return false;
  const WindowEntry& w = table_.at(number);
  const int save = static_cast<int>(buffer_.save_area_start()) + w.save_offset;
  SwapBlock(save, w.screen_offset, save, w.rows, w.columns);
  return true;
}

// Steps by two bytes, so an even start offset fills characters and an odd one attributes. Cells
// before the screen's start are skipped.
void ScreenKit::FillCells(int count, int start_offset, uint8_t value) {
  for (int k = 0; k < count; ++k) {
    const long long offset = start_offset + 2LL * k;
    if (offset >= kScreenBytes) break;
    if (offset >= 0) video_->SetByte(static_cast<int>(offset), value);
  }
}

void ScreenKit::WriteStrings(std::span<const std::string> strings, std::span<const int> offsets,
                             int count, uint8_t attr) {
  const size_t n =
      std::min({static_cast<size_t>(std::max(count, 0)), strings.size(), offsets.size()});
  for (size_t k = 0; k < n; ++k) {
    long long offset = offsets[k];
    for (const char ch : strings[k]) {
      if (offset + 1 >= kScreenBytes) break;
      // Characters before the screen's start are dropped one by one: from offset -4, the third
      // character is the first to appear, at offset 0.
      if (offset >= 0) {
        video_->SetByte(static_cast<int>(offset), static_cast<uint8_t>(ch));
        video_->SetByte(static_cast<int>(offset + 1), attr);
      }
      offset += 2;
    }
  }
}

void ScreenKit::WriteAt(std::string_view text, int row, int column, uint8_t attr) {
  if (row < 1 || row > kScreenRows || column < 1 || column > kScreenCols) return;
  int cell = CellNumber(row, column);
  for (const char ch : text) {
    if (cell >= kScreenCells) break;
    video_->SetCell(RowOf(cell), ColOf(cell), Cell{static_cast<uint8_t>(ch), attr});
    ++cell;
  }
}

// Moves a block from `source` in the buffer to the screen and the screen's former cells to
// `save_place`. Clipped cells keep their slot, as `place` advances over them too, so the layout in
// the buffer is the same wherever the window stands.
void ScreenKit::SwapBlock(int save_place, int screen_offset, int source, int rows, int columns) {
  std::span<uint8_t> buf = buffer_.bytes();
  const long long buffer_size = static_cast<long long>(buf.size());
  // The column of the top-left cell in bytes, so that cells past the right
  // edge are recognised even when the offset is negative.
  const long long first_row =
      screen_offset >= 0 ? screen_offset / kRowBytes
                         : -((-static_cast<long long>(screen_offset) + kRowBytes - 1) / kRowBytes);
  // Rounding the row down keeps this within a row for negative offsets too: with 80 columns, -2
  // gives row -1 and byte 158, the last column of the row above.
  const long long first_column_byte = screen_offset - first_row * kRowBytes;
  long long place = 0;  // byte of the current cell within the block
  for (int r = 0; r < rows; ++r) {
    const long long row = first_row + r;
    for (int c = 0; c < columns; ++c, place += 2) {
      const long long column_byte = first_column_byte + 2LL * c;
      if (row < 0 || row >= kScreenRows || column_byte + 1 >= kRowBytes) continue;
      const long long from = source + place;
      const long long to = save_place + place;
      if (from < 0 || from + 1 >= buffer_size || to < 0 || to + 1 >= buffer_size) continue;
      const int offset = static_cast<int>(row * kRowBytes + column_byte);
      const uint8_t old_char = video_->ByteAt(offset);
      const uint8_t old_attr = video_->ByteAt(offset + 1);
      const bool old_mark =
          video_->IsFieldMark(static_cast<int>(row) + 1, offset % kRowBytes / 2 + 1);
      // The order matters: the old cell is already read, the mark is set after the character since
      // SetByte clears it, and the buffer is written last because `from` and `to` are the same
      // bytes when hiding.
      video_->SetByte(offset, buf[static_cast<size_t>(from)]);
      video_->SetByte(offset + 1, buf[static_cast<size_t>(from + 1)]);
      video_->SetFieldMark(offset / 2, buffer_marks_[static_cast<size_t>(from / 2)]);
      buf[static_cast<size_t>(to)] = old_char;
      buf[static_cast<size_t>(to + 1)] = old_attr;
      buffer_marks_[static_cast<size_t>(to / 2)] = old_mark;
    }
  }
}

void ScreenKit::ClearMessageLine() {
  WriteAt(std::string(kScreenCols, ' '), kMessageRow, 1, message_attribute_);
  video_->Locate(kMessageRow, 1, true);
}

// Shows the text for as long as the beep or tone hook takes to return, then clears it; without a
// hook it is gone at once. The cursor cell is taken first because ClearMessageLine moves the
// cursor, which ends up visible even if it was hidden before.
void ScreenKit::ShowMessage(std::string_view text) {
  const int cursor = video_->CursorCell();
  ClearMessageLine();
  WriteAt(text, kMessageRow, 1, kAttrMessage);
  if (variant_.flash_with_bell) {
    Beep();
  } else {
    ErrorTone();
  }
  ClearMessageLine();
  if (variant_.flash_with_bell && hooks_.discard_keys) hooks_.discard_keys();
  // The clearing above also wiped the indicator, which stands on the same row.
  if (variant_.status_indicator) UpdateStatusIndicator();
  video_->SetCursorCell(cursor);
  video_->SetCursorVisible(true);
}

void ScreenKit::Beep() {
  if (hooks_.beep) hooks_.beep();
}

void ScreenKit::KeepMessageRow() {
  if (hooks_.keep_message_row) hooks_.keep_message_row(true);
}

void ScreenKit::ReleaseMessageRow() {
  if (hooks_.keep_message_row) hooks_.keep_message_row(false);
}

void ScreenKit::ErrorTone() {
  if (hooks_.tone) hooks_.tone(3000, 1);
}

uint8_t ScreenKit::ReadKeyboardFlags() const {
  return hooks_.keyboard_flags ? hooks_.keyboard_flags() : 0;
}

void ScreenKit::UpdateStatusIndicator() {
  // The flags are remembered even while `quiet_` keeps the indicator from being drawn.
  last_flags_ = ReadKeyboardFlags();
  if (!quiet_) WriteAt(StatusIndicatorText(last_flags_), kMessageRow, 70, kAttrMessage);
}

// --- KeptCells -----------------------------------------------------------------

KeptCells::KeptCells(VideoBuffer& video, int top, int bottom, int left, int right)
    : video_(video), top_(top), left_(left), columns_(right - left + 1) {
  // Cells off the screen are kept as empty ones, so an index still maps to its row and column;
  // SetCell ignores them on the way back.
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      cells_.push_back(video.CellAt(r, c));
      marks_.push_back(video.IsFieldMark(r, c));
    }
  }
}

// Puts the cells back when the object goes, so the video buffer must outlive it. Cells were kept
// row by row: with 5 columns, index 7 is the second row's third cell.
KeptCells::~KeptCells() {
  for (size_t i = 0; i < cells_.size(); ++i) {
    const int r = top_ + static_cast<int>(i) / columns_;
    const int c = left_ + static_cast<int>(i) % columns_;
    video_.SetCell(r, c, cells_[i]);
    // This must follow SetCell, which clears the mark.
    if (marks_[i]) video_.MarkFieldCells(r, c, 1);
  }
}

}  // namespace orv
