/*
 * Converts between the bytes of a memory-image file and its header words and data. Parsing checks
 * the mark and header size, then the announced length against the file, then against the caller's
 * capacity, and copies data only after all three pass. Encoding writes the same layout through
 * PutWord, the counterpart of Word.
 */
#include "formats/memoryimage.h"

#include <algorithm>

namespace orv {
namespace {

// The caller must make sure that at + 1 lies inside the span. Low byte first: 00h, B8h gives
// B800h.
uint16_t Word(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

void PutWord(uint16_t value, std::vector<uint8_t>* out) {
  out->push_back(static_cast<uint8_t>(value & 0xFF));
  out->push_back(static_cast<uint8_t>(value >> 8));
}

}  // namespace

std::optional<MemoryImage> ParseMemoryImage(std::span<const uint8_t> file, std::string_view name,
                                            size_t capacity, std::string* error) {
  const std::string who(name);
  // The size is tested first, so that file[0] and the words at 1, 3 and 5 can be read and the
  // subtraction below cannot wrap.
  if (file.size() < kMemoryImageHeaderBytes || file[0] != kMemoryImageMark) {
    *error =
        who + " is not a memory-image file (it must start with the byte FDh and a 7-byte header)";
    return std::nullopt;
  }
  MemoryImage image;
  image.load_segment = Word(file, 1);
  image.load_offset = Word(file, 3);
  const size_t length = Word(file, 5);
  const size_t available = file.size() - kMemoryImageHeaderBytes;
  if (length > available) {
    *error = who + " is cut short: its header announces " + std::to_string(length) +
             " bytes of data, the file holds " + std::to_string(available);
    return std::nullopt;
  }
  if (length > capacity) {
    *error = who + " holds " + std::to_string(length) + " bytes of data, more than the " +
             std::to_string(capacity) + " bytes it is loaded into";
    return std::nullopt;
  }
  image.data.assign(file.begin() + kMemoryImageHeaderBytes,
                    file.begin() + static_cast<std::ptrdiff_t>(kMemoryImageHeaderBytes + length));
  return image;
}

std::vector<uint8_t> EncodeMemoryImage(const MemoryImage& image) {
  // The cut keeps the length word and the data in step; 65536 would otherwise be stored as 0.
  const size_t length = std::min<size_t>(image.data.size(), 0xFFFF);
  std::vector<uint8_t> out;
  out.reserve(kMemoryImageHeaderBytes + length);
  out.push_back(kMemoryImageMark);
  PutWord(image.load_segment, &out);
  PutWord(image.load_offset, &out);
  PutWord(static_cast<uint16_t>(length), &out);
  out.insert(out.end(), image.data.begin(),
             image.data.begin() + static_cast<std::ptrdiff_t>(length));
  return out;
}

}  // namespace orv
