// The client search on the headless front end: the form as the user fills
// it, the walk, every output (the report and labels compared byte for byte
// with the reviewed files in tests/golden, the two export files), the
// global changes on disk and in the change log, the call-list fill, and
// two stations changing the same clients at once.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "calling/attempts.h"
#include "calling/callingsettings.h"
#include "client/clienthistory.h"
#include "client/config.h"
#include "contact/asciidump.h"
#include "contact/calllistmenu.h"
#include "contact/calllists.h"
#include "contact/clientbrowse.h"
#include "contact/clientpage.h"
#include "contact/search.h"
#include "contact/searchconditions.h"
#include "exchange/demodata.h"
#include "store/recordfile.h"
#include "tests/contact_fixture.h"

namespace orv {
namespace {

namespace sf = search_field;

// Enter through every field of the form to its end.
std::string Through(int fields) {
  std::string keys;
  // An <Enter> on a field keeps the value already in it, so the values the helpers put into
  // ctx.search_form before the run survive the pass through the form.
  for (int i = 0; i < fields; ++i) keys += "<Enter>";
  return keys;
}
// Enough keys to accept the 14 plain fields. What a test appends to it answers whatever comes
// next: the begin question in a plain search, or the first fill field in a call-list fill.
const std::string kForm = Through(sf::kLastPlain);
const std::string kFillForm = Through(sf::kLastFill);

class SearchScreenTest : public ContactScreenTest {
 protected:
  void SetUp() override {
    // The base set-up has to come first, because Insert opens CLIENTS.BTR as an existing file.
    ContactScreenTest::SetUp();
    // Beside the three clients of the fixture (types blank).
    Insert({{1, "REED;PAT"},
            {12, "A4"},
            {14, "Retail"},
            {18, "100"},
            {2, "312-555-0104"},
            {4, "Pat Reed"},
            {21, "9 Main Street"},
            {23, "Peoria"},
            {24, "IL"},
            {25, "61602"},
            {50, "1"},
            {94, "1"}});
    // The type is in lower case on purpose for the tests: a condition of "RE" or "re" has to
    // select it beside "Retail". This client also has a second address line and a country, which
    // make its label longer than that of A4.
    Insert({{1, "SMITH;JO"},
            {12, "A5"},
            {14, "re-seller"},
            {18, "abc"},
            {2, "217-555-0105"},
            {4, "Jo Smith"},
            {21, "PO Box 5"},
            {22, "Suite 2"},
            {23, "Decatur"},
            {24, "IL"},
            {25, "62521"},
            {92, "USA"},
            {94, "2"}});
    // "Wholesale" does not start with "re", so the conditions on field 14 pass this client by, and
    // A6 serves as a start point and as an unaffected record.
    Insert({{1, "JONES;AMY"},
            {12, "A6"},
            {14, "Wholesale"},
            {18, "250"},
            {2, "773-555-0106"},
            {4, "Amy Jones"},
            {21, "1 Lake Road"},
            {23, "Chicago"},
            {24, "IL"},
            {25, "60601"},
            {94, "3"}});
  }

  void Insert(const std::map<int, std::string>& fields) {
    RecordManager rm;
    RecordFile file(rm);
    ASSERT_EQ(file.Open(dir_.Path("CLIENTS.BTR")).code(), rm::kOk);
    std::string rec = BlankClientRecord();
    for (const auto& [n, v] : fields) SetField(rec, n, v);
    SetField(rec, field::kAccountKey, fields.at(field::kAccountNumber));
    ASSERT_EQ(file.Insert(rec).code(), rm::kOk);
  }

  // Runs the search from the client shown (the first client by name,
  // ADAMS;JOHN, unless `start` names another account) with the form's
  // values `form` (field number, value) over its defaults.
  std::vector<std::string> Search(const std::string& keys, const std::map<int, std::string>& form,
                                  bool fill = false, const std::string& start = "") {
    // The form is built anew inside the run, so nothing is carried over from an earlier Search in
    // the same test. The order matters: defaults first, then the quiet settings (no pause, no
    // listing, no output), then the caller's values, which therefore win.
    return Run(keys, [&](ContactContext& ctx) {
      ctx.search_form = InitialSearchForm(ctx.config.control);
      ctx.search_form_set = true;
      ctx.search_form[sf::kPause] = "N";
      ctx.search_form[sf::kScreenListing] = "N";
      ctx.search_form[sf::kOutput] = "";
      for (const auto& [n, v] : form) ctx.search_form[static_cast<size_t>(n)] = v;
      // The account is looked up under key 1, then the order goes back to 0, by name. Without the
      // second switch the walk would start in account order.
      if (!start.empty()) {
        ctx.file->set_key_number(1);
        ctx.file->ReadByAccount(start);
        ctx.file->set_key_number(0);
      }
      ShowClient(ctx);
      RunSearch(ctx, fill);
      // The hook gets the context while it still exists, right after the search has returned, so a
      // test can check what the search left behind.
      after_(ctx);
    });
  }

  // Rewrites the settings file with the line for switch n replaced, or appended if there is none.
  // The hyphen is part of the match, so that switch 2 does not also hit a line such as "26-Y".
  void SetSwitch(int n, const std::string& value) {
    std::vector<std::string> set = Lines("ORVASET.DAT");
    bool found = false;
    for (std::string& line : set) {
      if (line.rfind(std::to_string(n) + "-", 0) == 0) {
        line = std::to_string(n) + "-" + value;
        found = true;
      }
    }
    if (!found) set.push_back(std::to_string(n) + "-" + value);
    ASSERT_TRUE(WriteTextLines(dir_.Path("ORVASET.DAT"), set));
  }

  // The clients on disk by name: field n of each.
  std::string Stored(const std::string& name, int n) {
    // StoredNames is called for its side effect: it reads the file again into records_, which is
    // keyed by name. Clearing first keeps clients deleted since the last read from being found.
    records_.clear();
    StoredNames();
    const auto it = records_.find(name);
    return it == records_.end() ? "<missing>" : TrimRight(GetField(it->second, n));
  }

