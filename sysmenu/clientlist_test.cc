/*
 * Checks the texts the client list builds from one record at a time, with no printer, client file
 * or menu involved. Records start blank and get just the fields a case needs, and a column is read
 * back at its zero-based position, one below its printed column number. A refused date is noticed
 * through the callback handed to the line builder.
 */
#include "sysmenu/clientlist.h"

#include <gtest/gtest.h>

#include "client/clientrecord.h"
#include "formats/text.h"

namespace orv {
namespace {

std::string Record(std::initializer_list<std::pair<int, std::string>> fields) {
  std::string rec = BlankClientRecord();
  for (const auto& [n, value] : fields) SetField(rec, n, value);
  return rec;
}

TEST(ClientListTest, PhoneTextIsTheFirstPhoneWithANumber) {
  // Zero or text without a leading number moves the search on, but a number below 0 ends it only
  // in phone 1: -1 there hides a good phone 2, while -5 in phone 2 still lets phone 3 through.
  const struct {
    const char* phone1;
    const char* phone2;
    const char* phone3;
    const char* text;
  } kCases[] = {
      {"217-555-0100", "312-555-0101", "", "217-555-0100"},
      {"", "", "312-555-0102", "312-555-0102"},
      {"", "312-555-0103", "312-555-0102", "312-555-0103"},
      {"", "", "", "No Phone"},
      {"0", "000", "  ", "No Phone"},
      {"(217) 555", "", "", "No Phone"},  // no leading number
      {"-1", "312-555-0104", "", ""},     // phone 1 below 0: nothing at all
      {"", "-5", "312-555-0105", "312-555-0105"},
  };
  for (const auto& c : kCases) {
    const std::string rec = Record(
        {{field::kPhone1, c.phone1}, {field::kPhone2, c.phone2}, {field::kPhone3, c.phone3}});
    EXPECT_EQ(TrimRight(PhoneText(rec)), c.text) << c.phone1 << "|" << c.phone2 << "|" << c.phone3;
  }
}

TEST(ClientListTest, LastCallIsTheLineOfTheHistoryCount) {
  std::string rec = Record({{field::kName, "X"}});
  for (int i = 0; i < kHistoryLines; ++i) {
    // Each line gets its own date, 12/10 on the first to 12/19 on the tenth, so the date shown
    // tells which line was picked: count 03 must give 12/12.
    SetField(rec, kFirstHistoryField + i, "12/" + std::to_string(10 + i) + "/26 rest of line");
  }
  const struct {
    const char* count;
    const char* shown;
  } kCases[] = {{"00", "12/10/26"}, {"01", "12/10/26"}, {"03", "12/12/26"}, {"10", "12/19/26"},
                {"12", "12/19/26"}, {"-2", "12/10/26"}, {"ab", "12/10/26"}};
  for (const auto& c : kCases) {
    // Two characters replace two, so the history lines behind the count keep their places from
    // case to case.
    rec.replace(kHistoryCountOffset, 2, c.count);
    const std::string line = ClientListLine(rec, [] { ADD_FAILURE() << "no date to refuse"; });
    EXPECT_EQ(line.size(), 131u);
    EXPECT_EQ(line.substr(123, 8), c.shown) << c.count;
  }
}

TEST(ClientListTest, RecallDatesInKeyFormAreShownAsMonthDayYear) {
  int refused = 0;
  const auto bad = [&refused] { ++refused; };
  const struct {
    const char* stored;
    const char* shown;
    int refusals;
  } kCases[] = {
      {"26/12/24", "12/24/26", 0},  // a year 00-31 is still a year
      {"99/01/31", "01/31/99", 0},
      {"", "        ", 0},
      {"13/45/26", "13/45/26", 1},  // no date: the check's message, the numbers read
  };
  for (const auto& c : kCases) {
    // One counter serves the whole table, so it starts again from 0 for each case.
    refused = 0;
    const std::string line = ClientListLine(Record({{field::kRecallDate, c.stored}}), bad);
    EXPECT_EQ(line.substr(113, 8), c.shown) << c.stored;
    EXPECT_EQ(refused, c.refusals) << c.stored;
  }
}

TEST(ClientListTest, ProgressLineInThePrintConvention) {
  // The blanks around the numbers come from PrintNumber, not from the words beside them; the
  // second case shows that large numbers get no grouping marks.
  EXPECT_EQ(PrintingRecordText(1, 58), "Printing Record #: 1 of 58 records");
  EXPECT_EQ(PrintingRecordText(100000, 1000000), "Printing Record #: 100000 of 1000000 records");
}

}  // namespace
}  // namespace orv
