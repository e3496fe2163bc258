/*
 * Turns the bytes of a window file into a filled window buffer and a table saying where each
 * window's cells, save place and screen place are. The file's bytes are first parsed as a memory
 * image, then a table is built and checked against the buffer's limits, and only then are the
 * buffer and the caller's table changed. The contact manager's table comes from walking the record
 * headers, the system menu's from constants. Later checks rely on earlier ones, so their order
 * matters. Failures come back as a status with a message, not as exceptions thrown here.
 */
#include "formats/windowfile.h"

#include <algorithm>
#include <optional>

#include "formats/memoryimage.h"

namespace orv {
namespace {

// The fixed table lays its records back to back from byte 0.
constexpr bool SystemMenuTableIsContiguous() {
  // Adds up header and cell sizes as a walk over the file would. Window 1 takes 12 + 14 x 80 x 2 =
  // 2252 bytes, so window 2's cells must start at 2264.
  size_t record = 0;
  for (const auto& w : kSystemMenuWindows) {
    if (static_cast<size_t>(w.image_offset) != record + kWindowRecordHeaderBytes) return false;
    record += kWindowRecordHeaderBytes + static_cast<size_t>(w.rows * w.columns * 2);
  }
  return record == kSystemMenuImageBytes;
}
// A changed size or offset in the table stops the build here unless the rows after it are moved to
// match.
static_assert(SystemMenuTableIsContiguous());
static_assert(kSystemMenuImageBytes <= kSystemMenuSaveAreaStart);

// Low byte first: DCh 05h reads as 1500. Nothing is checked here, so at + 1 must lie inside the
// span.
uint16_t Word(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

void PutWord(uint16_t value, std::vector<uint8_t>* out) {
  out->push_back(static_cast<uint8_t>(value & 0xFF));
  out->push_back(static_cast<uint8_t>(value >> 8));
}

WindowLoad Refuse(std::string message) {
  return WindowLoad{WindowFileStatus::kBadFormat, std::move(message)};
}

std::string WindowName(std::string_view file_name, int number) {
  return std::string(file_name) + ": window " + std::to_string(number);
}

}  // namespace

std::string_view WindowFileName(ProgramKind kind) {
  return kind == ProgramKind::kContactManager ? "ORVANTIS.WIN" : "ORVAMENU.WIN";
}

WindowRecordHeader ReadRecordHeader(std::span<const uint8_t> image, size_t at) {
  return WindowRecordHeader{
      .word0 = Word(image, at),
      .word1 = Word(image, at + 2),
      .save_offset = Word(image, at + 4),
      .screen_offset = Word(image, at + 6),
      .rows = Word(image, at + 8),
      .columns = Word(image, at + 10),
  };
}

// The order of these calls is the file layout and must stay in step with the offsets in
// ReadRecordHeader.
void AppendRecordHeader(const WindowRecordHeader& header, std::vector<uint8_t>* out) {
  PutWord(header.word0, out);
  PutWord(header.word1, out);
  PutWord(header.save_offset, out);
  PutWord(header.screen_offset, out);
  PutWord(header.rows, out);
  PutWord(header.columns, out);
}

WindowTable WindowTable::SystemMenu() {
  std::vector<WindowEntry> entries;
  entries.reserve(kSystemMenuWindows.size());
  for (const auto& w : kSystemMenuWindows) {
    // A screen row is 160 bytes, 80 cells of two bytes each, and places count from 1: row 2,
    // column 2 gives 160 + 2 = 162.
    entries.push_back(WindowEntry{
        .image_offset = w.image_offset,
        .save_offset = 0,
        .screen_offset = (w.row - 1) * 160 + (w.column - 1) * 2,
        .rows = w.rows,
        .columns = w.columns,
    });
  }
  return WindowTable(std::move(entries));
}

std::vector<WindowEntry> WalkWindowRecords(std::span<const uint8_t> image, int count,
                                           int* bad_window) {
  std::vector<WindowEntry> entries;
  if (bad_window != nullptr) *bad_window = 0;
  size_t at = 0;
  for (int number = 1; number <= count; ++number) {
    // The size is tested first because the unsigned subtraction would wrap for an image shorter
    // than one header.
    if (image.size() < kWindowRecordHeaderBytes || at > image.size() - kWindowRecordHeaderBytes) {
      if (bad_window != nullptr) *bad_window = number;
      break;
    }
    const WindowRecordHeader h = ReadRecordHeader(image, at);
    // Widening to size_t before multiplying matters: 65535 x 65535 cells would overflow an int.
    const size_t cells = size_t{h.rows} * h.columns * 2;
    const size_t first = at + kWindowRecordHeaderBytes;
    // The header check above guarantees first <= image.size(), so this subtraction cannot wrap;
    // comparing with the remainder also avoids adding a huge cell count to an offset.
    if (cells > image.size() - first) {
      if (bad_window != nullptr) *bad_window = number;
      break;
    }
    entries.push_back(WindowEntry{
        .image_offset = static_cast<int>(first),
        .save_offset = h.save_offset,
        .screen_offset = h.screen_offset,
        .rows = h.rows,
        .columns = h.columns,
    });
    at = first + cells;
  }
  return entries;
}

WindowLoad BuildWindowTable(ProgramKind kind, std::span<const uint8_t> image,
                            std::string_view file_name, WindowTable* table) {
  const size_t save_area = SaveAreaStart(kind);
  std::vector<WindowEntry> entries;
  if (kind == ProgramKind::kContactManager) {
    int bad = 0;
    entries = WalkWindowRecords(image, kContactWindowCount, &bad);
    if (bad != 0) {
      // The failed record has no entry, so its start is worked out from the end of the last good
      // one, or is 0 when window 1 already failed.
      const size_t record = entries.empty() ? 0
                                            : static_cast<size_t>(entries.back().image_offset) +
                                                  static_cast<size_t>(entries.back().cell_bytes());
      return Refuse(WindowName(file_name, bad) + " runs past the end of the file: its record " +
                    "starts at byte " + std::to_string(record) + " of the image, which has " +
                    std::to_string(image.size()) + " bytes (" +
                    std::to_string(kContactWindowCount) + " windows are needed)");
    }
    // All 53 entries exist once the walk has succeeded, so the indexes are valid. The replacement
    // comes before the save-room check, which must judge the places that will really be used.
    for (const auto& fixed : kContactFixedSaveOffsets) {
      entries[static_cast<size_t>(fixed.window - 1)].save_offset = fixed.save_offset;
    }
  } else {
    entries = WindowTable::SystemMenu().entries();
    for (size_t i = 0; i < entries.size(); ++i) {
      const auto& e = entries[i];
      // Only the length of the image is tested, not its headers. Window 20 ends at 24530 + 9 x 80
      // x 2 = 25970, so a shorter image is refused.
      const size_t end = static_cast<size_t>(e.image_offset + e.cell_bytes());
      if (end > image.size()) {
        return Refuse(WindowName(file_name, static_cast<int>(i + 1)) +
                      " runs past the end of the file (its cells end at byte " +
                      std::to_string(end) + " of the image, which has " +
                      std::to_string(image.size()) + ")");
      }
    }
  }

  // The image must end before the save area: name the first window that
  // reaches into it, or say that bytes after the last window do.
  if (image.size() > save_area) {
    std::string culprit = "bytes after window " + std::to_string(entries.size());
    // Windows lie in rising order, so the first hit is the one that crosses the limit. With twelve
    // 25 x 80 windows in front, window 11 ends at 44132 and window 12 at 48144, past 46500.
    for (size_t i = 0; i < entries.size(); ++i) {
      if (static_cast<size_t>(entries[i].image_offset + entries[i].cell_bytes()) > save_area) {
        culprit = "window " + std::to_string(i + 1);
        break;
      }
    }
    return Refuse(std::string(file_name) + ": the window image of " + std::to_string(image.size()) +
                  " bytes reaches into the save area (at most " + std::to_string(save_area) +
                  " bytes fit; " + culprit + " does not)");
  }

  // Save offsets count from the start of the save area, so the limit is 64002 - 46500 = 17502
  // bytes for the contact manager. Twelve bytes at 17492 would end at 17504 and are refused.
  const size_t save_room = kWindowBufferBytes - save_area;
  for (size_t i = 0; i < entries.size(); ++i) {
    const auto& e = entries[i];
    const size_t end = static_cast<size_t>(e.save_offset) + static_cast<size_t>(e.cell_bytes());
    if (end > save_room) {
      return Refuse(WindowName(file_name, static_cast<int>(i + 1)) + " saves " +
                    std::to_string(e.cell_bytes()) + " bytes at save offset " +
                    std::to_string(e.save_offset) + ", past the end of the save area (" +
                    std::to_string(save_room) + " bytes)");
    }
  }
  *table = WindowTable(std::move(entries));
  return WindowLoad{};
}

void WindowBuffer::Load(std::span<const uint8_t> image) {
  // The cut at the save area keeps the copy inside the buffer even for an image that is too long;
  // image_length_ then holds the copied length.
  const size_t n = std::min(image.size(), save_area_start());
  std::fill(bytes_.begin(), bytes_.end(), 0);
  std::copy_n(image.begin(), n, bytes_.begin());
  image_length_ = n;
}

WindowLoad LoadWindowBytes(std::span<const uint8_t> file, std::string_view file_name,
                           WindowBuffer* buffer, WindowTable* table) {
  std::string error;
  // The length word allows at most 65535 bytes; the save-area check below
  // gives the clearer message for images that are merely too long.
  const std::optional<MemoryImage> image = ParseMemoryImage(file, file_name, 0xFFFF, &error);
  if (!image) return Refuse(error);
  WindowTable built;
  // The buffer's own kind picks the layout and limits. Building into a local table and loading the
  // buffer only afterwards keeps the caller's old pair matched when a file is refused.
  WindowLoad result = BuildWindowTable(buffer->kind(), image->data, file_name, &built);
  if (!result.ok()) return result;
  buffer->Load(image->data);
  *table = std::move(built);
  return result;
}

WindowLoad LoadWindowFile(const std::string& path, WindowBuffer* buffer, WindowTable* table) {
  // An empty result means not found, while a file of zero bytes goes on to the parser and is
  // refused as a bad format. The whole path serves as the file name in messages.
  const std::optional<std::vector<uint8_t>> bytes = ReadFileBytes(path);
  if (!bytes) return WindowLoad{WindowFileStatus::kNotFound, path + ": window file not found"};
  return LoadWindowBytes(*bytes, path, buffer, table);
}

}  // namespace orv