  static void ExpectGolden(const std::string& job, const std::string& name) {
    const std::string path = std::string(ORV_SOURCE_DIR) + "/tests/golden/" + name;
    std::ifstream in(path, std::ios::binary);
    // Both sides are compared as raw bytes, so carriage returns and printer codes count. A golden
    // file that cannot be opened reads as an empty string, and then a job with any content fails.
    const std::string expected((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    if (job != expected) {
      // The job is kept in the build tree under its own name, where it can be compared with the
      // golden file. The golden file itself is not touched.
      const std::string actual = std::string(ORV_BINARY_DIR) + "/golden-actual-" + name;
      std::ofstream(actual, std::ios::binary) << job;
      ADD_FAILURE() << name << " differs; the job is in " << actual;
    }
  }

  // The names the screen listing wrote, row by row.
  static std::vector<std::string> Listed(const std::string& snap) {
    // Reads rows 1 to 24, since row 25 is the message line, and stops at the first blank row. Each
    // row is cut at its first vertical bar, three bytes in UTF-8. The blanks before the bar stay,
    // which is why the expected names are padded, as in "REED;PAT    " at 12 characters.
    std::vector<std::string> names;
    for (int r = 1; r <= 24; ++r) {
      const std::string row = TrimRight(Row(snap, r));
      if (row.empty()) break;
      names.push_back(row.substr(0, row.find("\xE2\x94\x82")));
    }
    return names;
  }

  // The active list TODAY with `count` entries of client A1.
  void MakeList(int count) {
    // All entries are alike, so a test can fill the list close to its limit with one number. A
    // count of 0 writes an empty list.
    WriteTodayList(std::vector<ListEntry>(
        static_cast<size_t>(count), {.name = "BAKER;ANNA", .account = "A1", .date = "12/01/26 "}));
  }

  // Fills the active list through the call-list command with the form's
  // `form` values; returns the snapshots and the accounts the list holds.
  std::vector<std::string> Fill(const std::string& keys, const std::map<int, std::string>& form,
                                std::vector<std::string>* accounts) {
    // The form starts from the first client with the listing on, unless the caller's values say
    // otherwise. The check after FillList expects "Y" again, so a caller must not override the
    // screen listing. Accounts are appended to the vector, so it has to be cleared before a second
    // fill.
    return Run(keys, [&](ContactContext& ctx) {
      ctx.search_form = InitialSearchForm(ctx.config.control);
      ctx.search_form_set = true;
      ctx.search_form[sf::kOutput] = "";
      ctx.search_form[sf::kStart] = "F";
      ctx.search_form[sf::kScreenListing] = "Y";
      for (const auto& [n, v] : form) ctx.search_form[static_cast<size_t>(n)] = v;
      FillList(ctx);
      EXPECT_EQ(ctx.search_form[sf::kScreenListing], "Y");  // back after the fill
      for (const CallListEntry& e : ctx.calls.active.entries) {
        accounts->push_back(TrimRight(e.account_key));
      }
    });
  }

  // Writes field `n` of client `account` on disk.
  void SetStored(const std::string& account, int n, const std::string& value) {
    RecordManager rm;
    RecordFile file(rm);
    ASSERT_EQ(file.Open(dir_.Path("CLIENTS.BTR")).code(), rm::kOk);
    ASSERT_EQ(file.Equal(1, account).code(), rm::kOk);
    std::string data = file.record();
    SetField(data, n, value);
    ASSERT_EQ(file.Update(data, 1).code(), rm::kOk);
  }

  // Every client on disk by its account key.
  std::map<std::string, std::string> ByAccount() {
    // Gives complete records, so that two of these maps compared with == show a change in any byte
    // of any client.
    records_.clear();
    StoredNames();
    std::map<std::string, std::string> by;
    for (const auto& [name, rec] : records_) by[TrimRight(GetField(rec, field::kAccountKey))] = rec;
    return by;
  }

  // The accounts of the change log's lines, and their last columns.
  std::vector<std::pair<std::string, std::string>> ChangeLog() {
    // The account is the first 20 characters of a line, and the last column is what follows the
    // last 0xB3 byte, the column bar in the DOS character set. If a line had no bar, rfind would
    // give npos, npos + 1 is 0, and the whole line would be returned.
    std::vector<std::pair<std::string, std::string>> lines;
    for (const std::string& l : Lines("CLIENTS.CHG")) {
      lines.emplace_back(TrimRight(l.substr(0, 20)), TrimRight(l.substr(l.rfind('\xB3') + 1)));
    }
    return lines;
  }

  // Called at the end of Search and by default does nothing. A test that sets it may capture its
  // locals by reference, provided it runs no search after they are gone.
  std::function<void(ContactContext&)> after_ = [](ContactContext&) {};
};

// The listing of the selected names (screen list: field 1 cut to 12).
std::map<int, std::string> Listing(std::map<int, std::string> form) {
  // These three values replace whatever the passed form had for them. A test that wants another
  // start or screen list must set it after the call.
  form[sf::kScreenListing] = "Y";
  form[sf::kScreenList] = "1/12";
  form[sf::kStart] = "F";
  return form;
}

TEST_F(SearchScreenTest, TheFormIsFilledAsTypedAndTheListingShowsTheSelection) {
  // Condition 1: field 14 "=$" "re", typed into the form.
  Search("<snap form>14<Enter>=$<Enter>re<Enter>" + Through(11) +
             "<snap begin question><Enter><snap listing><Enter>",
         Listing({}));
  EXPECT_NE(Row(snap("form"), 1).find("Client Search"), std::string::npos) << snap("form");
  EXPECT_NE(Row(snap("form"), 5).find("=$ starts"), std::string::npos);
  EXPECT_TRUE(FrameFaults(snap("form")).empty()) << snap("form");
  EXPECT_EQ(Row(snap("begin question"), 25).substr(0, 45),
            "Press [any key] to begin  or  [Esc] to abort ");
  EXPECT_EQ(Listed(snap("listing")), (std::vector<std::string>{"REED;PAT    ", "SMITH;JO    "}))
      << snap("listing");
  EXPECT_NE(Row(snap("listing"), 25).find("Press <anykey> to continue"), std::string::npos);
}

TEST_F(SearchScreenTest, F1ShowsTheFormsTwoHelpWindowsInTurn) {
  Search(
      "14<F1><snap conditions help><Enter><snap options help><Enter><snap conditions help "
      "again><Esc><snap form again><Esc>",
      {});
  EXPECT_NE(snap("conditions help").find("Search: Conditions"), std::string::npos)
      << snap("conditions help");
  EXPECT_NE(snap("options help").find("Search: Options"), std::string::npos)
      << snap("options help");
  EXPECT_NE(snap("conditions help again").find("Search: Conditions"), std::string::npos)
      << snap("conditions help again");
  // Back on the form as it was, the field kept.
  EXPECT_EQ(snap("form again").find("Search: "), std::string::npos) << snap("form again");
  EXPECT_NE(Row(snap("form again"), 2).find("Field 14"), std::string::npos) << snap("form again");
}

// The help records of the installation's help lines, by number.
std::map<int, std::string> InstalledHelpRecords() {
  std::map<int, std::string> records;
  std::ifstream in(std::string(ORV_SOURCE_DIR) + "/data/install/HELPLINES.TXT");
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const size_t blank = line.find(' ');
    records[std::stoi(line.substr(0, blank))] = line.substr(blank + 1);
  }
  return records;
}

// Each field of the form shows its help record (36 + the field) on row 25
// as it is entered, though control line 33 turns the menus' help lines
// off; the fill's own fields show none.
TEST_F(SearchScreenTest, EveryFieldOfTheFormShowsItsHelpLineWhateverTheMenusShow) {
  SetControlLines({{kControlHelpLines, "N"}});
  const std::map<int, std::string> help = InstalledHelpRecords();
  auto field = [](int n) { return "field " + std::to_string(n); };
  std::string keys = "<snap " + field(1) + ">";
  for (int n = 2; n <= sf::kLastFill; ++n) keys += "<Enter><snap " + field(n) + ">";
  Search(keys + "<Esc>", {}, true);
  for (int n = 1; n <= sf::kLastPlain; ++n) {
    ASSERT_TRUE(help.contains(36 + n)) << n;
    EXPECT_EQ(TrimRight(Row(snap(field(n)), 25)), " \u25BA " + help.at(36 + n) + " \u25C4")
        << "field " << n;
  }
  for (int n = sf::kLastPlain + 1; n <= sf::kLastFill; ++n) {
    EXPECT_EQ(TrimRight(Row(snap(field(n)), 25)), "") << "field " << n;
  }
}

TEST_F(SearchScreenTest, WithoutAConditionTheWalkStartsAtTheClientShown) {
  // By name: ADAMS, BAKER, Carter, JONES, REED, SMITH. From JONES on.
  auto form = Listing({});
  form[sf::kStart] = "";
  Search(kForm + "<Enter><snap begin question><Enter>", form, false, "A6");
  EXPECT_EQ(Listed(final_screen()),
            (std::vector<std::string>{"JONES;AMY   ", "REED;PAT    ", "SMITH;JO    "}));
  form[sf::kStart] = "F";
  Search(kForm + "<Enter><snap begin question><Enter>", form, false, "A6");
  EXPECT_EQ(Listed(final_screen()).size(), 6u);
  // Any key order: by zip code, equal zips in the order they were stored.
  form[sf::kKey] = "Z";
  int key_after = -1;
  after_ = [&](ContactContext& ctx) { key_after = ctx.file->key_number(); };
  Search(kForm + "<Enter><snap begin question><Enter>", form);
  EXPECT_EQ(Listed(final_screen()),
            (std::vector<std::string>{"Carter Tools", "BAKER;ANNA  ", "JONES;AMY   ",
                                      "REED;PAT    ", "SMITH;JO    ", "ADAMS;JOHN  "}));
  EXPECT_EQ(key_after, 0);  // the client screen's key order comes back
}

TEST_F(SearchScreenTest, SearchListSelectsClientsWithOneOfItsValues) {
  // "O" to begin asks for the list: field 1, ",SMITH,JONES".
  Search(kForm + "O1<Enter>,SMITH,JONES<Enter><snap begin question><Enter>", Listing({}));
  EXPECT_EQ(Listed(final_screen()), (std::vector<std::string>{"JONES;AMY   ", "SMITH;JO    "}));
  Search(kForm + "O1<Enter>,smith,,x<Enter><snap begin question><Enter>", Listing({}));
  EXPECT_EQ(Listed(final_screen()).size(), 6u);  // the empty value passes every client
}

// Tab on a condition's field number opens the window of the field numbers
// and their names: PgUp and PgDn turn its pages (round), Esc gives the
// screen back as it was, Enter puts the number chosen in the field.
TEST_F(SearchScreenTest, TabOnAFieldNumberOpensTheFieldNumbersToPageAndChooseFrom) {
  SetControlLines({{kControlCustomFieldLabel, "Sales Region"}, {kControlCustomFieldLabel + 2, ""}});
  Search(
      "<snap form><Tab><snap page 1><PgDn><snap page 2><PgUp><PgUp><snap page 7><Esc>"
      "<snap after Esc>"
      "<Tab><PgDn>" +
          std::string("<Down><Down><Down><Down><Down><Down><Down><Down><Down><Down>") +
          "<Enter><snap field 24 chosen><Enter><Enter><Enter><Tab><Up><Enter><snap field 13 chosen>"
          "<Esc>",
      {});
  const std::string& form = snap("form");
  const std::string& first = snap("page 1");
  EXPECT_EQ(Cells(first, 9, 3, 34), "┌─ Field Numbers ────────────────┐") << first;
  EXPECT_EQ(Cells(first, 10, 3, 34), "│  1 Client Name                 │");
  EXPECT_EQ(Cells(first, 22, 3, 34), "│ 13 Priority                    │");
  EXPECT_EQ(Cells(first, 23, 3, 34), "└─ Page 1 of 7  PgUp PgDn ───────┘");
  EXPECT_NE(Row(first, 25).find("[PgUp] [PgDn] page"), std::string::npos) << Row(first, 25);
  for (const auto& f : FrameFaults(first)) ADD_FAILURE() << f << "\n" << first;
  // Page 2: the custom fields by their configured labels, by FIELDS.LST
  // where the label is blank.
  const std::string& second = snap("page 2");
  EXPECT_EQ(Cells(second, 10, 3, 34), "│ 14 Type of Client              │") << second;
  EXPECT_EQ(Cells(second, 11, 3, 34), "│ 15 Sales Region                │");
  EXPECT_EQ(Cells(second, 12, 3, 34), "│ 16 Custom Field 2              │");
  EXPECT_EQ(Cells(second, 13, 3, 34), "│ 17 Rep                         │");
  EXPECT_EQ(Cells(second, 20, 3, 34), "│ 24 Address 1 State             │");
  // PgUp from the first page: the last, with the fields that are left.
  const std::string& last = snap("page 7");
  EXPECT_EQ(Cells(last, 10, 3, 34), "│ 86 Custom Window Line 1        │") << last;
  EXPECT_EQ(Cells(last, 19, 3, 34), "│ 95 Account Key                 │");
  EXPECT_EQ(Cells(last, 20, 3, 34), "│ 96 Any Phone, Any Form         │");
  EXPECT_EQ(Cells(last, 21, 3, 34), "│                                │");
  EXPECT_EQ(Cells(last, 23, 3, 34), "└─ Page 7 of 7  PgUp PgDn ───────┘");
  // Esc: the screen as it was, the field's help line again.
  EXPECT_EQ(snap("after Esc"), form);
  // Chosen: the number in the field; on condition 2, Up from the first
  // item wraps to the page's last (field 13).
  EXPECT_EQ(Cells(snap("field 24 chosen"), 2, 21, 2), "24") << snap("field 24 chosen");
  EXPECT_EQ(Cells(snap("field 13 chosen"), 2, 60, 2), "13") << snap("field 13 chosen");
  EXPECT_EQ(Cells(snap("field 13 chosen"), 2, 21, 2), "24");
}

TEST_F(SearchScreenTest, FieldNumbersOutsideTheRecordAreRefusedBeforeTheWalk) {
  const struct {
    const char* what;
    std::map<int, std::string> form;
    std::string keys;
  } kCases[] = {
      {"condition 1", {{sf::kField1, "97"}, {sf::kValue1, "x"}}, "<Enter>"},
      {"condition 2",
       {{sf::kField1, "1"}, {sf::kValue1, "R"}, {sf::kValue2, "x"}, {sf::kField2, "99"}},
       "<Enter>"},
      {"search list", {}, "O97<Enter>,x<Enter>"},
      {"search list of phones", {}, "O96<Enter>,x<Enter>"},
      {"print list", {{sf::kPrintList, "1/31"}}, "<Enter>"},
      {"screen list", {{sf::kScreenList, "0"}}, "<Enter>"},
  };
  for (const auto& c : kCases) {
    auto form = Listing(c.form);
    if (c.form.contains(sf::kScreenList)) form[sf::kScreenList] = c.form.at(sf::kScreenList);
    Search(kForm + c.keys + "<snap refused><Enter><snap form again><Esc>", form);
    EXPECT_EQ(TrimRight(Row(snap("refused"), 25)),
              "Error in List or Print Format--Press <anykey> to continue")
        << c.what;
    // Back on the form at its first field, with that field's help line;
    // Esc leaves it without a walk.
    EXPECT_NE(Row(snap("form again"), 1).find("Client Search"), std::string::npos) << c.what;
    EXPECT_NE(Row(snap("form again"), 25).find("Search condition 1: "), std::string::npos)
        << c.what;
  }
}

TEST_F(SearchScreenTest, EscWaitingEndsTheWalk) {
  auto form = Listing({});
  form[sf::kPause] = "";
  form[sf::kScreenListing] = "N";
  // The first client (ADAMS) pauses; Esc typed ahead ends the walk at the
  // next read.
  Search(kForm + "<Enter><snap first client><Enter><ahead><Esc><snap walk ended><Enter>", form);
  EXPECT_NE(Row(snap("first client"), 10).find("ADAMS;JOHN"), std::string::npos)
      << snap("first client");
  EXPECT_NE(Row(snap("walk ended"), 25).find("Press <anykey> to continue"), std::string::npos)
      << snap("walk ended");
  EXPECT_NE(Row(snap("walk ended"), 10).find("ADAMS;JOHN"), std::string::npos)
      << snap("walk ended");
}

// "1/20,14" prints field 1 cut to 20 characters and field 14 at its own width of 19. The line is
// checked apart from the golden file too, so that a wrong golden file could not hide a wrong
// column.
TEST_F(SearchScreenTest, TheCustomReportPrintsItsHeadingColumnsAndLines) {
  auto form = std::map<int, std::string>{
      {sf::kOutput, "P"}, {sf::kPrintList, "1/20,14"}, {sf::kStart, "F"}};
  Search(kForm + "<Enter><Enter>", form);
  const auto jobs = Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  ExpectGolden(jobs[0], "search_report.prn");
  // Every report line: 20 + 1 + 19 + 1 characters.
  EXPECT_NE(jobs[0].find(FitWidth("REED;PAT", 20) + " " + FitWidth("Retail", 19) + " \r\n"),
            std::string::npos);
  EXPECT_NE(jobs[0].find(std::string(79, '=') + "\r\n"), std::string::npos);
}

TEST_F(SearchScreenTest, AWideReportPrintsAt131ColumnsAndPagesAfter55Lines) {
  for (int i = 0; i < 60; ++i) {
    // Numbers from 100 to 159 all have three digits, so the text order of the names is also their
    // number order, which the golden file relies on. Sixty clients are more than the 55 lines of a
    // page, so the job has to break to a new page.
    const std::string n = std::to_string(100 + i);
    Insert({{1, "WIDE;" + n}, {12, "W" + n}, {14, "Retail"}});
  }
  auto form = std::map<int, std::string>{{sf::kOutput, "P"},
                                         {sf::kPrintList, "1,4,8,14,21"},
                                         {sf::kStart, "F"},
                                         {sf::kField1, "1"},
                                         {sf::kValue1, "WIDE"}};
  Search(kForm + "<Enter><Enter>", form);
  const auto jobs = Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  ExpectGolden(jobs[0], "search_report_wide.prn");
}

TEST_F(SearchScreenTest, LabelsPrintTheFiveLinesOfEverySelectedClient) {
  auto form = std::map<int, std::string>{
      {sf::kOutput, "L"}, {sf::kField1, "14"}, {sf::kValue1, "RE"}, {sf::kStart, "F"}};
  // No alignment; the printer's begin question; the end.
  Search(kForm + "<Enter>N<Enter>", form);
  // The labels of both selected clients have to arrive as one print job, not as one job for each
  // client.
  const auto jobs = Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  ExpectGolden(jobs[0], "search_labels.prn");
}

TEST_F(SearchScreenTest, TheAsciiFileGetsTheShortLineOrTheWholeRecord) {
  auto form = std::map<int, std::string>{{sf::kOutput, "A"},
                                         {sf::kPrintList, "1/10,25"},
                                         {sf::kField1, "1"},
                                         {sf::kValue1, "RE"},
                                         {sf::kStart, "F"}};
  Search(kForm + "<Enter>P<Enter>", form);
  // Each column is padded to its width and followed by a comma: 10 characters of the name, then
  // the zip code at its full 9, so "61602" gets four blanks.
  EXPECT_EQ(Lines("AUTOORVA.DAT"), (std::vector<std::string>{"REED;PAT  ,61602    ,"}));
  // The second search answers A instead of P. The print list is still in the form but no longer
  // applies: the line has the length of a whole record.
  Search(kForm + "<Enter>A<Enter>", form);
  const auto lines = Lines("AUTOORVA.DAT");
  ASSERT_EQ(lines.size(), 2u);  // appended
  EXPECT_EQ(lines[1].size(), static_cast<size_t>(kClientRecordLength));
  EXPECT_EQ(lines[1].substr(0, 8), "REED;PAT");
}

TEST_F(SearchScreenTest, TheAddressFileGetsTheKeyAndTheFiveLabelLines) {
  auto form = std::map<int, std::string>{
      {sf::kOutput, "I"}, {sf::kField1, "12"}, {sf::kValue1, "A4"}, {sf::kStart, "F"}};
  // A client takes six lines in this file: the account padded to 20, then five label lines, with
  // empty ones written as blanks at the end. "PAT REED" comes from the name field "REED;PAT",
  // turned round, not from the contact "Pat Reed".
  Search(kForm + "<Enter><Enter>", form);
  EXPECT_EQ(Lines("ADDRESS.DAT"),
            (std::vector<std::string>{FitWidth("A4", 20), "PAT REED", "9 Main Street",
                                      "Peoria, IL 61602", "", ""}));
  form[sf::kValue1] = "A5";  // line 2 and a country
  Search(kForm + "<Enter><Enter>", form);
  const auto lines = Lines("ADDRESS.DAT");
  // The file is appended to, so the first client's six lines are still there and the second
  // client's start at index 6. Its label uses all five lines, with no blank left.
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 6, lines.end()),
            (std::vector<std::string>{FitWidth("A5", 20), "JO SMITH", "PO Box 5", "Suite 2",
                                      "Decatur, IL 62521", "USA"}));
}

TEST_F(SearchScreenTest, FormLettersAreStoredForEverySelectedClientWithTheSignature) {
  ASSERT_TRUE(WriteTextLines(dir_.Path("FORML.L5"), {"Thank you for your order."}));
  const auto form = std::map<int, std::string>{
      {sf::kOutput, "F"}, {sf::kField1, "14"}, {sf::kValue1, "RE"}, {sf::kStart, "F"}};
  // A number outside 1 to 99 is asked again.
  Search(kForm +
             "<Enter><snap letter number>0<Enter><snap asked again>5<Enter><snap signature>Dan "
             "Sales<Enter><Enter>",
         form);
  EXPECT_EQ(Row(snap("letter number"), 25).substr(0, 21), "Enter Form Letter #: ");
  EXPECT_EQ(Row(snap("asked again"), 25).substr(0, 21), "Enter Form Letter #: ");
  EXPECT_EQ(Row(snap("signature"), 25).substr(0, 11), "Signature: ");
  const auto first = Lines("FL00001");
  const auto second = Lines("FL00002");
  EXPECT_FALSE(fs::exists(dir_.Path("FL00003")));
  auto has = [](const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
  };
  EXPECT_TRUE(has(first, "PAT REED")) << ::testing::PrintToString(first);
  EXPECT_TRUE(has(second, "JO SMITH")) << ::testing::PrintToString(second);
  for (const auto& letter : {first, second}) {
    EXPECT_TRUE(has(letter, "Thank you for your order."));
    EXPECT_TRUE(has(letter, "Dan Sales"));
  }
}

TEST_F(SearchScreenTest, AFormLetterWithoutTextEndsTheSearchBeforeTheWalk) {
  ASSERT_TRUE(WriteTextLines(dir_.Path("FORML.L8"), {}));
  const auto form = std::map<int, std::string>{{sf::kOutput, "F"}, {sf::kStart, "F"}};
  for (const char* number : {"7", "8"}) {
    Search(kForm + "<Enter>" + number + "<Enter><snap not found><Enter>", form);
    EXPECT_EQ(TrimRight(Row(snap("not found"), 25)),
              "Form Letter Not Found!   Press <anykey> to continue")
        << number;
  }
  EXPECT_FALSE(fs::exists(dir_.Path("FORML.L8")));  // the empty text is removed
  // Esc at either question gives up as well.
  Search(kForm + "<Enter><Esc>", form);
  ASSERT_TRUE(WriteTextLines(dir_.Path("FORML.L5"), {"Thank you."}));
  Search(kForm + "<Enter>5<Enter><Esc>", form);
  EXPECT_FALSE(fs::exists(dir_.Path("FL00001")));
}

TEST_F(SearchScreenTest, TheDumpKeysDoNothingWhileTheFormIsEdited) {
  Run("<C-A><C-D>14<Enter><C-A><Esc><C-A>", [](ContactContext& ctx) {
    AddDumpKeys(ctx);
    ShowClient(ctx);
    RunSearch(ctx, false);
    // On again once the form is left.
    ctx.station.reader.ReadKeyAt(KeyPlace::kField);
  });
  EXPECT_EQ(Lines("ASCII.SM").size(), 88u);
  EXPECT_FALSE(fs::exists(dir_.Path("DUMP.SM")));
}

// Selected for every change: condition 1 field 14 "=$" "RE" (REED, A4 and
// SMITH, A5).
std::map<int, std::string> Change() {
  // Output "R" brings up the menu of global changes after the begin question, and the next keys
  // choose the change.
  return {{sf::kOutput, "R"}, {sf::kField1, "14"}, {sf::kValue1, "RE"}, {sf::kStart, "F"}};
}

TEST_F(SearchScreenTest, EveryGlobalChangeIsStoredFieldByFieldAndLogged) {
  const auto before = ByAccount();
  const struct {
    const char* keys;
    std::map<std::string, std::map<int, std::string>> expected;  // account: field, value
  } kCases[] = {
      {"R14<Enter>Dealer<Enter>", {{"A4", {{14, "Dealer"}}}, {"A5", {{14, "Dealer"}}}}},
      {"C2<Enter>", {{"A4", {{2, ""}}}, {"A5", {{2, ""}}}}},
      {"C21,23<Enter>", {{"A4", {{21, ""}, {23, ""}}}, {"A5", {{21, ""}, {22, ""}, {23, ""}}}}},
      {"E2,4<Enter>",
       {{"A4", {{2, "Pat Reed"}, {4, "312-555-0104"}}},
        {"A5", {{2, "Jo Smith"}, {4, "217-555-0105"}}}}},
      {"M4,8<Enter>", {{"A4", {{8, "Pat Reed"}}}, {"A5", {{8, "Jo Smith"}}}}},
      {"A14<Enter> Store<Enter>R",
       {{"A4", {{14, "Retail Store"}}}, {"A5", {{14, "re-seller Store"}}}}},
      {"A14<Enter>Big <Enter>L", {{"A4", {{14, "BigRetail"}}}, {"A5", {{14, "Bigre-seller"}}}}},
      {"L",
       {{"A4",
         {{81, "Pat Reed"},
          {82, "PAT REED"},
          {83, "9 Main Street"},
          {84, "Peoria, IL 61602"},
          {50, "L"}}},
        {"A5",
         {{81, "Jo Smith"},
          {82, "JO SMITH"},
          {83, "PO Box 5"},
          {84, "Suite 2"},
          {85, "Decatur, IL 62521"},
          {50, "L"}}}}},
      {"S14<Enter>e<Enter>", {{"A4", {{14, "Rtail"}}}, {"A5", {{14, "r-seller"}}}}},
      {"S14<Enter>zz<Enter>", {}},  // no occurrence: nothing stored
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.keys);
    fs::remove(dir_.Path("CLIENTS.CHG"));
    Search(kForm + "<Enter>" + c.keys + "<Enter>", Change());
    const auto after = ByAccount();
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [account, rec] : before) {
      std::string expected = rec;
      if (c.expected.contains(account)) {
        for (const auto& [n, v] : c.expected.at(account)) SetField(expected, n, v);
      }
      for (int n = 1; n <= kFieldCount; ++n) {
        EXPECT_EQ(TrimRight(GetField(after.at(account), n)), TrimRight(GetField(expected, n)))
            << account << " field " << n;
      }
    }
    std::vector<std::string> logged;
    for (const auto& [account, text] : ChangeLog()) logged.push_back(account);
    std::vector<std::string> changed;
    for (const auto& [account, fields] : c.expected) changed.push_back(account);
    EXPECT_EQ(logged, changed);
    // Back as they were for the next case.
    for (const auto& [account, rec] : before) {
      RecordManager rm;
      RecordFile file(rm);
      ASSERT_EQ(file.Open(dir_.Path("CLIENTS.BTR")).code(), rm::kOk);
      ASSERT_EQ(file.Equal(1, account).code(), rm::kOk);
      ASSERT_EQ(file.Update(rec, 1).code(), rm::kOk);
    }
  }
}

