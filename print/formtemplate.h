#pragma once
// The client information form template ORVANTIS.R5, which both programs
// print: the contact manager fills it with the chosen client's data, the
// system menu prints it blank.
//
// ORVANTIS.R5 lives in the directory of files-table entry 4 (beside
// FIELDS.LST) and holds pairs of lines to its end:
//   1. the form line, printed padded with blanks (or cut) to 79 characters;
//   2. the position line: groups of four digits, each the field number
//      (two digits) and the column (two digits) where that field of the
//      client is written over the form line.
// A form line that begins with "CUSTOM 1" gets the labels of custom fields
// 1, 3 and 5 (control lines 18, 22, 26) in 9-character slots at columns
// 1, 15 and 32; "CUSTOM 2" those of custom fields 2, 4 and 6.
//
// The blank forms ignore the position lines, so a form line is readable
// without its data.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "client/clientrecord.h"
#include "client/config.h"

namespace orv {

inline constexpr std::string_view kFormTemplateName = "ORVANTIS.R5";
// Printed form lines are this long, whatever the template holds.
inline constexpr int kFormLineWidth = 79;

// One field of the client placed on a form line.
struct FormPlacement {
  int field = 0;   // 1 to 95
  int column = 0;  // 1 to 79
  bool operator==(const FormPlacement&) const = default;
};

// A form line and the fields placed on it.
struct FormLine {
  std::string text;
  std::vector<FormPlacement> placements;
};

// The placements of a position line, in their order. Blanks around the
// groups are ignored. The groups end at the end of the line, or where the
// rest of the line no longer starts with a number other than 0 (so a last "0000",
// an empty line or text ends them; "00001440" still places field 14:
// the group "0000" is left out).
// A group is left out when it holds anything but digits, names field 0 or
// one above 95, or column 0 or one beyond the form line, so no field is
// ever written outside its line.
std::vector<FormPlacement> ParsePositionLine(std::string_view line);

// The pairs of the template's lines. A last form line without its position
// line places no fields.
std::vector<FormLine> ParseFormTemplate(const std::vector<std::string>& lines);

// The labels "CUSTOM 1" and "CUSTOM 2" lines receive: those of custom
// fields 1 to 6, by field (index 0 is custom field 1).
using CustomLabels = std::array<std::string, 6>;
CustomLabels CustomLabelsOf(const ControlFile& control);

// The form line as printed: cut or padded to 79 characters, the custom
// labels put in when it is a "CUSTOM" line, then each placed field of
// `record` (full width, as stored; the recall date in the MM/DD/YY form)
// written from its column on, cut where the line ends.
std::string FillFormLine(const FormLine& line, std::string_view record, const CustomLabels& labels);

// The form line of a blank form: as FillFormLine, without any field.
std::string BlankFormLine(const FormLine& line, const CustomLabels& labels);

}  // namespace orv
