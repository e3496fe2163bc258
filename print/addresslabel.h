#pragma once
// The address lines of a client's mailing label, as both programs build
// them from the name and one of the two addresses. The programs differ
// only in how a zip code is written: the contact manager writes a
// 9-character zip as 5 digits, "-", 4 digits; the system menu prints it as
// stored.

#include <string>
#include <string_view>
#include <vector>

#include "client/clientrecord.h"

namespace orv {

enum class ZipForm { kAsStored, kFiveDashFour };

// The name as a label shows it, turned round at its first ";": "SMITH;JOHN"
// -> "JOHN SMITH" (leading blanks removed); without ";" the name without
// trailing blanks.
std::string SwappedName(std::string_view name);

// City (trailing blanks cut), ", ", the two-character state, `between`,
// the zip in `zip` form (trailing blanks cut).
std::string CityLine(const FieldValues& v, int first_field, ZipForm zip,
                     std::string_view between = " ");

// The address lines of a label: the swapped name, address line 1, line 2
// when it is not blank, the city line, the country when given and not
// blank; every line but the city line without trailing blanks (a city
// line with a blank zip ends in the blanks around the state). `first_field` is 21 (address
// 1) or 26 (address 2); `country` 92, 93, or 0 for none.
std::vector<std::string> AddressLabelLines(const FieldValues& v, int first_field, int country,
                                           ZipForm zip);

// The fields of a record image as a FieldValues (full width, blanks kept).
FieldValues FieldsOf(std::string_view record);
// The same for only the fields AddressLabelLines reads for the address
// at `first_field` and the country field `country` (0 for none): the name,
// the address's five fields, the country; the others empty. A run of
// labels over a million clients copies no more.
FieldValues LabelFieldsOf(std::string_view record, int first_field, int country);

}  // namespace orv
