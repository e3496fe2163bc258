/*
 * Checks the form template code from position-line text to finished 79-character lines. The
 * parsing tests compare placements, including groups that are skipped or that end the line. The
 * filling tests build a client record in memory, lay fields and custom labels over form text and
 * compare the whole result, trailing blanks included. Their placements are written directly as
 * numbers, so they do not depend on the parser.
 */
#include "print/formtemplate.h"

#include <gtest/gtest.h>

#include "formats/text.h"

namespace orv {
namespace {

// Order counts in the comparison: "01a514400105" must give field 14 before field 1, as the groups
// stand, not sorted by field or column.
TEST(FormTemplateTest, PositionLines) {
  const struct {
    const char* line;
    std::vector<FormPlacement> placements;
  } kCases[] = {
      {"", {}},
      {"01051440", {{1, 5}, {14, 40}}},
      {"0105 1440", {{1, 5}}},               // a blank ends the groups
      {"  01051440  ", {{1, 5}, {14, 40}}},  // blanks around them do not
      {"010500001440", {{1, 5}, {14, 40}}},  // the rest is still a number: "0000" is skipped
      {"01050000", {{1, 5}}},                // "0000" at the end ends them
      {"00001440", {{14, 40}}},              // the rest is not 0: field 0 is skipped
      {"0000", {}},
      {"9501", {{95, 1}}},
      {"96019501", {{95, 1}}},               // no field 96
      {"01000179", {{1, 79}}},               // no column 0
      {"01800105", {{1, 5}}},                // column 80 is past the line
      {"01a514400105", {{14, 40}, {1, 5}}},  // a group with a letter is skipped
      {"0105x", {{1, 5}}},
      {"0105144", {{1, 5}}},  // a cut group is left out
      {"01051440\r", {{1, 5}, {14, 40}}},
      {"abcd0105", {}},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ParsePositionLine(c.line), c.placements) << '"' << c.line << '"';
  }
}

TEST(FormTemplateTest, PairsOfLinesAndALastLineWithoutPositions) {
  // Five lines make three form lines: two full pairs and "TRAILER" alone. The pair of empty
  // strings stays as a form line of its own, so a blank line on the form is kept.
  const auto form = ParseFormTemplate({"NAME:", "0107", "", "", "TRAILER"});
  ASSERT_EQ(form.size(), 3u);
  EXPECT_EQ(form[0].text, "NAME:");
  EXPECT_EQ(form[0].placements, (std::vector<FormPlacement>{{1, 7}}));
  EXPECT_TRUE(form[1].placements.empty());
  EXPECT_EQ(form[2].text, "TRAILER");
  EXPECT_TRUE(form[2].placements.empty());
}

// Starts from a blank record, so a test names just the fields it needs.
std::string Record(std::initializer_list<std::pair<int, std::string>> fields) {
  std::string rec = BlankClientRecord();
  for (const auto& [n, value] : fields) SetField(rec, n, value);
  return rec;
}

TEST(FormTemplateTest, FilledLinesStay79Long) {
  // Field 42 holds the recall date in its stored form. Field 86 gets 71 characters so that, placed
  // at column 20, it would run to column 90; just 60 of them fit up to column 79.
  const std::string rec = Record({{1, "ACME;JOE"},
                                  {14, "RETAIL"},
                                  {15, "NE"},
                                  {17, "JB"},
                                  {19, "NORTH"},
                                  {16, "Y"},
                                  {42, "27/01/15"},
                                  {86, std::string(71, 'W')}});
  // "Territory long" is wider than the nine-character slot and must print as "Territory"; "Rep" is
  // narrower and must be padded so that nothing of "CUSTOM 3" shows behind it.
  const CustomLabels labels = {"Region", "Active", "Rep", "Units", "Territory long", "Source"};
  const std::string blanks79(79, ' ');
  // In the "CUSTOM 1" case label 3 fills columns 15 to 23, the form's ":" stays in column 24 and
  // field 17 starts in column 25, so the expected text shows labels, form text and data side by
  // side.
  const struct {
    const char* what;
    FormLine line;
    std::string expected;
  } kCases[] = {
      {"0105 and 1440",
       {"X", {{1, 5}, {14, 40}}},
       FitWidth("X   " + FitWidth("ACME;JOE", 30) + "     " + "RETAIL", 79)},
      {"field 1 at column 75 shows 5 characters",
       {"", {{1, 75}}},
       blanks79.substr(0, 74) + "ACME;"},
      {"a field at column 79 shows one", {"", {{1, 79}}}, blanks79.substr(0, 78) + "A"},
      {"a long field over a long line",
       {std::string(90, '-'), {{86, 20}}},
       std::string(19, '-') + std::string(60, 'W')},
      {"the field's blanks clear the form's underscores",
       {"NAME: ______________________________!", {{1, 7}}},
       FitWidth("NAME: " + FitWidth("ACME;JOE", 30) + "!", 79)},
      {"no fields: padded", {"plain", {}}, FitWidth("plain", 79)},
      {"the recall date as MM/DD/YY", {"", {{42, 1}}}, FitWidth("01/15/27", 79)},
      {"CUSTOM 1: labels 1, 3, 5 over the marker and columns 15 and 32",
       {"CUSTOM 1 :__  CUSTOM 3 :_____  CUSTOM 5 :________________",
        {{15, 11}, {17, 25}, {19, 42}}},
       FitWidth("Region   :NE  Rep      :JB     Territory:NORTH", 79)},
      {"CUSTOM 2: labels 2, 4, 6",
       {"CUSTOM 2", {{16, 11}}},
       FitWidth("Active   " + std::string(" Y   ") + "Units    " + std::string(8, ' ') + "Source",
                79)},
      {"custom 1 in lower case is form text", {"custom 1", {}}, FitWidth("custom 1", 79)},
      {"CUSTOM 3 is form text", {"CUSTOM 3", {}}, FitWidth("CUSTOM 3", 79)},
  };
  for (const auto& c : kCases) {
    const std::string got = FillFormLine(c.line, rec, labels);
    // Checked apart from the text, because a difference in trailing blanks alone is hard to see in
    // the printed strings.
    EXPECT_EQ(got.size(), 79u) << c.what;
    EXPECT_EQ(got, c.expected) << c.what;
  }
}

// A blank form keeps the form text and the custom labels, and never
// places a field, whatever the position line says.
TEST(FormTemplateTest, BlankFormLinesCarryNoData) {
  const CustomLabels labels = {"Region", "Active", "Rep", "Units", "Territory long", "Source"};
  // The first two cases carry placements, and the underscores at those columns must survive;
  // FillFormLine would write the field over them.
  const struct {
    FormLine line;
    std::string expected;
  } kCases[] = {
      {{"NAME: ____", {{1, 7}}}, FitWidth("NAME: ____", 79)},
      {{"CUSTOM 1 :__  CUSTOM 3 :_____  CUSTOM 5 :_", {{15, 11}}},
       FitWidth("Region   :__  Rep      :_____  Territory:_", 79)},
      {{"CUSTOM 2", {}}, FitWidth("Active        Units            Source", 79)},
      {{std::string(90, '-'), {}}, std::string(79, '-')},
  };
  for (const auto& c : kCases) EXPECT_EQ(BlankFormLine(c.line, labels), c.expected) << c.line.text;
}

}  // namespace
}  // namespace orv
