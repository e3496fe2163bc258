/*
 * Writes small files byte for byte and reads them back through LineReader, checking where lines
 * are cut, how line ends are recognised across buffer refills, and how the end of a file is told
 * from a failure.
 */
#include "platform/linereader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "tests/test_support.h"

namespace orv {
namespace {

// Next returns false at the end and on an error alike, so the reader is asked afterwards which it
// was.
std::vector<std::string> ReadAll(const std::string& path, size_t limit, bool* ended_well) {
  LineReader reader(path, limit);
  std::vector<std::string> lines;
  std::string line;
  while (reader.Next(line)) lines.push_back(line);
  *ended_well = reader.ok() && !reader.error();
  return lines;
}

TEST(LineReaderTest, LinesCutAtTheLimit) {
  const std::string big(200000, 'x');  // several buffers long
  // With the CR this makes 65536 bytes, one full buffer, so the LF is met only after a refill.
  const std::string at_boundary(65535, 'y');
  const struct {
    std::string text;
    size_t limit;
    std::vector<std::string> lines;
  } cases[] = {
      {"", 5, {}},
      {"abc", 5, {"abc"}},
      {"abc\n", 5, {"abc"}},
      {"abc\r\n", 5, {"abc"}},
      {"a\r\nb\nc", 5, {"a", "b", "c"}},
      {"\n\r\n", 5, {"", ""}},
      {"abcd\r", 5, {"abcd"}},
      {"abcde\r\nf", 5, {"abcde", "f"}},
      {"abcdef\r\n", 5, {"abcde"}},
      {"abcdefgh\r\nxy", 5, {"abcde", "xy"}},
      {"ab\rcd\n", 5, {"ab\rcd"}},
      {big + "\r\nz", 5, {"xxxxx", "z"}},
      {big + "\r\nz", 300000, {big, "z"}},
      {at_boundary + "\r\n" + at_boundary, 70000, {at_boundary, at_boundary}},
      {std::string("a\0b\n", 4), 5, {std::string("a\0b", 3)}},
  };
  TempDir dir;
  for (const auto& c : cases) {
    const std::string path = dir.Path("T.TXT");
    {
      // The inner scope closes the stream, so the bytes are on disk before reading starts.
      std::ofstream out(path, std::ios::binary);
      out << c.text;
    }
    bool ended_well = false;
    EXPECT_EQ(ReadAll(path, c.limit, &ended_well), c.lines) << c.text.substr(0, 20);
    EXPECT_TRUE(ended_well);
  }
}

TEST(LineReaderTest, MissingFileAndTheLastLine) {
  TempDir dir;
  EXPECT_FALSE(LineReader(dir.Path("NONE"), 10).ok());
  {
    std::ofstream out(dir.Path("T.TXT"), std::ios::binary);
    out << "one\r\ntwo\r\n";
  }
  LineReader reader(dir.Path("T.TXT"), 10);
  std::string line;
  ASSERT_TRUE(reader.Next(line));
  EXPECT_FALSE(reader.AtEnd());
  ASSERT_TRUE(reader.Next(line));
  EXPECT_EQ(line, "two");
  // Asking must not consume anything or report an empty third line after the final CR LF.
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_FALSE(reader.Next(line));
}

}  // namespace
}  // namespace orv