// A global change is in the history of every client it changed, as one
// change from "global change" with the field's old and new value, under
// the station's initials; the clients it passed over have none.
TEST_F(SearchScreenTest, AGlobalChangeIsInTheHistoryOfEveryClientItChanged) {
  const auto before = ByAccount();
  Search(kForm + "<Enter>R14<Enter>Dealer<Enter><Enter>", Change());
  RecordManager rm;
  ClientHistory history(rm, dir_.Path("CLIENTS.HST"), "", [] { return std::string(); });
  for (const auto& [account, rec] : before) {
    SCOPED_TRACE(account);
    std::vector<ClientChange> changes;
    ASSERT_EQ(history.Read(account, &changes), rm::kOk);
    if (account != "A4" && account != "A5") {
      EXPECT_TRUE(changes.empty());
      continue;
    }
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].source, "global change");
    EXPECT_EQ(changes[0].initials,
              TrimRight(ControlFile::Load(dir_.Path(std::string(kControlFileName)),
                                          ControlFile::Reading::kWhole)
                            ->Line(kControlInitials)));
    ASSERT_EQ(changes[0].fields.size(), 1u);
    EXPECT_EQ(FieldChangeText(changes[0].fields[0]),
              "14: \"" + TrimRight(GetField(rec, 14)) + "\" -> \"Dealer\"");
  }
}

