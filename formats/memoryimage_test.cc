/*
 * Checks the header byte by byte, the round trip, and each reason for refusing a file.
 */
#include "formats/memoryimage.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

TEST(MemoryImageTest, EncodesAndParsesTheSevenByteHeader) {
  // The two bytes of each load word differ, so a swapped byte order would show.
  const MemoryImage image{.load_segment = 0xB800, .load_offset = 0x0102, .data = {1, 2, 3}};
  const std::vector<uint8_t> file = EncodeMemoryImage(image);
  EXPECT_EQ(file, (std::vector<uint8_t>{0xFD, 0x00, 0xB8, 0x02, 0x01, 0x03, 0x00, 1, 2, 3}));
  std::string error;
  // Capacity 3 equals the data length: an exact fit is accepted.
  const std::optional<MemoryImage> back = ParseMemoryImage(file, "H.DAT", 3, &error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->load_segment, 0xB800);
  EXPECT_EQ(back->load_offset, 0x0102);
  EXPECT_EQ(back->data, image.data);
}

TEST(MemoryImageTest, RefusesMalformedFiles) {
  struct Case {
    std::vector<uint8_t> file;
    size_t capacity;
    // Part of the expected sentence, searched for inside the whole message.
    const char* message;
  } cases[] = {
      {{}, 100, "HELPLINE.DAT is not a memory-image file"},
      {{0xFD, 0, 0, 0, 0, 0}, 100, "not a memory-image file"},
      {{0xFC, 0, 0, 0, 0, 0, 0}, 100, "not a memory-image file"},
      {{0xFD, 0, 0, 0, 0, 4, 0, 1, 2, 3}, 100, "announces 4 bytes of data, the file holds 3"},
      {{0xFD, 0, 0, 0, 0, 3, 0, 1, 2, 3}, 2, "holds 3 bytes of data, more than the 2"},
  };
  // The cases follow the parser's checks: no bytes, a header one byte short, a wrong mark, 4 bytes
  // announced with 3 present, and 3 complete bytes for a capacity of 2.
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseMemoryImage(c.file, "HELPLINE.DAT", c.capacity, &error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
  // Bytes after the data are ignored.
  std::string error;
  const auto image =
      ParseMemoryImage(std::vector<uint8_t>{0xFD, 0, 0, 0, 0, 1, 0, 9, 0x1A}, "X", 9, &error);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->data, std::vector<uint8_t>{9});
}

}  // namespace
}  // namespace orv
