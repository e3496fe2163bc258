/*
 * Builds the lines of a mailing label from a client record. FieldsOf or LabelFieldsOf first copies
 * fields out of the record image, and AddressLabelLines then assembles them, with SwappedName for
 * the first line and CityLine for the city. All of them share one array indexed by field number,
 * where an address is a starting field plus fixed offsets.
 */
#include "print/addresslabel.h"

#include "formats/text.h"

namespace orv {

std::string SwappedName(std::string_view name) {
  const std::string n = TrimRight(name);
  const size_t semi = n.find(';');
  if (semi == std::string::npos) return n;
  return Trim(n.substr(semi + 1) + " " + n.substr(0, semi));
}

std::string CityLine(const FieldValues& v, int first_field, ZipForm zip, std::string_view between) {
  std::string code = TrimRight(v[first_field + kAddressZip]);
  // Only a zip of exactly nine characters after trimming is split: "123456789" becomes
  // "12345-6789", while "12345" passes unchanged.
  if (zip == ZipForm::kFiveDashFour && code.size() == 9) {
    code = code.substr(0, 5) + "-" + code.substr(5);
  }
  return TrimRight(v[first_field + kAddressCity]) + ", " +
         FitWidth(v[first_field + kAddressState], 2) + std::string(between) + code;
}

std::vector<std::string> AddressLabelLines(const FieldValues& v, int first_field, int country,
                                           ZipForm zip) {
  std::vector<std::string> lines;
  lines.push_back(SwappedName(v[field::kName]));
  lines.push_back(TrimRight(v[first_field]));
  if (!TrimRight(v[first_field + kAddressLine2]).empty()) {
    lines.push_back(TrimRight(v[first_field + kAddressLine2]));
  }
  lines.push_back(CityLine(v, first_field, zip));
  if (country != 0 && !TrimRight(v[country]).empty()) lines.push_back(TrimRight(v[country]));
  return lines;
}

FieldValues FieldsOf(std::string_view record) {
  FieldValues v;
  for (int n = 1; n <= kFieldCount; ++n) v[static_cast<size_t>(n)] = GetField(record, n);
  return v;
}

FieldValues LabelFieldsOf(std::string_view record, int first_field, int country) {
  FieldValues v;
  v[field::kName] = GetField(record, field::kName);
  // Relies on the five address fields being numbered in a row with the zip last.
  for (int n = first_field; n <= first_field + kAddressZip; ++n) {
    v[static_cast<size_t>(n)] = GetField(record, n);
  }
  if (country != 0) v[static_cast<size_t>(country)] = GetField(record, country);
  return v;
}

}  // namespace orv