TEST_F(SearchScreenTest, AReadOnlyStationsGlobalChangeStoresNothingAndSaysSoOnce) {
  SetSwitch(kSwitchWritable, "N");
  const auto before = ByAccount();
  Search(kForm + "<Enter>R14<Enter>Dealer<Enter><snap read only><Enter><snap walk ended><Enter>",
         Change());
  EXPECT_EQ(ByAccount(), before);
  EXPECT_EQ(TrimRight(Row(snap("read only"), 25)),
            "Read Only - Changes not saved--Press <anykey> to continue");
  EXPECT_EQ(TrimRight(Row(snap("walk ended"), 25)), "Press <anykey> to continue")
      << Row(snap("walk ended"), 25);
}

TEST_F(SearchScreenTest, ClearingEveryFieldDeletesTheSelectedClientsWhenTheSwitchSaysSo) {
  SetSwitch(kSwitchClearDeletes, "Y");
  // The range 1,95 takes in all fields of the record. With the switch on, that counts as a
  // deletion, and the log shows it as such for both clients.
  Search(kForm + "<Enter>C1,95<Enter><Enter>", Change());
  EXPECT_EQ(StoredNames(), (std::vector<std::string>{"ADAMS;JOHN", "BAKER;ANNA", "Carter Tools Inc",
                                                     "JONES;AMY"}));
  EXPECT_EQ(ChangeLog(), (std::vector<std::pair<std::string, std::string>>{
                             {"A4", "DELETED RECORD"}, {"A5", "DELETED RECORD"}}));
  // Without the switch the fields are cleared and the clients stay, under
  // their keys.
  SetSwitch(kSwitchClearDeletes, "N");
  Search(kForm + "<Enter>C1,95<Enter><Enter>",
         {{sf::kOutput, "R"}, {sf::kField1, "12"}, {sf::kValue1, "A6"}, {sf::kStart, "F"}});
  const auto after = ByAccount();
  // The range also covered the key field, yet the client is still found under A6: its key is kept
  // while name and type are blank. Four clients remain, because A4 and A5 were deleted by the
  // first search and none by this one.
  ASSERT_TRUE(after.contains("A6"));
  EXPECT_EQ(TrimRight(GetField(after.at("A6"), field::kName)), "");
  EXPECT_EQ(TrimRight(GetField(after.at("A6"), field::kType)), "");
  EXPECT_EQ(after.size(), 4u);
}

