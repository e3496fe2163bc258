/*
 * Fills runs of "#" in a mask with numbers, right-aligned, and copies the other characters as they
 * are. Each run takes the next value, and its width and decimals come from the run itself.
 */
#include "formats/numbermask.h"

#include <cmath>
#include <cstdio>

namespace orv {
namespace {

// The digits of `value` rounded to `decimals` places, halves away from
// zero, with a "-" for a negative number that does not round to 0.
std::string NumberDigits(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  const double scaled = std::round(value * scale);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, scaled / scale);
  std::string text = buf;
  // For example -0.004 at two decimals prints as "-0.00" and becomes "0.00".
  if (text.starts_with("-") && text.find_first_not_of("-0.") == std::string::npos) {
    text.erase(0, 1);
  }
  return text;
}

}  // namespace

std::string FormatMask(std::string_view mask, std::initializer_list<double> values) {
  std::string out;
  const double* next = values.begin();
  size_t i = 0;
  while (i < mask.size()) {
    // Once the values are used up, further "#" are copied as text.
    if (mask[i] != '#' || next == values.end()) {
      out += mask[i++];
      continue;
    }
    const size_t begin = i;
    while (i < mask.size() && mask[i] == '#') ++i;
    int decimals = 0;
    // A point belongs to the field just when "#" follows; in "##." it stays text.
    if (i + 1 < mask.size() && mask[i] == '.' && mask[i + 1] == '#') {
      ++i;
      while (i < mask.size() && mask[i] == '#') {
        ++i;
        ++decimals;
      }
    }
    const size_t width = i - begin;
    const std::string digits = NumberDigits(*next++, decimals);
    if (digits.size() > width) {
      // Nothing is cut: 123.45 in "##.##" gives "%123.45", longer than the field. A minus sign
      // takes up width too.
      out += "%" + digits;
    } else {
      out.append(width - digits.size(), ' ');
      out += digits;
    }
  }
  return out;
}

double Ratio(double numerator, double denominator) {
  return denominator == 0 ? 0 : numerator / denominator;
}

}  // namespace orv
