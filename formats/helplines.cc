/*
 * Carries help records between the numbered source lines, the memory image and the flat document.
 * The parser puts record r at index r - 1 of a vector, and both writers send that vector through
 * Joined, so record r starts at byte (r - 1) * 75 of the data and readers find it by arithmetic
 * alone. The image is held in memory once loaded, while the document functions go to the file on
 * each call.
 */
#include "formats/helplines.h"

#include <cstdlib>

#include "formats/memoryimage.h"
#include "formats/text.h"
#include "platform/files.h"

namespace orv {
namespace {

std::string Joined(const std::vector<std::string>& records) {
  std::string data;
  for (const auto& r : records) data += FitWidth(r, kHelpRecordWidth);
  return data;
}

}  // namespace

int HelpBase(int menu) {
  // Entry 0 is a filler so that the menu number indexes directly. Ranges may share a record: item
  // 8 of menu 13 is 78 + 8 = 86, and so is item 1 of menu 14, 85 + 1.
  static constexpr int kBase[] = {0,   1,  6,  16, 22, 28, 30, 36, 54,
                                  113, 67, 73, 0,  78, 85, 90, 99, 105};
  return menu >= 1 && menu <= 17 ? kBase[menu] : 0;
}

std::optional<HelpImage> HelpImage::Load(const std::string& path, std::string* error) {
  auto bytes = ReadFileBytes(path);
  if (!bytes) {
    if (error) *error = path + " cannot be read";
    return std::nullopt;
  }
  auto image = ParseMemoryImage(*bytes, path, kHelpBufferBytes, error);
  if (!image) return std::nullopt;
  HelpImage h;
  h.data_.assign(image->data.begin(), image->data.end());
  return h;
}

std::string HelpImage::Record(int r) const {
  if (r < 1) return std::string(kHelpRecordWidth, ' ');
  const size_t at = static_cast<size_t>(r - 1) * kHelpRecordWidth;
  // Without this test substr would throw for a start past the end. A last record that is only
  // partly there passes and is padded.
  if (at >= data_.size()) return std::string(kHelpRecordWidth, ' ');
  return FitWidth(std::string_view(data_).substr(at, kHelpRecordWidth), kHelpRecordWidth);
}

std::string HelpLineText(std::string_view record) {
  return std::string(" \x10 ") + TrimRight(record) + " \x11";
}

std::optional<std::vector<std::string>> ParseHelpSource(const std::vector<std::string>& lines,
                                                        std::string* error) {
  std::vector<std::string> records;
  int line_number = 0;
  for (const auto& line : lines) {
    ++line_number;
    // The blank test must come first: it guarantees that line[0] exists.
    if (Trim(line).empty() || line[0] == '#') continue;
    char* end = nullptr;
    const long r = std::strtol(line.c_str(), &end, 10);
    // An unmoved end pointer means no digits were found; a number too large for long comes back as
    // the largest long and fails the range test.
    if (end == line.c_str() || r < 1 || r > kHelpRecords) {
      if (error) *error = "line " + std::to_string(line_number) + ": no record number 1 to 133";
      return std::nullopt;
    }
    std::string text(end);
    // Just one separating blank goes; further blanks belong to the text and indent it.
    if (!text.empty() && text[0] == ' ') text.erase(0, 1);
    if (text.size() > kHelpRecordWidth) {
      if (error) *error = "line " + std::to_string(line_number) + ": longer than 75 characters";
      return std::nullopt;
    }
    // Lines may come in any order: "9 Ninth" grows the vector to 9, then "2 Second line" fills
    // index 1. Skipped numbers stay empty and are written as blanks; a repeated number keeps its
    // last text.
    if (records.size() < static_cast<size_t>(r)) records.resize(static_cast<size_t>(r));
    records[static_cast<size_t>(r - 1)] = text;
  }
  return records;
}

bool WriteHelpImage(const std::string& path, const std::vector<std::string>& records) {
  MemoryImage image;
  const std::string data = Joined(records);
  image.data.assign(data.begin(), data.end());
  return WriteFileBytes(path, EncodeMemoryImage(image));
}

bool WriteHelpDocument(const std::string& path, const std::vector<std::string>& records) {
  const std::string data = Joined(records);
  return WriteFileBytes(
      path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(data.data()), data.size()));
}

std::string ReadHelpDocumentRecord(const std::string& path, int record) {
  std::string text(kHelpRecordWidth, ' ');
  if (record < 1) return text;
  const std::optional<std::string> got = ReadFileRecord(path, kHelpRecordWidth, record);
  // Replaces just as many characters as were read, so a short record keeps its trailing blanks.
  if (got) text.replace(0, got->size(), *got);
  return text;
}

bool WriteHelpDocumentRecord(const std::string& path, int record, std::string_view text) {
  if (record < 1) return false;
  return WriteFileRecord(path, kHelpRecordWidth, record, FitWidth(text, kHelpRecordWidth));
}

}  // namespace orv