TEST_F(SearchScreenTest, TheGlobalChangeMenuGivesUpOnBadAnswersAndKeepsTheKey) {
  const auto before = ByAccount();
  for (const char* keys : {"X", "<Esc>", "R<Esc>", "R<Enter>", "R96<Enter>", "E2,0<Enter>",
                           "M2,96<Enter>", "R14<Enter><Esc>", "A14<Enter>x<Enter><Esc>"}) {
    Search(kForm + "<Enter>" + keys + "<Enter><Enter>", Change());
    EXPECT_EQ(ByAccount(), before) << keys;
  }
  for (const char* keys :
       {"R95<Enter>", "M1,95<Enter>", "E95,1<Enter>", "R12<Enter>", "A12<Enter>", "M1,12<Enter>"}) {
    Search(kForm + "<Enter>" + keys + "<snap key refused><Enter><Enter>", Change());
    EXPECT_NE(Row(snap("key refused"), 25).find("The Unique Key cannot be changed--"),
              std::string::npos)
        << keys << "\n"
        << Row(snap("key refused"), 25);
    EXPECT_EQ(ByAccount(), before) << keys;
  }
  // With the account number apart from the key (switch 29 "N"), field 12
  // can be changed.
  SetSwitch(kSwitchAccountHandling, "N");
  Search(kForm + "<Enter>R12<Enter>X1<Enter><Enter>", Change());
  const auto after = ByAccount();
  EXPECT_EQ(TrimRight(GetField(after.at("A4"), field::kAccountNumber)), "X1");
  EXPECT_EQ(TrimRight(GetField(after.at("A5"), field::kAccountNumber)), "X1");
  SetSwitch(kSwitchAccountHandling, "Y");
  SetStored("A4", field::kAccountNumber, "A4");
  SetStored("A5", field::kAccountNumber, "A5");
  EXPECT_EQ(ByAccount(), before);
  // With switch 26 "N" there are no global changes: R is a plain search.
  SetSwitch(kSwitchAnswerClass, "N");
  Search(kForm + "<Enter>R14<Enter>Dealer<Enter><Enter>", Change());
  EXPECT_EQ(ByAccount(), before);
}

