#pragma once
// Code page 437, the character set of the PC text screen, and its place in
// Unicode. Stored text and the screen image are code page 437 bytes; only
// the terminal (and the tools that turn readable UTF-8 sources into the
// installed files) convert.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orv {

// How byte `byte` looks on the PC screen. The control range 01h to 1Fh and
// 7Fh are the screen glyphs (smileys, arrows, triangles, the house), not
// control characters. 00h shows as a blank and so maps to U+0020; FFh is
// the no-break space U+00A0.
char32_t Cp437ToUnicode(uint8_t byte);

// The byte that shows `c`, or nullopt when code page 437 has no such
// character. Every value Cp437ToUnicode returns maps back to its byte
// (U+0020 to 20h; U+0000 gives 00h). A few look-alikes are accepted as
// well: Greek beta for sharp s (E1h), Greek mu for the micro sign (E6h),
// the ohm sign for Omega (EAh), the empty set for phi (EDh) and the
// element-of sign for epsilon (EEh).
std::optional<uint8_t> UnicodeToCp437(char32_t c);

// The plain form of a common character that code page 437 lacks, as text
// imported from other tools carries it: typographic quotes and apostrophes
// become ' and ", dashes and the minus sign "-", the ellipsis "...", the
// euro sign "EUR", (C) (R) (TM) their letters, the typographic blanks and
// the tab a blank; the soft hyphen and the zero-width characters come to
// nothing. nullopt for any other character.
std::optional<std::string_view> PlainStandIn(char32_t c);
// The letters of the upper half of code page 437 (accented Latin letters
// 0x80-0x9A and 0xA0-0xA5, and sharp s 0xE1), as typed into text fields.
bool IsCp437AccentedLetter(uint8_t byte);
// The capital of an accented letter where the code page has one (e acute
// 0x82 to 0x90, u umlaut 0x81 to 0x9A, n tilde 0xA4 to 0xA5, ...); any
// other byte as it is.
uint8_t Cp437AccentedUpper(uint8_t byte);

// Appends the UTF-8 encoding of `c` to `out`. A value above U+10FFFF or a
// surrogate is written as U+FFFD.
void AppendUtf8(char32_t c, std::string* out);

// The UTF-8 encoding of `c`.
std::string Utf8(char32_t c);

// Code page 437 bytes as UTF-8 text, byte by byte through Cp437ToUnicode.
std::string Cp437ToUtf8(std::string_view bytes);

// Decodes the one UTF-8 sequence at byte `at` of `text` into `*c` and its
// length in bytes. False when it is malformed or truncated (a bad lead or
// continuation byte, an overlong form, a surrogate).
bool DecodeUtf8Char(std::string_view text, size_t at, char32_t* c, size_t* length);

// Decodes UTF-8 text into code points. nullopt when the text is not valid
// UTF-8 (a bad lead or continuation byte, a truncated sequence, an overlong
// form or a surrogate); `error_at`, when given, then receives the byte
// offset of the first bad sequence.
std::optional<std::u32string> DecodeUtf8(std::string_view text, size_t* error_at = nullptr);

// UTF-8 text as code page 437 bytes. nullopt when the text is not valid
// UTF-8 or holds a character code page 437 lacks; `error_at`, when given,
// then receives the byte offset of the first such sequence.
std::optional<std::string> Utf8ToCp437(std::string_view text, size_t* error_at = nullptr);

}  // namespace orv
