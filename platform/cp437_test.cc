#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace orv {
namespace {

// Byte 00h is tested apart: it shows as a blank, and the blank maps back to 20h.
TEST(Cp437Test, EveryByteButNulRoundTrips) {
  for (int b = 1; b < 256; ++b) {
    const char32_t c = Cp437ToUnicode(static_cast<uint8_t>(b));
    ASSERT_EQ(UnicodeToCp437(c), b) << "byte " << b;
  }
  EXPECT_EQ(Cp437ToUnicode(0x00), U' ');
  EXPECT_EQ(UnicodeToCp437(U'\0'), 0x00);
}

TEST(Cp437Test, GlyphsOfTheScreen) {
  struct Case {
    uint8_t byte;
    char32_t glyph;
  } cases[] = {
      {0x10, U'\u25BA'}, {0x11, U'\u25C4'}, {0x18, U'\u2191'}, {0x19, U'\u2193'}, {0x7F, U'\u2302'},
      {0xB3, U'\u2502'}, {0xC4, U'\u2500'}, {0xC9, U'\u2554'}, {0xCD, U'\u2550'}, {0xD9, U'\u2518'},
      {0xDB, U'\u2588'}, {0xE1, U'\u00DF'}, {0xFA, U'\u00B7'}, {0xFF, U'\u00A0'}, {'A', U'A'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Cp437ToUnicode(c.byte), c.glyph) << int{c.byte};
  }
  EXPECT_EQ(UnicodeToCp437(U'\u03B2'), 0xE1);          // beta read as sharp s
  EXPECT_EQ(UnicodeToCp437(U'\u2126'), 0xEA);          // ohm sign read as Omega
  EXPECT_EQ(UnicodeToCp437(U'\u20AC'), std::nullopt);  // no euro sign
  EXPECT_EQ(UnicodeToCp437(U'\n'), std::nullopt);      // not a screen glyph
}

TEST(Cp437Test, Utf8EncodeAndDecode) {
  EXPECT_EQ(Utf8(U'A'), "A");
  EXPECT_EQ(Utf8(U'\u00E9'), "\xC3\xA9");
  EXPECT_EQ(Utf8(U'\u2554'), "\xE2\x95\x94");
  EXPECT_EQ(Utf8(U'\U0001F600'), "\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf8(0xD800), "\xEF\xBF\xBD");  // a surrogate is replaced

  EXPECT_EQ(DecodeUtf8("a\xE2\x95\x94z"), std::u32string(U"a\u2554z"));
  // In order: a lone continuation byte, an overlong slash, a cut-off sequence, a surrogate, a lead
  // above F4h and a wrong continuation byte.
  const char* bad[] = {"\x80",         "\xC0\xAF",         "\xE2\x95",
                       "\xED\xA0\x80", "\xF5\x80\x80\x80", "ok\xE2(x"};
  for (const char* s : bad) {
    // 99 lies beyond every string in the list, so a smaller value afterwards proves that the
    // offset was written.
    size_t at = 99;
    EXPECT_FALSE(DecodeUtf8(s, &at)) << s;
    EXPECT_LT(at, 99u);
  }
  size_t at = 0;
  EXPECT_FALSE(DecodeUtf8("ok\xE2(x", &at));
  // The offset names the lead byte E2h at 2, not the parenthesis at 3 that breaks the sequence.
  EXPECT_EQ(at, 2u);
}

TEST(Cp437Test, TextBothWays) {
  // The last two bytes are from the control range and must come out as triangles, not as control
  // characters.
  const std::string bytes = "\xC9\xCD\xBB Name \x10\x11";
  const std::string text = Cp437ToUtf8(bytes);
  EXPECT_EQ(text, "\u2554\u2550\u2557 Name \u25BA\u25C4");
  EXPECT_EQ(Utf8ToCp437(text), bytes);

  size_t at = 0;
  EXPECT_FALSE(Utf8ToCp437("ab\u20AC", &at));
  // The euro sign is valid UTF-8 but has no byte, and is reported like a malformed sequence.
  EXPECT_EQ(at, 2u);
}

TEST(Cp437Test, PlainFormsOfPunctuationTheCodePageLacks) {
  const struct {
    char32_t c;
    std::optional<std::string_view> plain;
  } cases[] = {
      {U'\u2019', "'"},          {U'\u2018', "'"},   {U'\u201C', "\""},   {U'\u201D', "\""},
      {U'\u201E', "\""},         {U'\u2013', "-"},   {U'\u2014', "-"},    {U'\u2212', "-"},
      {U'\u20AC', "EUR"},        {U'\u2026', "..."}, {U'\u2122', "(TM)"}, {U'\u00A9', "(C)"},
      {U'\u2009', " "},          {U'\u00AD', ""},    {U'\u200B', ""},     {U'\t', " "},
      {U'\u4E2D', std::nullopt},  // a letter: no plain form
      {U'\u00E9', std::nullopt},  // the code page has it (82h): not a stand-in
      {U'\u2030', std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PlainStandIn(c.c), c.plain) << static_cast<unsigned>(c.c);
    if (c.plain) {
      EXPECT_EQ(UnicodeToCp437(c.c), std::nullopt) << "only what the code page lacks";
    }
  }
}

}  // namespace
}  // namespace orv