// The prompts for field numbers open the same window with Tab: the search
// list's field, and the fields of a global change ("x,y": the number goes
// behind the comma).
TEST_F(SearchScreenTest, TabAtTheFieldPromptsPutsTheChosenNumberInTheAnswer) {
  const std::string city =
      "<Tab><PgDn><Down><Down><Down><Down><Down><Down><Down><Down><Down><Enter>";  // 23
  Search(
      kForm + "O" + city + "<snap field chosen><Enter>,Peoria,Decatur<Enter><snap listing><Enter>",
      Listing({}));
  EXPECT_EQ(TrimRight(Row(snap("field chosen"), 25)),
            "Field  x or x,y  (Tab for Field # Help): 23───");
  EXPECT_EQ(Listed(snap("listing")), (std::vector<std::string>{"REED;PAT    ", "SMITH;JO    "}))
      << snap("listing");

  // Move field 21 to field 26 (page 2, item 13).
  const std::string line2 = "<Tab><PgDn><Up><Enter>";
  const auto before = ByAccount();
  Search(kForm + "<Enter>M21," + line2 + "<snap field chosen><Enter><Enter>", Change());
  EXPECT_EQ(TrimRight(Row(snap("field chosen"), 25)),
            "Field  x or x,y  (Tab for Field # Help): 21,26");
  const auto after = ByAccount();
  for (const char* account : {"A4", "A5"}) {
    EXPECT_EQ(GetField(after.at(account), 26), GetField(before.at(account), 21)) << account;
  }
  EXPECT_EQ(after.at("A6"), before.at("A6"));
}

// The fill fields follow the form's 14: how many, ask, test.
std::string FillFields(const std::string& count, const std::string& ask = "",
                       const std::string& test = "") {
  // A blank answer leaves the field's default, so a test gives just the values it cares about.
  return kForm + count + "<Enter>" + ask + "<Enter>" + test + "<Enter>";
}

TEST_F(SearchScreenTest, FillAddsTheSelectedClientsUpToTheNumberAsked) {
  MakeList(0);
  std::vector<std::string> accounts;
  Fill("<snap fill form>" + FillFields("5") + "<Enter><snap filled><Enter>", {}, &accounts);
  // The client page's header counts the list; the page itself is untouched.
  EXPECT_NE(Row(snap("filled"), 3).find("TODAY     [5]"), std::string::npos) << snap("filled");
  EXPECT_EQ(Row(snap("filled"), 20).find("TODAY"), std::string::npos) << snap("filled");
  EXPECT_NE(Row(snap("fill form"), 11).find("Most to add"), std::string::npos) << snap("fill form");
  EXPECT_NE(Row(snap("fill form"), 11).find("0"), std::string::npos);
  for (const auto& f : FrameFaults(snap("fill form")))
    ADD_FAILURE() << f << "\n" << snap("fill form");
  // By name: ADAMS, BAKER, Carter, JONES, REED; SMITH is the sixth.
  EXPECT_EQ(accounts, (std::vector<std::string>{"A3", "A1", "A2", "A6", "A4"}));
  // Saved with the list.
  EXPECT_EQ(Lines("TODAY.CL").size(), 5u * 5 + 1);
  // 0 clients: no fill.
  accounts.clear();
  Fill(FillFields("0") + "<Enter><Enter>", {}, &accounts);
  EXPECT_EQ(accounts.size(), 5u);
}

// A fill leaves out the clients on the do-not-call list, one listed as a
// whole and one by a phone typed in its own way, says so on the message
// line as it goes and in its report at the end, and fills on past them.
TEST_F(SearchScreenTest, FillLeavesOutClientsOnTheDoNotCallList) {
  MakeList(0);
  SetStored("A6", field::kPhone1, "212.555.0123");
  ListDoNotCall("+13125550100", "A1");
  ListDoNotCall("+12125550123");
  std::vector<std::string> accounts;
  Fill(FillFields("5") + "<Enter><snap fill report><Enter>", {}, &accounts);
  // By name: ADAMS, BAKER (listed), Carter, JONES (listed), REED, SMITH.
  EXPECT_EQ(accounts, (std::vector<std::string>{"A3", "A2", "A4", "A5"}));
  EXPECT_EQ(TrimRight(Row(snap("fill report"), 25)),
            "2 clients left out: on the do-not-call list--Press <anykey> to continue")
      << snap("fill report");
  EXPECT_NE(Row(snap("fill report"), 3).find("TODAY     [4]"), std::string::npos)
      << snap("fill report");
}

