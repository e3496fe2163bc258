/*
 * Translates between code page 437 bytes, Unicode code points and UTF-8. One table gives the glyph
 * of each byte, and the reverse map is built from it with a few look-alikes added. Incoming UTF-8
 * passes through DecodeOne, so the single-character and whole-text decoders refuse the same
 * malformed input; outgoing text is encoded by AppendUtf8. PlainStandIn stands apart: the
 * conversions here do not consult it, so a caller that wants its replacements has to ask for them.
 */
#include "platform/cp437.h"

#include <array>
#include <unordered_map>
#include <utility>

namespace orv {
namespace {

// The glyph of every byte as the PC's character generator draws it.
constexpr std::array<char32_t, 256> kGlyphs = {
    // 00h - 0Fh
    U' ',
    U'☺',
    U'☻',
    U'♥',
    U'♦',
    U'♣',
    U'♠',
    U'•',
    U'◘',
    U'○',
    U'◙',
    U'♂',
    U'♀',
    U'♪',
    U'♫',
    U'☼',
    // 10h - 1Fh
    U'►',
    U'◄',
    U'↕',
    U'‼',
    U'¶',
    U'§',
    U'▬',
    U'↨',
    U'↑',
    U'↓',
    U'→',
    U'←',
    U'∟',
    U'↔',
    U'▲',
    U'▼',
    // 20h - 7Fh: ASCII, and the house at 7Fh
    U' ',
    U'!',
    U'"',
    U'#',
    U'$',
    U'%',
    U'&',
    U'\'',
    U'(',
    U')',
    U'*',
    U'+',
    U',',
    U'-',
    U'.',
    U'/',
    U'0',
    U'1',
    U'2',
    U'3',
    U'4',
    U'5',
    U'6',
    U'7',
    U'8',
    U'9',
    U':',
    U';',
    U'<',
    U'=',
    U'>',
    U'?',
    U'@',
    U'A',
    U'B',
    U'C',
    U'D',
    U'E',
    U'F',
    U'G',
    U'H',
    U'I',
    U'J',
    U'K',
    U'L',
    U'M',
    U'N',
    U'O',
    U'P',
    U'Q',
    U'R',
    U'S',
    U'T',
    U'U',
    U'V',
    U'W',
    U'X',
    U'Y',
    U'Z',
    U'[',
    U'\\',
    U']',
    U'^',
    U'_',
    U'`',
    U'a',
    U'b',
    U'c',
    U'd',
    U'e',
    U'f',
    U'g',
    U'h',
    U'i',
    U'j',
    U'k',
    U'l',
    U'm',
    U'n',
    U'o',
    U'p',
    U'q',
    U'r',
    U's',
    U't',
    U'u',
    U'v',
    U'w',
    U'x',
    U'y',
    U'z',
    U'{',
    U'|',
    U'}',
    U'~',
    U'⌂',
    // 80h - 8Fh
    U'Ç',
    U'ü',
    U'é',
    U'â',
    U'ä',
    U'à',
    U'å',
    U'ç',
    U'ê',
    U'ë',
    U'è',
    U'ï',
    U'î',
    U'ì',
    U'Ä',
    U'Å',
    // 90h - 9Fh
    U'É',
    U'æ',
    U'Æ',
    U'ô',
    U'ö',
    U'ò',
    U'û',
    U'ù',
    U'ÿ',
    U'Ö',
    U'Ü',
    U'¢',
    U'£',
    U'¥',
    U'₧',
    U'ƒ',
    // A0h - AFh
    U'á',
    U'í',
    U'ó',
    U'ú',
    U'ñ',
    U'Ñ',
    U'ª',
    U'º',
    U'¿',
    U'⌐',
    U'¬',
    U'½',
    U'¼',
    U'¡',
    U'«',
    U'»',
    // B0h - BFh
    U'░',
    U'▒',
    U'▓',
    U'│',
    U'┤',
    U'╡',
    U'╢',
    U'╖',
    U'╕',
    U'╣',
    U'║',
    U'╗',
    U'╝',
    U'╜',
    U'╛',
    U'┐',
    // C0h - CFh
    U'└',
    U'┴',
    U'┬',
    U'├',
    U'─',
    U'┼',
    U'╞',
    U'╟',
    U'╚',
    U'╔',
    U'╩',
    U'╦',
    U'╠',
    U'═',
    U'╬',
    U'╧',
    // D0h - DFh
    U'╨',
    U'╤',
    U'╥',
    U'╙',
    U'╘',
    U'╒',
    U'╓',
    U'╫',
    U'╪',
    U'┘',
    U'┌',
    U'█',
    U'▄',
    U'▌',
    U'▐',
    U'▀',
    // E0h - EFh
    U'α',
    U'ß',
    U'Γ',
    U'π',
    U'Σ',
    U'σ',
    U'µ',
    U'τ',
    U'Φ',
    U'Θ',
    U'Ω',
    U'δ',
    U'∞',
    U'φ',
    U'ε',
    U'∩',
    // F0h - FFh
    U'≡',
    U'±',
    U'≥',
    U'≤',
    U'⌠',
    U'⌡',
    U'÷',
    U'≈',
    U'°',
    U'∙',
    U'·',
    U'√',
    U'ⁿ',
    U'²',
    U'■',
    U'\u00A0',
};

// Built on first use and never freed, so the reference stays good until the program ends. The
// look-alikes are entered after the table's own glyphs and work one way: U+03B2 gives E1h, but E1h
// still gives the sharp s.
const std::unordered_map<char32_t, uint8_t>& ReverseTable() {
  static const auto* table = [] {
    auto* t = new std::unordered_map<char32_t, uint8_t>();
    // Bytes 01h up first, so that U+0020 lands on 20h rather than on 00h.
    for (int b = 255; b >= 1; --b) (*t)[kGlyphs[b]] = static_cast<uint8_t>(b);
    (*t)[U'\0'] = 0x00;
    (*t)[U'\u03B2'] = 0xE1;  // beta
    (*t)[U'\u03BC'] = 0xE6;  // mu
    (*t)[U'\u2126'] = 0xEA;  // ohm sign
    (*t)[U'\u2205'] = 0xED;  // empty set
    (*t)[U'\u2208'] = 0xEE;  // element of
    return t;
  }();
  return *table;
}

// Length of the UTF-8 sequence started by `lead`, 0 for a byte that cannot
// start one.
int SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  // C0h and C1h are left out because they could start only overlong forms, and lead bytes above
  // F4h because they would pass U+10FFFF. Continuation bytes, 80h to BFh, fall through to 0 as
  // well.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Decodes one sequence at `i`; false when it is malformed.
bool DecodeOne(std::string_view text, size_t i, char32_t* c, size_t* length) {
  const auto lead = static_cast<unsigned char>(text[i]);
  const int n = SequenceLength(lead);
  // The whole sequence must lie inside `text` before its further bytes are read. On failure `*c`
  // and `*length` keep their old values.
  if (n == 0 || i + n > text.size()) return false;
  if (n == 1) {
    *c = lead;
    *length = 1;
    return true;
  }
  // Strips the length marker from the lead byte: the mask is 1Fh for two bytes, 0Fh for three and
  // 07h for four.
  char32_t v = lead & (0x7F >> n);
  for (int k = 1; k < n; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) return false;
    // Each further byte adds six bits. For C3h A9h, 3 shifted by six is C0h, and with 29h it makes
    // E9h, e acute.
    v = (v << 6) | (b & 0x3F);
  }
  // The smallest value that needs each length. E0h 80h 80h would decode to 0, below 800h, and so
  // is refused as overlong.
  static constexpr char32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (v < kMinimum[n] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return false;
  *c = v;
  *length = static_cast<size_t>(n);
  return true;
}

}  // namespace

char32_t Cp437ToUnicode(uint8_t byte) { return kGlyphs[byte]; }

bool DecodeUtf8Char(std::string_view text, size_t at, char32_t* c, size_t* length) {
  // The range check comes first because DecodeOne reads the byte at its offset unconditionally.
  return at < text.size() && DecodeOne(text, at, c, length);
}

std::optional<uint8_t> UnicodeToCp437(char32_t c) {
  // Printable ASCII maps to itself without the table. 7Fh is kept out since that byte shows the
  // house; U+007F and control characters such as the line feed have no entry and give nullopt,
  // while U+0000 gives 00h.
  if (c >= 0x20 && c < 0x7F) return static_cast<uint8_t>(c);
  const auto& table = ReverseTable();
  const auto it = table.find(c);
  if (it == table.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string_view> PlainStandIn(char32_t c) {
  struct StandIn {
    char32_t from, to;  // a range of characters
    std::string_view plain;
  };
  // Both ends of a range are included. An empty `plain` means the character is known and vanishes,
  // which differs from nullopt, so callers must test for a value and not for empty text.
  static constexpr StandIn kStandIns[] = {
      {U'\t', U'\t', " "},           {U'\u00A9', U'\u00A9', "(C)"}, {U'\u00AD', U'\u00AD', ""},
      {U'\u00AE', U'\u00AE', "(R)"}, {U'\u2000', U'\u200A', " "},   {U'\u200B', U'\u200D', ""},
      {U'\u2010', U'\u2015', "-"},   {U'\u2018', U'\u201B', "'"},   {U'\u201C', U'\u201F', "\""},
      {U'\u2026', U'\u2026', "..."}, {U'\u202F', U'\u202F', " "},   {U'\u2032', U'\u2032', "'"},
      {U'\u2033', U'\u2033', "\""},  {U'\u2039', U'\u2039', "<"},   {U'\u203A', U'\u203A', ">"},
      {U'\u2060', U'\u2060', ""},    {U'\u20AC', U'\u20AC', "EUR"}, {U'\u2122', U'\u2122', "(TM)"},
      {U'\u2212', U'\u2212', "-"},   {U'\uFEFF', U'\uFEFF', ""},
  };
  for (const StandIn& s : kStandIns) {
    if (c >= s.from && c <= s.to) return s.plain;
  }
  return std::nullopt;
}

void AppendUtf8(char32_t c, std::string* out) {
  // Replaced before the length is chosen, so an invalid value comes out as the three bytes of
  // U+FFFD.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    // Four bits go into the lead byte and six into each of the others: U+263A becomes E2h 98h BAh.
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string Utf8(char32_t c) {
  std::string s;
  AppendUtf8(c, &s);
  return s;
}

std::string Cp437ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  // The cast matters where char is signed: byte 82h would otherwise be negative. Glyphs outside
  // ASCII take two or three bytes, so the reserved size is just a start.
  for (const char b : bytes) AppendUtf8(Cp437ToUnicode(static_cast<uint8_t>(b)), &out);
  return out;
}

std::optional<std::u32string> DecodeUtf8(std::string_view text, size_t* error_at) {
  std::u32string out;
  // Enough for any input, as a code point takes at least one byte.
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    char32_t c;
    size_t length;
    // `i` moves on only after a good sequence, so here it is still the offset of the bad one.
    if (!DecodeOne(text, i, &c, &length)) {
      if (error_at != nullptr) *error_at = i;
      return std::nullopt;
    }
    out.push_back(c);
    i += length;
  }
  return out;
}

std::optional<std::string> Utf8ToCp437(std::string_view text, size_t* error_at) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    char32_t c;
    size_t length;
    std::optional<uint8_t> b;
    // Malformed UTF-8 and a character without a byte both leave `b` empty, so they are reported
    // alike. For "a" followed by the euro sign, `error_at` receives 1. Nothing of the part already
    // converted is returned.
    if (DecodeOne(text, i, &c, &length)) b = UnicodeToCp437(c);
    if (!b) {
      if (error_at != nullptr) *error_at = i;
      return std::nullopt;
    }
    out.push_back(static_cast<char>(*b));
    i += length;
  }
  return out;
}

bool IsCp437AccentedLetter(uint8_t byte) {
  // The gap from 9Bh to 9Fh holds currency signs and the florin, and A6h onwards the ordinal signs
  // and punctuation.
  return (byte >= 0x80 && byte <= 0x9A) || (byte >= 0xA0 && byte <= 0xA5) || byte == 0xE1;
}

uint8_t Cp437AccentedUpper(uint8_t byte) {
  // The small letters with a capital in the code page, and that capital.
  static constexpr std::pair<uint8_t, uint8_t> kCapitals[] = {
      {0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E}, {0x86, 0x8F},
      {0x87, 0x80}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5}};
  for (const auto& [small, capital] : kCapitals) {
    if (byte == small) return capital;
  }
  // Letters without a capital in the code page, such as a grave (85h) or sharp s (E1h), come back
  // unchanged, as do capitals and ASCII letters.
  return byte;
}

}  // namespace orv
