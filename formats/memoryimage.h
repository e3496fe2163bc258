#pragma once
// Memory-image files: a byte FDh, then three 16-bit little-endian words
// (load segment, load offset, data length in bytes), then the data. The
// window files and the help image are kept this way. The load segment and
// offset are carried along but mean nothing here: the data always goes to
// the start of the buffer it is meant for.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"  // ReadFileBytes, WriteFileBytes

namespace orv {

inline constexpr uint8_t kMemoryImageMark = 0xFD;
inline constexpr size_t kMemoryImageHeaderBytes = 7;

struct MemoryImage {
  uint16_t load_segment = 0;
  uint16_t load_offset = 0;
  std::vector<uint8_t> data;
};

// Parses the bytes of a memory-image file. Bytes after the data (DOS tools
// often end such a file with 1Ah) are ignored. nullopt, with a sentence in
// `*error` that starts with `name`, when the header is missing or
// malformed, when the data runs past the end of the file, or when it is
// longer than `capacity`.
std::optional<MemoryImage> ParseMemoryImage(std::span<const uint8_t> file, std::string_view name,
                                            size_t capacity, std::string* error);

// The file bytes of `image`: header, then the data. The data must not be
// longer than 65535 bytes (the length word); longer data is cut there.
std::vector<uint8_t> EncodeMemoryImage(const MemoryImage& image);

}  // namespace orv
