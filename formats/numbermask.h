#pragma once
// Formatted-number lines of printed reports. In a mask each run of "#"
// (with at most one "." between "#"s for decimals) is one number field:
// "####" four digit positions, "##.##" two places before and two after the
// point. The numbers go into the fields in order, right-aligned and rounded
// to the field's decimals (halves away from zero); a number too wide for
// its field is written in full preceded by "%" (100 in "##" prints
// "%100"). Everything else in the mask is printed as it stands.

#include <initializer_list>
#include <string>
#include <string_view>

namespace orv {

// `mask` with its number fields filled from `values`, in order. Fields
// beyond the values given are left as they stand. Whole numbers up to
// 2^53 are written exactly.
std::string FormatMask(std::string_view mask, std::initializer_list<double> values);

// `numerator` / `denominator`, or 0 when the denominator is 0: an average
// or a share of nothing prints as 0, never as a fault.
double Ratio(double numerator, double denominator);

}  // namespace orv
