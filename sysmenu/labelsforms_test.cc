/*
 * Checks the label text built from a client record and the reading of the lines-per-label answer,
 * without a printer or a client file.
 */
#include "sysmenu/labelsforms.h"

#include <gtest/gtest.h>

#include "client/clientrecord.h"

namespace orv {
namespace {

TEST(MailingLabelTest, AddressChoiceChoosesTheLines) {
  std::string rec = BlankClientRecord();
  SetField(rec, field::kName, "SMITH;JOHN");
  SetField(rec, field::kAddress1, "1 Elm Street");
  SetField(rec, field::kAddress1 + kAddressCity, "Peoria");
  SetField(rec, field::kAddress1 + kAddressState, "IL");
  // The nine digits come out unbroken in the expected city line, since the zip is printed as
  // stored.
  SetField(rec, field::kZip, "616021234");
  SetField(rec, field::kCountry1, "Canada");
  SetField(rec, field::kAddress2, "PO Box 5");
  SetField(rec, field::kAddress2 + kAddressCity, "Decatur");
  SetField(rec, field::kAddress2 + kAddressState, "IL");
  SetField(rec, field::kAddress2 + kAddressZip, "62521");
  // Only the first and last stored lines are set: the three between must keep their places as
  // empty lines, and the leading blanks must survive.
  SetField(rec, field::kLabelFirst, "  Stored 1");
  SetField(rec, field::kLabelLast, "Stored 5");
  const MailingLabel address1 = {"JOHN SMITH", "1 Elm Street", "Peoria, IL 616021234", "Canada",
                                 ""};
  // Address 2 with its second line blank and no country: four lines used.
  const MailingLabel address2 = {"JOHN SMITH", "PO Box 5", "Decatur, IL 62521", "", ""};
  const MailingLabel stored = {"  Stored 1", "", "", "", "Stored 5"};
  const struct {
    const char* choice;
    MailingLabel label;
  } kCases[] = {{"", address1},  {"1", address1}, {"T", address1},
                {"X", address1}, {"2", address2}, {"L", stored}};
  for (const auto& c : kCases) {
    SetField(rec, field::kAddressChoice, c.choice);
    EXPECT_EQ(BuildMailingLabel(rec), c.label) << '"' << c.choice << '"';
  }
}

TEST(MailingLabelTest, AClientWithoutAnAddressGetsNoTrailingBlanks) {
  std::string rec = BlankClientRecord();
  SetField(rec, field::kName, "Heritage Tools");
  // The empty street line keeps its place, and the city line is reduced to its comma once the
  // blanks after it are cut.
  EXPECT_EQ(BuildMailingLabel(rec), (MailingLabel{"Heritage Tools", "", ",", "", ""}));
}

TEST(MailingLabelTest, LinesPerLabel) {
  // 4 and 5 lie on either side of the lowest accepted value.
  const struct {
    const char* answer;
    int lines;
  } kCases[] = {{"", 6},  {"0", 6},   {"4", 6}, {"5", 5}, {"6", 6},
                {"9", 9}, {"12", 12}, {"x", 6}, {"-3", 6}};
  for (const auto& c : kCases) EXPECT_EQ(LinesPerLabel(c.answer), c.lines) << c.answer;
}

}  // namespace
}  // namespace orv
