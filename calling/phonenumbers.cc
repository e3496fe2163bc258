#include "calling/phonenumbers.h"

#include <phonenumbers/phonenumberutil.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cctype>
#include <map>
#include <set>

#include "formats/text.h"

namespace orv::calling {
namespace {

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

std::string Upper(std::string_view text) {
  std::string out;
  for (char c : text) out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Country names and codes (upper case) to region codes, from ICU's list
// of ISO 3166 countries: the code itself, its three-letter form and its
// English name; and the few short names people write that are none of
// those.
const std::map<std::string, std::string>& CountryNames() {
  static const std::map<std::string, std::string> names = [] {
    std::map<std::string, std::string> m;
    for (const char* const* code = icu::Locale::getISOCountries(); *code; ++code) {
      const icu::Locale locale("", *code);
      m[*code] = *code;
      if (const char* three = locale.getISO3Country(); three && *three) m[three] = *code;
      icu::UnicodeString name;
      locale.getDisplayCountry(icu::Locale::getEnglish(), name);
      std::string utf8;
      name.toUTF8String(utf8);
      m[Upper(utf8)] = *code;
    }
    m["UK"] = "GB";
    m["U.K."] = "GB";
    m["U.S."] = "US";
    m["U.S.A."] = "US";
    m["AMERICA"] = "US";
    return m;
  }();
  return names;
}

std::string DigitsOf(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (std::isdigit(static_cast<unsigned char>(c))) out += c;
  }
  return out;
}

bool Parse(const PhoneNumberUtil& util, const std::string& text, const std::string& region,
           PhoneNumber* number) {
  return util.Parse(text, region, number) == PhoneNumberUtil::NO_PARSING_ERROR &&
         util.IsValidNumber(*number);
}

// What is written, without the blanks around it.
std::string WrittenForm(std::string_view written) {
  const std::string text = TrimRight(written);
  const size_t start = text.find_first_not_of(' ');
  return start == std::string::npos ? std::string() : text.substr(start);
}

}  // namespace

std::string RegionOfCountry(std::string_view country, std::string_view default_region) {
  const std::string key = Upper(TrimRight(country));
  size_t start = key.find_first_not_of(' ');
  if (start != std::string::npos) {
    auto it = CountryNames().find(key.substr(start));
    if (it != CountryNames().end() && KnownRegion(it->second)) return it->second;
  }
  return Upper(default_region);
}

bool KnownRegion(std::string_view region) {
  static const std::set<std::string> regions = [] {
    std::set<std::string> all;
    PhoneNumberUtil::GetInstance()->GetSupportedRegions(&all);
    return all;
  }();
  return regions.count(Upper(region)) > 0;
}

CallingNumber NormaliseNumber(std::string_view written, std::string_view extension,
                              std::string_view region) {
  CallingNumber out;
  out.written = WrittenForm(written);
  out.extension = DigitsOf(extension);
  if (out.written.empty()) return out;
  const PhoneNumberUtil& util = *PhoneNumberUtil::GetInstance();
  const std::string home = Upper(region);
  PhoneNumber number;
  bool ok = Parse(util, out.written, home, &number);
  // "00" is the international prefix of most of the world; a list made
  // elsewhere writes it even where the home prefix is another (011).
  if (!ok) {
    const size_t first = out.written.find_first_not_of(" (");
    if (first != std::string::npos && out.written.compare(first, 2, "00") == 0) {
      ok = Parse(util, "+" + out.written.substr(first + 2), home, &number);
    }
  }
  if (!ok) return out;
  util.Format(number, PhoneNumberUtil::E164, &out.e164);
  if (out.extension.empty()) out.extension = number.extension();
  out.valid = true;
  return out;
}

bool StillNormalised(const CallingNumber& number, std::string_view written,
                     std::string_view extension, std::string_view region) {
  if (!number.valid || number.e164.empty() || WrittenForm(written) != number.written) return false;
  // An extension field that is blank leaves the one written with the
  // number, which only parsing finds: only none at all is known again.
  if (DigitsOf(extension) != number.extension) return false;
  // Parsed in a region of another country code, a national number is
  // another number. The codes are prefix-free.
  const int code = PhoneNumberUtil::GetInstance()->GetCountryCodeForRegion(Upper(region));
  if (code == 0) return false;
  const std::string prefix = "+" + std::to_string(code);
  return number.e164.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace orv::calling
