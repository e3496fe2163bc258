#pragma once
// Small text helpers used everywhere: every stored value is fixed-width,
// blank-padded text.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// Decimal text of n; negative numbers keep their "-", positive ones get
// no leading blank.
std::string NumberText(long long n);
// A number as it is printed to a screen or text file: a blank or "-",
// the digits, one trailing blank.
std::string PrintNumber(long long n);
// s without any trailing blanks.
std::string TrimRight(std::string_view s);
// s without leading and trailing blanks.
std::string Trim(std::string_view s);
// s padded with blanks to width w; longer text is kept whole.
std::string PadRight(std::string_view s, size_t w);
// s padded with blanks or cut to exactly width w.
std::string FitWidth(std::string_view s, size_t w);
// The last w characters of "00000" + NumberText(n).
std::string ZeroPad(long long n, size_t w);
// (w / 2 - len / 2) blanks, rounded to the nearest integer, then s.
std::string CenterText(std::string_view s, size_t w);
// x in 0..65535 as a 16-bit two's-complement value.
int ToSigned16(unsigned x);
// Upper-cases a to z only (code page 437 letters above 127 stay).
std::string UpperAscii(std::string_view s);

// s in lines of at most w characters, broken at blanks (a word longer
// than w is cut); the blanks at a break are dropped.
std::vector<std::string> WrapWords(std::string_view s, size_t w);

// The number at the start of s read the way BASIC's VAL reads it: leading
// blanks skipped, an optional sign, digits (blanks between digits are
// skipped too), an optional fraction; 0 when there is no number.
double LeadingValue(std::string_view s);

}  // namespace orv
