/*
 * Tests of the blank-padded text helpers: each case compares one returned string, number or list
 * of lines with a literal, mostly at the edges such as empty input, exact fit and text that is too
 * long.
 */
#include "formats/text.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

TEST(TextTest, TrimRightRemovesEveryTrailingBlank) {
  EXPECT_EQ(TrimRight(""), "");
  EXPECT_EQ(TrimRight(std::string(80, ' ')), "");
  EXPECT_EQ(TrimRight("Smith   "), "Smith");
  EXPECT_EQ(TrimRight("  two  words  "), "  two  words");
  // Shorter runs than 50 blanks go too, and so do runs of more.
  EXPECT_EQ(TrimRight("x" + std::string(120, ' ')), "x");
}

TEST(TextTest, ZeroPadKeepsTheLastDigits) {
  // Digits beyond the width are lost from the left without an error: 42 at width 1 gives "2".
  struct Case {
    long long n;
    size_t width;
    const char* text;
  } cases[] = {
      {7, 3, "007"},         {0, 2, "00"},    {12345, 3, "345"}, {99, 2, "99"},
      {123456, 6, "123456"}, {5, 5, "00005"}, {42, 1, "2"},
  };
  for (const Case& c : cases) EXPECT_EQ(ZeroPad(c.n, c.width), c.text) << c.n << "," << c.width;
}

TEST(TextTest, NumbersAndCentring) {
  EXPECT_EQ(NumberText(42), "42");
  EXPECT_EQ(NumberText(-7), "-7");
  EXPECT_EQ(PrintNumber(42), " 42 ");
  EXPECT_EQ(PrintNumber(-7), "-7 ");
  EXPECT_EQ(PadRight("ab", 5), "ab   ");
  EXPECT_EQ(PadRight("abcdef", 3), "abcdef");
  // 10 / 2 - 4 / 2 leaves 3 blanks; for "toolong" the difference is negative, so no blank is added
  // and nothing is cut.
  EXPECT_EQ(CenterText("abcd", 10), "   abcd");
  EXPECT_EQ(CenterText("toolong", 4), "toolong");
}

TEST(TextTest, ToSigned16) {
  EXPECT_EQ(ToSigned16(65535), -1);
  // The sign turns between these two values: 32768 is the first that has 65536 taken off.
  EXPECT_EQ(ToSigned16(32767), 32767);
  EXPECT_EQ(ToSigned16(32768), -32768);
  EXPECT_EQ(ToSigned16(0), 0);
}

TEST(TextTest, WrapWordsBreaksAtBlanks) {
  // In the last case the cut word leaves "kl", which still shares a line with "mn" because both
  // and their blank fill exactly 5.
  const struct {
    const char* text;
    size_t width;
    std::vector<std::string> lines;
  } kCases[] = {
      {"", 10, {}},
      {"short", 10, {"short"}},
      {"exactly ten", 11, {"exactly ten"}},
      {"one two three", 7, {"one two", "three"}},
      {"one two three", 8, {"one two", "three"}},
      {"  lead   and   gaps  ", 8, {"lead", "and", "gaps"}},
      {"abcdefghijkl mn", 5, {"abcde", "fghij", "kl mn"}},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(WrapWords(c.text, c.width), c.lines) << c.text << " / " << c.width;
  }
}

}  // namespace
}  // namespace orv
