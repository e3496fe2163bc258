/*
 * Small helpers for fixed-width text: number formatting, padding, trimming, wrapping and lenient
 * number reading. They keep no state and count bytes, which equal characters only in a single-byte
 * encoding such as code page 437. A blank is the space character alone, except in LeadingValue,
 * which also skips tabs.
 */
#include "formats/text.h"

#include <cmath>

namespace orv {

std::string NumberText(long long n) { return std::to_string(n); }

std::string PrintNumber(long long n) {
  return (n < 0 ? std::string() : std::string(" ")) + std::to_string(n) + " ";
}

std::string TrimRight(std::string_view s) {
  size_t e = s.size();
  while (e > 0 && s[e - 1] == ' ') --e;
  return std::string(s.substr(0, e));
}

std::string Trim(std::string_view s) {
  size_t b = 0;
  while (b < s.size() && s[b] == ' ') ++b;
  return TrimRight(s.substr(b));
}

std::string PadRight(std::string_view s, size_t w) {
  std::string r(s);
  if (r.size() < w) r.append(w - r.size(), ' ');
  return r;
}

std::string FitWidth(std::string_view s, size_t w) {
  std::string r(s.substr(0, std::min(s.size(), w)));
  r.append(w - r.size(), ' ');
  return r;
}

std::string ZeroPad(long long n, size_t w) {
  // 7 in width 2 gives "07"; 123 in width 2 keeps its last digits, "23". At most five zeros are
  // added, so a wide field can come out short.
  const std::string full = "00000" + NumberText(n);
  return full.size() <= w ? full : full.substr(full.size() - w);
}

std::string CenterText(std::string_view s, size_t w) {
  const double lead = static_cast<double>(w) / 2 - static_cast<double>(s.size()) / 2;
  // 5 characters in width 26 give 10.5, rounded to 11 blanks.
  const long long n = lead > 0 ? std::llround(lead) : 0;
  return std::string(static_cast<size_t>(n), ' ') + std::string(s);
}

int ToSigned16(unsigned x) {
  x &= 0xFFFF;
  // 40000 becomes -25536.
  return x >= 32768 ? static_cast<int>(x) - 65536 : static_cast<int>(x);
}

std::string UpperAscii(std::string_view s) {
  std::string r(s);
  for (auto& c : r) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return r;
}

double LeadingValue(std::string_view s) {
  size_t i = 0;
  auto skip = [&] {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  };
  skip();
  bool neg = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
    neg = s[i] == '-';
    ++i;
  }
  double v = 0;
  bool fraction = false;
  double scale = 0.1;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    // Blanks between digits are skipped, so "1 2" reads as 12.
    if (c == ' ' || c == '\t') continue;
    if (c == '.' && !fraction) {
      fraction = true;
      continue;
    }
    if (c < '0' || c > '9') break;
    if (fraction) {
      v += (c - '0') * scale;
      scale /= 10;
    } else {
      v = v * 10 + (c - '0');
    }
  }
  return neg ? -v : v;
}

std::vector<std::string> WrapWords(std::string_view s, size_t w) {
  std::vector<std::string> lines;
  // Width 0 would never advance `at`, and the loop would not end.
  if (w == 0) return lines;
  size_t at = s.find_first_not_of(' ');
  while (at != std::string_view::npos && at < s.size()) {
    size_t end = at + w;
    if (end >= s.size()) {
      lines.emplace_back(TrimRight(s.substr(at)));
      break;
    }
    // The blank may sit at `end` itself, so a word of exactly w characters fits whole.
    size_t cut = s.rfind(' ', end);
    if (cut == std::string_view::npos || cut <= at) cut = end;  // one long word
    lines.emplace_back(TrimRight(s.substr(at, cut - at)));
    at = s.find_first_not_of(' ', cut);
  }
  return lines;
}

}  // namespace orv