// A fill leaves out the clients its call limits keep from a call now,
// and its report counts them apart from the do-not-call ones.
TEST_F(SearchScreenTest, FillLeavesOutClientsOverTheirCallLimitsAndCountsThemApart) {
  MakeList(0);
  ASSERT_TRUE(WriteTextLines(calling::CallingPaths::Beside(dir_.Path("CLIENTS.BTR")).settings,
                             {"LIMIT.GAP=60", "RESULT.5=final"}));
  ListDoNotCall("+13125550100", "A1");
  {
    // REED called ten minutes ago, Carter's latest call ended calling.
    RecordManager rm;
    RecordFile file(rm);
    ASSERT_TRUE(file.Open(dir_.Path("CLIENTS.BTR")).ok());
    ASSERT_TRUE(file.Equal(1, "A4").ok());
    ASSERT_TRUE(calling::ClaimAttempt(rm, dir_.Path("CLIENTS.BTR"), file.record(),
                                      DateTime{2026, 12, 22, 9, 55, 0})
                    .ok());
    ASSERT_TRUE(file.Equal(1, "A2").ok());
    ASSERT_EQ(calling::RecordCallResults(rm, dir_.Path("CLIENTS.BTR"), file.record(), {"5"},
                                         DateTime{2026, 12, 20, 9, 0, 0}, true),
              rm::kOk);
  }
  std::vector<std::string> accounts;
  Fill(FillFields("5") + "<Enter><snap fill report><Enter>", {}, &accounts);
  EXPECT_EQ(accounts, (std::vector<std::string>{"A3", "A6", "A5"}));
  EXPECT_EQ(TrimRight(Row(snap("fill report"), 25)),
            "3 left out: 1 do-not-call, 2 over their call limits--Press <anykey> to continue")
      << snap("fill report");
}

// With calling hours set, a fill adds a client outside its hours with
// the station's time it may be called as its call-back mark.
TEST_F(SearchScreenTest, AFillMarksClientsOutsideTheirHoursWithWhenTheyMayBeCalled) {
  const ScopedStationZone station("America/New_York");
  ASSERT_TRUE(WriteTextLines(dir_.Path("CALLING.DAT"), {"HOURS=0900-2000"}));
  MakeList(0);
  std::vector<std::string> accounts;
  Fill(FillFields("3") + "<Enter><snap filled><Enter>", {}, &accounts);
  // By name: ADAMS (San Francisco, 07:05 there), BAKER (Chicago), Carter (New York).
  EXPECT_EQ(accounts, (std::vector<std::string>{"A3", "A1", "A2"}));
  const auto lines = Lines("TODAY.CL");
  ASSERT_EQ(lines.size(), 3u * 5 + 1);
  EXPECT_EQ(lines[3], "C12:00");
  EXPECT_EQ(lines[8], "      ");
  EXPECT_EQ(lines[13], "      ");
}

// With the installed defaults (output P, no print list) a fill prints
// nothing, "Most to add" 0 says why nothing was added, and an output typed
// on the fill's form is printed; the plain search keeps its own output.
TEST_F(SearchScreenTest, AFillPrintsOnlyWhatItsFormAsksForAndSaysWhyNothingWasAdded) {
  MakeList(0);
  auto fill = [&](const std::string& keys) {
    std::vector<std::string> accounts;
    Run(keys, [&](ContactContext& ctx) {
      ASSERT_EQ(InitialSearchForm(ctx.config.control)[sf::kOutput], "P");
      FillList(ctx);
      EXPECT_EQ(ctx.search_form[sf::kOutput], "P");
      for (const CallListEntry& e : ctx.calls.active.entries) {
        accounts.push_back(TrimRight(e.account_key));
      }
    });
    return accounts;
  };
  const auto none = fill("<snap fill form>" + FillFields("0") + "<snap nothing added><Enter>");
  EXPECT_EQ(Cells(snap("fill form"), 6, 29, 1), " ") << "the fill's output starts blank\n"
                                                     << snap("fill form");
  EXPECT_EQ(TrimRight(Row(snap("nothing added"), 25)),
            "Most to add is 0: no clients were added to the list--Press <anykey> to continue");
  EXPECT_TRUE(none.empty());
  EXPECT_TRUE(Jobs().empty());

  const auto two = fill(FillFields("2") + "<Enter><Enter>");
  EXPECT_EQ(two.size(), 2u);
  EXPECT_TRUE(Jobs().empty()) << "no output typed: nothing printed";

  // P typed on the fill's form: the report of the clients added.
  const auto three =
      fill(Through(10) + "P<Enter>" + Through(3) + "1<Enter><Enter><Enter>" + "<Enter><Enter>");
  EXPECT_EQ(three.size(), 3u);
  ASSERT_EQ(Jobs().size(), 1u);
  EXPECT_NE(Jobs()[0].find("Custom Search Report as of: "), std::string::npos);
}

TEST_F(SearchScreenTest, FillAsksForEachClientAndNSkipsIt) {
  MakeList(0);
  std::vector<std::string> accounts;
  // The conditions select REED and SMITH; N skips REED.
  Fill(FillFields("9", "Y") + "<Enter><snap add question>NxY<Enter>",
       {{sf::kField1, "14"}, {sf::kValue1, "re"}}, &accounts);
  EXPECT_EQ(Row(snap("add question"), 25).substr(0, 23), "Add this client (Y/N)? ");
  EXPECT_EQ(accounts, (std::vector<std::string>{"A5"}));
}

// The condition "zz" matches no client, so six accounts can come out just because the N in the
// test field switches the conditions off.
TEST_F(SearchScreenTest, FillWithoutTestingTakesEveryClient) {
  MakeList(0);
  std::vector<std::string> accounts;
  Fill(FillFields("9", "", "N") + "<Enter><Enter>", {{sf::kField1, "14"}, {sf::kValue1, "zz"}},
       &accounts);
  EXPECT_EQ(accounts.size(), 6u);
}

TEST_F(SearchScreenTest, TheNinetyNinthClientFillsTheListAndEndsTheWalk) {
  MakeList(96);
  std::vector<std::string> accounts;
  Fill(FillFields("9") + "<Enter><snap list full><Enter>", {}, &accounts);
  ASSERT_EQ(accounts.size(), 99u);
  EXPECT_EQ(std::vector<std::string>(accounts.end() - 3, accounts.end()),
            (std::vector<std::string>{"A3", "A1", "A2"}));
  // The walk ended at the full list, without the limit's message.
  EXPECT_EQ(TrimRight(Row(snap("list full"), 25)), "Press <anykey> to continue");
}

