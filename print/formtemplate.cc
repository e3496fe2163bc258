/*
 * Turns template text into printed form lines in two stages: parsing pairs each form line with its
 * placements, then filling lays custom labels and record fields over the text. Parsing drops
 * groups with an unusable field number or column, so filling passes field numbers straight to the
 * record lookup. A blank form takes the same filling path with its placements emptied.
 */
#include "print/formtemplate.h"

#include <algorithm>

#include "client/datesub.h"
#include "formats/text.h"

namespace orv {
namespace {

constexpr int kGroupWidth = 4;
constexpr size_t kLabelWidth = 9;
// With 9-character labels the slots cover columns 1-9, 15-23 and 32-40; the columns between them
// keep the form's own text or take field values.
constexpr std::array<int, 3> kLabelColumns = {1, 15, 32};

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The rest of a position line still starts with a number other than 0.
bool MoreGroups(std::string_view rest) {
  size_t n = 0;
  bool nonzero = false;
  while (n < rest.size() && rest[n] >= '0' && rest[n] <= '9') nonzero |= rest[n++] != '0';
  return nonzero;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// `text` written over `line` from 1-based `column`, never past its end.
void Overwrite(std::string& line, int column, std::string_view text) {
  const size_t at = static_cast<size_t>(column - 1);
  if (at >= line.size()) return;
  const size_t n = std::min(text.size(), line.size() - at);
  line.replace(at, n, text.substr(0, n));
}

// The field as the form shows it: full width as stored; the recall date,
// stored as YY/MM/DD, in the MM/DD/YY form the client page shows.
std::string FormField(std::string_view record, int n) {
  std::string value = GetField(record, n);
  if (n == field::kRecallDate) {
    // A date that KeyToDisplay cannot turn stays as stored. Fitting to the old size keeps the
    // field's full width, so its trailing blanks still cover the form text beneath.
    if (auto shown = KeyToDisplay(TrimRight(value))) value = FitWidth(*shown, value.size());
  }
  return value;
}

}  // namespace

std::vector<FormPlacement> ParsePositionLine(std::string_view line) {
  size_t begin = 0, end = line.size();
  while (begin < end && IsBlank(line[begin])) ++begin;
  while (end > begin && IsBlank(line[end - 1])) --end;
  std::string_view rest = line.substr(begin, end - begin);
  std::vector<FormPlacement> out;
  // A true result means the rest is not empty, so each turn removes at least one character and the
  // loop ends.
  while (MoreGroups(rest)) {
    const std::string_view group = rest.substr(0, kGroupWidth);
    rest.remove_prefix(group.size());
    // The group is already removed here, so skipping it keeps the steps of four aligned:
    // "01a51440" loses "01a5" and goes on with "1440".
    if (group.size() < kGroupWidth || !AllDigits(group)) continue;
    const int field = (group[0] - '0') * 10 + (group[1] - '0');
    const int column = (group[2] - '0') * 10 + (group[3] - '0');
    if (field < 1 || field > kFieldCount || column < 1 || column > kFormLineWidth) continue;
    out.push_back({field, column});
  }
  return out;
}

std::vector<FormLine> ParseFormTemplate(const std::vector<std::string>& lines) {
  std::vector<FormLine> out;
  for (size_t i = 0; i < lines.size(); i += 2) {
    FormLine line{.text = lines[i], .placements = {}};
    if (i + 1 < lines.size()) line.placements = ParsePositionLine(lines[i + 1]);
    out.push_back(std::move(line));
  }
  return out;
}

CustomLabels CustomLabelsOf(const ControlFile& control) {
  CustomLabels labels;
  for (int k = 0; k < 6; ++k) {
    labels[static_cast<size_t>(k)] = control.Line(kControlCustomFieldLabel + 2 * k);
  }
  return labels;
}

std::string FillFormLine(const FormLine& line, std::string_view record,
                         const CustomLabels& labels) {
  std::string text = FitWidth(line.text, kFormLineWidth);
  // Tested before the first label is written, since that label replaces the marker in columns 1 to
  // 9.
  const bool custom1 = text.starts_with("CUSTOM 1");
  if (custom1 || text.starts_with("CUSTOM 2")) {
    // Custom fields 1, 3, 5 or 2, 4, 6.
    for (size_t slot = 0; slot < kLabelColumns.size(); ++slot) {
      // Slot 2 of a "CUSTOM 2" line takes index 2 * 2 + 1 = 5, the label of custom field 6.
      const std::string& label = labels[slot * 2 + (custom1 ? 0 : 1)];
      Overwrite(text, kLabelColumns[slot], FitWidth(label, kLabelWidth));
    }
  }
  // Placements are written in position-line order, so where two overlap the later one shows.
  for (const FormPlacement& p : line.placements) {
    Overwrite(text, p.column, FormField(record, p.field));
  }
  return text;
}

std::string BlankFormLine(const FormLine& line, const CustomLabels& labels) {
  // Without placements the field loop does not run, so the empty record is never read.
  return FillFormLine({.text = line.text, .placements = {}}, std::string_view(), labels);
}

}  // namespace orv
