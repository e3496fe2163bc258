// The search's decisions on small fixtures: the nine operators and the
// connector, the search list, field lists, the report, listing and export
// lines, and the seven global-change actions.

#include "contact/searchconditions.h"

#include <gtest/gtest.h>

#include "exchange/demodata.h"
#include "formats/text.h"

namespace orv {
namespace {

// Builds a record image that is blank but for the name, the type (field 14) and field 18, which
// the numeric operators are tried on.
std::string Client(std::string_view name, std::string_view type, std::string_view units = "") {
  std::string rec = BlankClientRecord();
  SetField(rec, field::kName, name);
  SetField(rec, field::kType, type);
  SetField(rec, 18, units);
  return rec;
}

// The connector comes before the second condition, unlike on the form, so that a case with one
// condition can leave out the rest.
SearchFormValues Form(std::string f1, std::string op1, std::string v1, std::string conn = "",
                      std::string f2 = "", std::string op2 = "", std::string v2 = "") {
  SearchFormValues form{};
  form[search_field::kField1] = f1;
  form[search_field::kOperator1] = op1;
  form[search_field::kValue1] = v1;
  form[search_field::kConnector] = conn;
  form[search_field::kField2] = f2;
  form[search_field::kOperator2] = op2;
  form[search_field::kValue2] = v2;
  return form;
}

TEST(SearchConditionsTest, OperatorsAndConnectorSelectTheClientsOfTheTable) {
  // The order matters, since each case's `selected` flags are matched to these clients by
  // position. The second has "abc" in field 18, which counts as 0 in the numeric operators, and
  // the fourth has a blank type, which sorts before any letter.
  const std::vector<std::string> clients = {
      Client("REED;PAT", "Retail", "100"), Client("SMITH;JO", "re-seller", "abc"),
      Client("JONES;AMY", "Wholesale", "250"), Client("ADAMS;JOHN", "", "99")};
  // With "re", the types "Retail" and "re-seller" both match whatever their case. In the "O" case
  // these two pass by type, and JONES joins them because 250 is at least 200; under "A" with "=#"
  // 100, only REED meets both conditions.
  const struct {
    const char* what;
    SearchFormValues form;
    std::vector<bool> selected;
  } kCases[] = {
      {"=$ in any case", Form("14", "=$", "re"), {true, true, false, false}},
      {"empty operator acts as =$", Form("14", "", "re"), {true, true, false, false}},
      {"unknown operator acts as =$", Form("14", "#=", "re"), {true, true, false, false}},
      {"<$ up to", Form("14", "<$", "RF"), {true, true, false, true}},
      {">$ from", Form("14", ">$", "RF"), {false, false, true, false}},
      {"$$ contains", Form("14", "$$", "sale"), {false, false, true, false}},
      {"~$ lacks", Form("14", "~$", "sale"), {true, true, false, true}},
      {"=# equal", Form("18", "=#", "100"), {true, false, false, false}},
      {"<# at most: abc is 0", Form("18", "<#", "100"), {true, true, false, true}},
      {"># at least", Form("18", ">#", "100"), {true, false, true, false}},
      {"~# differs", Form("18", "~#", "100"), {false, true, true, true}},
      {"no condition selects all", Form("", "", ""), {true, true, true, true}},
      {"field 0 is no condition", Form("0", "=$", "x"), {true, true, true, true}},
      {"A needs both", Form("14", "=$", "re", "A", "18", "=#", "100"), {true, false, false, false}},
      {"O takes either", Form("14", "=$", "re", "O", "18", ">#", "200"), {true, true, true, false}},
      {"O without condition 2 selects all", Form("14", "=$", "re", "O"), {true, true, true, true}},
      {"condition 2 alone is not in force",
       Form("", "", "", "A", "14", "=$", "zz"),
       {true, true, true, true}},
      {"other connector acts as A",
       Form("14", "=$", "re", "X", "18", "=#", "100"),
       {true, false, false, false}},
  };
  for (const auto& c : kCases) {
    // Goes through TestOfForm rather than building the SearchTest by hand, so operator texts,
    // upper-casing and the dropping of a lone second condition are tested along with the
    // selection.
    const SearchTest test = TestOfForm(c.form);
    for (size_t i = 0; i < clients.size(); ++i) {
      EXPECT_EQ(Selects(test, clients[i]), c.selected[i]) << c.what << ", client " << i;
    }
  }
}

TEST(SearchConditionsTest, SearchListPassesAClientWithAnyValueInTheCaseTyped) {
  // Neither condition is set, so both hold and the search list alone decides.
  SearchTest test;
  test.list_field = 1;
  test.list_values = SplitSearchList(",SMITH,JONES");
  EXPECT_EQ(test.list_values, (std::vector<std::string>{"SMITH", "JONES"}));
  EXPECT_TRUE(Selects(test, Client("SMITH;JO", "")));
  EXPECT_TRUE(Selects(test, Client("JONES;AMY", "")));
  EXPECT_FALSE(Selects(test, Client("Smith & Co", "")));  // case as typed
  EXPECT_FALSE(Selects(test, Client("REED;PAT", "")));
  // Two separators in a row: an empty value, which every client passes.
  test.list_values = SplitSearchList(",SMITH,,JONES");
  EXPECT_TRUE(Selects(test, Client("REED;PAT", "")));
  // The list comes on top of the conditions.
  SearchTest both = TestOfForm(Form("14", "=$", "re"));
  both.list_field = 1;
  // Any first character can be the separator; here it is a slash.
  both.list_values = SplitSearchList("/SMITH");
  // Three clients show that both parts are needed: the first meets the condition and the list, the
  // second fails on type, the third on name.
  EXPECT_TRUE(Selects(both, Client("SMITH;JO", "Retail")));
  EXPECT_FALSE(Selects(both, Client("SMITH;JO", "Wholesale")));
  EXPECT_FALSE(Selects(both, Client("REED;PAT", "Retail")));
}

TEST(SearchConditionsTest, FieldNumbersOutsideTheRecordAreFound) {
  EXPECT_EQ(BadTestField(TestOfForm(Form("14", "=$", "re"))), 0);
  // 97 lies beyond both the record's fields and kAnyPhoneField, so it is reported back as the bad
  // number.
  EXPECT_EQ(BadTestField(TestOfForm(Form("97", "=$", "re"))), 97);
  EXPECT_EQ(BadTestField(TestOfForm(Form("96", "=$", "212 555 0123"))), 0) << "any phone";
  // The first condition is sound, so the check goes on to the second and reports its field.
  EXPECT_EQ(BadTestField(TestOfForm(Form("14", "=$", "re", "A", "99", "=$", "x"))), 99);
  // A condition not in force is not looked at.
  EXPECT_EQ(BadTestField(TestOfForm(Form("97", "=$", ""))), 0);
  SearchTest list;
  list.list_field = 120;
  // No condition is in force here, so the number can only come from the search list.
  EXPECT_EQ(BadTestField(list), 120);
}

TEST(SearchConditionsTest, Field91IsTheLatestCallDate) {
  std::string rec = Client("REED;PAT", "Retail");
  // Without history the answer is eight blanks, the same width as a date, not an empty string.
  EXPECT_EQ(SearchFieldText(rec, field::kSearchValue), std::string(8, ' '));
  HistoryLineParts parts;
  parts.time = "10:00";
  parts.date = "11/02/26";
  SetField(rec, kFirstHistoryField, BuildHistoryLine(parts));
  parts.date = "12/15/26";
  SetField(rec, kFirstHistoryField + 1, BuildHistoryLine(parts));
  // The count decides which line is the newest. With 2, the second line is read and its date,
  // 12/15/26, is the answer; the earlier 11/02/26 must not appear.
  SetHistoryCount(rec, 2);
  EXPECT_EQ(SearchFieldText(rec, field::kSearchValue), "12/15/26");
  // "=$" compares only the first three characters, so "12/" finds the clients last called in
  // December.
  EXPECT_TRUE(Selects(TestOfForm(Form("91", "=$", "12/")), rec));
}

TEST(SearchConditionsTest, FieldListsTakeFieldsAndWidthsWithinTheRecord) {
  const auto items = ParseFieldList("1/20,14");
  ASSERT_TRUE(items);
  ASSERT_EQ(items->size(), 2u);
  EXPECT_EQ((*items)[0].width, 20);
  // Without a slash the item takes the whole field, 19 characters for field 14.
  EXPECT_EQ((*items)[1].width, 19);
  EXPECT_TRUE(ParseFieldList(""));
  // The blank around 14 is trimmed, and the empty item after the last comma is passed over.
  EXPECT_TRUE(ParseFieldList("1, 14 ,"));
  // Covers each way to fail: a field number below or above the range, a width of 31 for the 30
  // characters of field 1, a width of 0, text that is not a number, and a good item followed by a
  // bad one. 96 is refused here although a condition may name it.
  for (const char* bad : {"0", "96", "1/31", "1/0", "x", "1/y", "14,200"}) {
    EXPECT_FALSE(ParseFieldList(bad)) << bad;
  }
}

TEST(SearchConditionsTest, ReportListingAndExportLinesHaveTheirWidths) {
  const std::string rec = Client("REED;PAT", "Retail");
  const auto report = *ParseFieldList("1/20,14");
  EXPECT_EQ(ReportLine(report, rec), FitWidth("REED;PAT", 20) + " " + FitWidth("Retail", 19) + " ");
  // 20 + 1 for the name and 19 + 1 for the type make 41.
  EXPECT_EQ(ReportLine(report, rec).size(), 41u);
  // One name ends at an underscore and the other runs up to the field number in its last two
  // columns, so ColumnLine is tried on both ways of finding a name's end.
  FieldsList names = FieldsList::FromLines({"Client Name_01", "Type of Client     14"});
  EXPECT_EQ(ColumnLine(report, names),
            FitWidth("Client Name", 20) + " " + FitWidth("Type of Client", 19) + " ");
  const SearchHeading h =
      SearchReportHeading("12/22/26", "Client Name", 1, ColumnLine(report, names));
  ASSERT_EQ(h.lines.size(), 4u);
  EXPECT_EQ(h.lines[0], "Custom Search Report as of: 12/22/26    By Key: Client Name  Page:  1 ");
  EXPECT_EQ(h.lines[1], std::string(79, '='));
  EXPECT_FALSE(h.wide);
  // Fields 4, 8 and 21 have no line in `names`, but the column line is still built from the item
  // widths, which together pass the limit of 80.
  const auto wide = *ParseFieldList("1,4,8,14,21");
  const SearchHeading w = SearchReportHeading("12/22/26", "Type", 2, ColumnLine(wide, names));
  EXPECT_TRUE(w.wide);
  EXPECT_EQ(w.lines[1], std::string(131, '='));
  // Either side of the limit: 200 characters are cut to 131, while 79 are printed whole.
  EXPECT_EQ(PrintedReportLine(std::string(200, 'x')).size(), 131u);
  EXPECT_EQ(PrintedReportLine(std::string(79, 'x')).size(), 79u);

  const std::string ascii = AsciiListLine(*ParseFieldList("1/10,25"), rec);
  EXPECT_EQ(ascii.size(), 21u);
  // "REED;PAT" has 8 characters and is padded to 10, and the empty field 25 fills 9 blanks. With a
  // comma after each that makes 21.
  EXPECT_EQ(ascii, "REED;PAT  ,         ,");
  const std::string screen = ScreenListLine(*ParseFieldList("1,14,21,22"), rec);
  EXPECT_EQ(screen.size(), 79u);
  // Field 1 fills positions 0 to 29, so the first bar stands at 30.
  EXPECT_EQ(screen.substr(30, 1), "\xB3");
}

TEST(SearchConditionsTest, InitialFormTakesTheSearchDefaultsOfTheControlFile) {
  ControlFile control;
  // In the order of form fields 8 to 14: key, pause, screen listing, output, start, screen list
  // and print list.
  const char* lines[] = {"x", "N", "Y", "P", "F", "1,14", "1/20,14"};
  for (int i = 0; i < 7; ++i) control.SetLine(kControlSearchKey + i, lines[i]);
  SearchFormValues form = InitialSearchForm(control);
  EXPECT_EQ(form[search_field::kKey], "C");  // not a key letter
  EXPECT_EQ(form[search_field::kPause], "N");
  EXPECT_EQ(form[search_field::kOutput], "P");
  EXPECT_EQ(form[search_field::kStart], "F");
  EXPECT_EQ(form[search_field::kPrintList], "1/20,14");
  EXPECT_EQ(form[search_field::kField1], "");
  EXPECT_EQ(form[search_field::kFillCount], "0");
  control.SetLine(kControlSearchKey, "z");
  // The letter is upper-cased before it is looked up, so a small "z" is a valid key.
  EXPECT_EQ(InitialSearchForm(control)[search_field::kKey], "Z");
}

// The starting client of the global-change cases. Name, contact and the first address are filled
// because Label builds its lines from them, and the account key is there to show that no change
// touches it.
FieldValues Values() {
  FieldValues v;
  v[field::kName] = "REED;PAT";
  v[field::kPhone1] = "312-555-0100";
  v[field::kContact1] = "Pat Reed";
  v[field::kType] = "Retail";
  v[field::kAddress1] = "9 Main Street";
  v[field::kAddress1 + kAddressCity] = "Peoria";
  v[field::kAddress1 + kAddressState] = "IL";
  v[field::kZip] = "61602";
  v[field::kAccountKey] = "A4";
  return v;
}

TEST(SearchConditionsTest, GlobalChangeActionsChangeTheirFieldsOnly) {
  // `expected` lists only the fields whose value differs from Values(). A cleared range therefore
  // leaves out fields that were empty already, such as field 3 in the range 1 to 4, and clearing 1
  // to 95 does not list the account key.
  const struct {
    const char* what;
    GlobalChange change;
    ChangeOutcome outcome;
    std::vector<std::pair<int, std::string>> expected;  // fields that change
  } kCases[] = {
      {"Replace",
       {ChangeAction::kReplace, 14, 0, FitWidth("Dealer", 19)},
       ChangeOutcome::kStore,
       {{14, "Dealer"}}},
      {"Replace cut to the width",
       {ChangeAction::kReplace, 13, 0, "123"},
       ChangeOutcome::kStore,
       {{13, "12"}}},
      {"Clear one", {ChangeAction::kClear, 2, 2}, ChangeOutcome::kStore, {{2, ""}}},
      {"Clear a range",
       {ChangeAction::kClear, 1, 4},
       ChangeOutcome::kStore,
       {{1, ""}, {2, ""}, {4, ""}}},
      {"Exchange",
       {ChangeAction::kExchange, 1, 4},
       ChangeOutcome::kStore,
       {{1, "Pat Reed"}, {4, "REED;PAT"}}},
      {"Exchange cuts to the narrower",
       {ChangeAction::kExchange, 1, 13},
       ChangeOutcome::kStore,
       {{1, ""}, {13, "RE"}}},
      {"Move", {ChangeAction::kMove, 4, 8}, ChangeOutcome::kStore, {{8, "Pat Reed"}}},
      {"Append right",
       {ChangeAction::kAppend, 14, 0, FitWidth(" Store", 19)},
       ChangeOutcome::kStore,
       {{14, "Retail Store"}}},
      {"Append left",
       {ChangeAction::kAppend, 14, 0, FitWidth("Big ", 19), true},
       ChangeOutcome::kStore,
       {{14, "BigRetail"}}},
      {"Label",
       {ChangeAction::kLabel},
       ChangeOutcome::kStore,
       {{81, "Pat Reed"},
        {82, "PAT REED"},
        {83, "9 Main Street"},
        {84, "Peoria, IL 61602"},
        {50, "L"}}},
      {"Subtract",
       {ChangeAction::kSubtract, 14, 0, FitWidth("tai", 19)},
       ChangeOutcome::kStore,
       {{14, "Rel"}}},
      {"Subtract without an occurrence",
       {ChangeAction::kSubtract, 14, 0, FitWidth("xyz", 19)},
       ChangeOutcome::kNothing,
       {}},
      {"Subtract of nothing",
       {ChangeAction::kSubtract, 14, 0, std::string(19, ' ')},
       ChangeOutcome::kNothing,
       {}},
      {"Clear of everything keeps the key",
       {ChangeAction::kClear, 1, 95},
       ChangeOutcome::kStore,
       {{1, ""}, {2, ""}, {4, ""}, {14, ""}, {21, ""}, {23, ""}, {24, ""}, {25, ""}}},
  };
  for (const auto& c : kCases) {
    FieldValues v = Values();
    // Starts as a copy of the client and receives only the listed changes, so the loop below also
    // catches a write to a field that the action should have left alone.
    FieldValues expected = v;
    for (const auto& [n, text] : c.expected) expected[static_cast<size_t>(n)] = text;
    // `clear_deletes` is false in the table, so the case that clears 1 to 95 is stored with
    // emptied fields and does not ask for deletion.
    EXPECT_EQ(ApplyGlobalChange(c.change, false, v), c.outcome) << c.what;
    for (int n = 1; n <= kFieldCount; ++n) {
      EXPECT_EQ(v[static_cast<size_t>(n)], expected[static_cast<size_t>(n)])
          << c.what << ", field " << n;
    }
  }
  // The same full range with `clear_deletes` true asks for deletion, and the values must come back
  // untouched.
  FieldValues v = Values();
  EXPECT_EQ(ApplyGlobalChange({ChangeAction::kClear, 1, 95}, true, v), ChangeOutcome::kDelete);
  EXPECT_EQ(v, Values());
}

}  // namespace
}  // namespace orv
