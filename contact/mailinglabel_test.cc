/*
 * Checks the two ways label text is built from a client: AddressLabelLines, which returns a whole
 * label without gaps, and LabelLineFill, which answers for one numbered line at a time. Both tests
 * take their records from the Client helper, so the expected texts depend on the constants set
 * there.
 */
#include "contact/mailinglabel.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

// Fields 21 to 25 hold address one: two street lines, city, state and zip. Only the values that
// change the label's layout are parameters.
FieldValues Client(const std::string& name, const std::string& line2, const std::string& zip,
                   const std::string& country) {
  FieldValues v;
  v[field::kName] = name;
  v[4] = "Mary Contact";
  v[21] = "12 Main Street";
  v[22] = line2;
  v[23] = "Springfield";
  v[24] = "IL";
  v[25] = zip;
  v[field::kCountry1] = country;
  return v;
}

TEST(LabelTest, BuiltLinesForAddressOne) {
  // The cases cover a swapped name with and without a blank after the semicolon, a second street
  // line, a nine-digit zip that gains its dash, and a country that adds a last line.
  const struct {
    const char* name;
    const char* line2;
    const char* zip;
    const char* country;
    std::vector<std::string> lines;
  } cases[] = {
      {"SMITH;JOHN", "", "62701", "", {"JOHN SMITH", "12 Main Street", "Springfield, IL 62701"}},
      {"Acme Tools",
       "Suite 4",
       "627011234",
       "",
       {"Acme Tools", "12 Main Street", "Suite 4", "Springfield, IL 62701-1234"}},
      {"SMITH; JOHN",
       "",
       "62701",
       "Canada",
       {"JOHN SMITH", "12 Main Street", "Springfield, IL 62701", "Canada"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AddressLabelLines(Client(c.name, c.line2, c.zip, c.country), 21, field::kCountry1,
                                ZipForm::kFiveDashFour),
              c.lines)
        << c.name;
  }
  // The system menu's labels print the zip as it is stored.
  EXPECT_EQ(
      AddressLabelLines(Client("Acme Tools", "", "627011234", ""), 21, field::kCountry1,
                        ZipForm::kAsStored),
      (std::vector<std::string>{"Acme Tools", "12 Main Street", "Springfield, IL 627011234"}));
}

TEST(LabelTest, TabFillsOfTheLabelLines) {
  const FieldValues with_line2 = Client("SMITH;JOHN", "Suite 4", "62701", "");
  const FieldValues without = Client("SMITH;JOHN", "", "62701", "");
  EXPECT_EQ(LabelLineFill(with_line2, 81), "Mary Contact");
  EXPECT_EQ(LabelLineFill(with_line2, 82), "JOHN SMITH");
  EXPECT_EQ(LabelLineFill(with_line2, 83), "12 Main Street");
  EXPECT_EQ(LabelLineFill(with_line2, 84), "Suite 4");
  // Two blanks stand before the zip here, against one in the lines of AddressLabelLines.
  EXPECT_EQ(LabelLineFill(with_line2, 85), "Springfield, IL  62701");
  EXPECT_EQ(LabelLineFill(without, 84), "Springfield, IL  62701");
  EXPECT_EQ(LabelLineFill(without, 85), std::nullopt) << "line 85 stays as it is";
  // Without a semicolon there is nothing to swap and the name comes back unchanged.
  EXPECT_EQ(SwappedName("NoSemicolon"), "NoSemicolon");
}

}  // namespace
}  // namespace orv