TEST_F(SearchScreenTest, BrowseCRunsTheSearchOnTheClientScreen) {
  // Column 3, S: the browse; C: the search, listing from the first
  // client; the client screen and the browse menu come back.
  Run("C" + kForm + "<Enter><snap client screen><Enter><snap browse menu><Esc>",
      [](ContactContext& ctx) {
        ctx.search_form = InitialSearchForm(ctx.config.control);
        ctx.search_form_set = true;
        ctx.search_form[sf::kOutput] = "";
        ctx.search_form[sf::kScreenListing] = "Y";
        ctx.search_form[sf::kScreenList] = "1/12,14";
        ctx.search_form[sf::kField1] = "14";
        ctx.search_form[sf::kValue1] = "W";
        BrowseClients(ctx, {});
      });
  EXPECT_EQ(TrimRight(Row(snap("client screen"), 1)),
            "JONES;AMY   \xE2\x94\x82Wholesale          \xE2\x94\x82")
      << snap("client screen");
  EXPECT_NE(Row(snap("browse menu"), 4).find("Search by Key"), std::string::npos)
      << snap("browse menu");
  EXPECT_NE(Row(snap("browse menu"), 10).find("Client"), std::string::npos) << snap("browse menu");
  EXPECT_TRUE(FrameFaults(snap("browse menu")).empty()) << snap("browse menu");
}

// Another station that changes a client just after this station read it
// for its change: the log routine sees every call of the client file.
class OtherStationAfterRead : public ClientFileLog {
 public:
  OtherStationAfterRead(ClientFileLog& logs, std::string path, std::string account)
      : logs_(logs), path_(std::move(path)), account_(std::move(account)) {}
  void OnCall(const ClientFileCall& call) override {
    logs_.OnCall(call);
    if (done_ || call.op != rm::kGetDirect || call.status != rm::kOk ||
        TrimRight(GetField(call.record, field::kAccountKey)) != account_) {
      return;
    }
    done_ = true;
    RecordManager rm;
    RecordFile file(rm);
    ASSERT_EQ(file.Open(path_).code(), rm::kOk);
    ASSERT_EQ(file.Equal(1, account_).code(), rm::kOk);
    std::string data = file.record();
    SetField(data, field::kPhone1, "555-OTHER");
    SetField(data, field::kContact1, "Other Contact");
    ASSERT_EQ(file.Update(data, 1).code(), rm::kOk);
  }
  void OnChange(int op, std::string_view record, const FieldValues& as_read) override {
    logs_.OnChange(op, record, as_read);
  }
  bool done() const { return done_; }

 private:
  ClientFileLog& logs_;
  std::string path_;
  std::string account_;
  bool done_ = false;
};

TEST_F(SearchScreenTest, AGlobalChangeMergesWhatAnotherStationChangedMeanwhile) {
  const struct {
    const char* keys;
    int field;
    const char* value;
  } kCases[] = {
      {"R14<Enter>Dealer<Enter>", field::kType, "Dealer"},
      {"M4,8<Enter>", 8, "Pat Reed"},  // this station's copy of the contact as it read it
      {"L", 81, "Pat Reed"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.keys);
    // The previous case left "Other Contact" here. The reset gives "M4,8" its old value to copy
    // and lets the last check prove that the other station's write happened again.
    SetStored("A4", field::kContact1, "Pat Reed");
    std::unique_ptr<OtherStationAfterRead> other;
    const std::string path = dir_.Path("CLIENTS.BTR");
    // Uses Run directly instead of Search, because the wrapper has to be installed on the client
    // file before the search starts.
    Run(kForm + "<Enter>" + c.keys + "<Enter>", [&](ContactContext& ctx) {
      other = std::make_unique<OtherStationAfterRead>(*ctx.logs, path, "A4");
      ctx.file->SetLog(other.get());
      ctx.search_form = InitialSearchForm(ctx.config.control);
      ctx.search_form_set = true;
      for (const auto& [n, v] : Change()) ctx.search_form[static_cast<size_t>(n)] = v;
      // The condition goes by name, because the first case turns the type into "Dealer" and a
      // condition of "RE" on field 14 would no longer select the client in the later cases.
      ctx.search_form[sf::kField1] = "1";
      ctx.search_form[sf::kValue1] = "REED";
      ctx.search_form[sf::kPause] = "N";
      ctx.search_form[sf::kScreenListing] = "N";
      ShowClient(ctx);
      RunSearch(ctx, false);
      // The wrapper is replaced at the next turn of the loop, so the file must not keep a pointer
      // to it.
      ctx.file->SetLog(ctx.logs.get());
    });
    ASSERT_TRUE(other && other->done());
    // For "M4,8" field 8 gets "Pat Reed", the contact as this station read it, while field 4 ends
    // as "Other Contact". The stored record thus combines this station's result with the other
    // station's newer fields.
    EXPECT_EQ(Stored("REED;PAT", c.field), c.value);
    EXPECT_EQ(Stored("REED;PAT", field::kPhone1), "555-OTHER");
    EXPECT_EQ(Stored("REED;PAT", field::kContact1), "Other Contact");
  }
}

// Station 1 replaces field 14 of 2,000 clients while station 2 writes
// field 2 of every seventh of them, from the other end: afterwards every
// client has both changes.
TEST_F(SearchScreenTest, AGlobalChangeBesideAnotherStationKeepsBothStationsChanges) {
  constexpr long long kClients = 2000;
  {
    RecordManager rm;
    ASSERT_EQ(rm.Remove(dir_.Path("CLIENTS.BTR")), rm::kOk);
    ASSERT_EQ(MakeDemoFile(rm, dir_.Path("CLIENTS.BTR"), kClients), rm::kOk);
  }
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Search(kForm + "<Enter>R14<Enter>GLOBAL TYPE<Enter><Enter>",
           {{sf::kOutput, "R"}, {sf::kStart, "F"}});
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  RecordManager rm;
  RecordFile file(rm);
  ASSERT_EQ(file.Open(dir_.Path("CLIENTS.BTR")).code(), rm::kOk);
  std::string data;
  auto read = [&](long long i) {
    rm.EndReadSnapshot();
    const RecordStatus st = file.Equal(1, DemoClients::Account(static_cast<uint64_t>(i)));
    data = file.record();
    return st.code();
  };
  // Station 2 starts once station 1 has begun to store its changes.
  for (int tries = 0;; ++tries) {
    ASSERT_LT(tries, 20000) << "station 1 never stored a change";
    rm.EndReadSnapshot();
    ASSERT_EQ(file.First(0).code(), rm::kOk);
    if (TrimRight(GetField(file.record(), field::kType)) == "GLOBAL TYPE") break;
    ::usleep(500);
  }
  // Station 2 writes its clients again and again until station 1 is
  // done, so that station 1 meets its writes between reading a client and
  // storing it.
  int status = 0;
  for (int round = 0;; ++round) {
    for (long long i = kClients - 1; i >= 0; i -= 7) {
      for (;;) {
        ASSERT_EQ(read(i), rm::kOk);
        SetField(data, field::kPhone1, "555-STATION2");
        SetField(data, field::kCustomFirst, std::to_string(round % 100));
        const int st = file.Update(data, 1).code();
        if (st == rm::kOk) break;
        ASSERT_EQ(st, rm::kConflict);
      }
    }
    if (::waitpid(child, &status, WNOHANG) == child) break;
  }
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  long long both = 0;
  for (long long i = 0; i < kClients; ++i) {
    ASSERT_EQ(read(i), rm::kOk);
    EXPECT_EQ(TrimRight(GetField(data, field::kType)), "GLOBAL TYPE") << i;
    if ((kClients - 1 - i) % 7 == 0) {
      EXPECT_EQ(TrimRight(GetField(data, field::kPhone1)), "555-STATION2") << i;
      ++both;
    }
  }
  EXPECT_EQ(both, (kClients + 6) / 7);
}

}  // namespace
}  // namespace orv
