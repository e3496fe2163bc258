#pragma once
// Telephone numbers in one standard form. A client's numbers are typed in
// every way people write them (national, with "+", "00" or "011", dots,
// dashes, an extension after "x" or "ext."); calling compares and dials
// them in E.164 ("+12125550123"), the extension kept apart. The parsing
// and the numbering plans are libphonenumber's.

#include <string>
#include <string_view>

namespace orv::calling {

// One number as the client record has it and in standard form.
struct CallingNumber {
  std::string written;    // as typed, trailing blanks removed; never dropped
  std::string e164;       // "+" and digits; empty when blank or not a valid number
  std::string extension;  // digits dialled after the call is answered; may be empty
  // False when something is written that is not a valid number of its
  // country: calling flags it and keeps what was written.
  bool valid = false;
  bool Blank() const { return written.empty(); }
};

// The two-letter region (ISO 3166, upper case) for a client's country
// field: a region code ("DE"), a three-letter code ("DEU") or the
// country's English name in any case ("Germany", "united states"); blank
// or unknown gives `default_region`.
std::string RegionOfCountry(std::string_view country, std::string_view default_region);

// Whether libphonenumber knows `region` ("US", "DE").
bool KnownRegion(std::string_view region);

// Normalises one written number: national numbers are read in `region`,
// international ones ("+", the region's international prefix, or "00")
// in their own country. An extension written with the number is used
// when `extension` (the record's own extension field) is blank.
// Normalising an E.164 form again gives the same number.
CallingNumber NormaliseNumber(std::string_view written, std::string_view extension,
                              std::string_view region);

// Whether `number`, normalised earlier, is what NormaliseNumber(written,
// extension, region) would give again, told without parsing: a valid
// number written the same, with the same extension, in a region of the
// same country code. False means only that it must be normalised again.
// A save that leaves a client's numbers as they were checks them this way
// instead of parsing each again.
bool StillNormalised(const CallingNumber& number, std::string_view written,
                     std::string_view extension, std::string_view region);

}  // namespace orv::calling
