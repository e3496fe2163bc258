// The contact manager on the headless front end: a user's paths through
// start-up, the main menu and the client screens, checked on the screen
// text and on the files written.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "client/config.h"
#include "tests/contact_fixture.h"
#include "tests/headless_program.h"

namespace orv {
namespace {

TEST_F(ContactScreenTest, StartsOnTheConfiguredColumnWithItsHelpLine) {
  Run("<snap start><Left><Down><Down><snap column 2 item 3>");
  // Control line 9 opens column 3 ("ASUDO"): item 1 is "add a client".
  EXPECT_NE(Row(snap("start"), 25).find("Add a new client to the client file"), std::string::npos)
      << snap("start");
  EXPECT_NE(Row(snap("start"), 20).find("none"), std::string::npos) << "status panel";
  // Column 2, item 3: help record 9.
  EXPECT_NE(Row(snap("column 2 item 3"), 25).find("View the active call list"), std::string::npos)
      << snap("column 2 item 3");
}

TEST_F(ContactScreenTest, EveryMissingFileAtStartUpHasItsMessage) {
  const struct {
    const char* file;
    const char* message;
    bool ends;
  } cases[] = {
      {"ORVAFILE.DAT", "Pathway File (ORVAFILE.DAT) Not Found!", true},
      {"ORVACNTR.DAT", "Control File (ORVACNTR.DAT) Not Found!", true},
      {"FIELDS.LST", "Field Name File (FIELDS.LST) Not Found!", true},
      {"ORVASET.DAT", "Secondary Setup File (ORVASET.DAT) Not Found!", true},
      {"HELPLINE.DAT", "Help Messages file not found ", true},
      {"ORVANTIS.WIN", "Windows File not found", true},
      {"CLIENTS.BTR", "Client Data File: CLIENTS.BTR Not found", true},
      {"ORVACOMP.DAT",
       "Company Address File (ORVACOMP.DAT) Not Found!--Press <anykey> to continue ", false},
  };
  for (const auto& c : cases) {
    const std::string path = dir_.Path(c.file);
    const std::string keep = path + ".keep";
    fs::rename(path, keep);
    Run("<snap first key>");
    fs::rename(keep, path);
    // A program that ends never waits for the first key: its message is
    // on the screen it ended on.
    EXPECT_EQ(shots_.Has("first key"), !c.ends) << c.file;
    const std::string& first = c.ends ? final_screen() : snap("first key");
    EXPECT_NE(first.find(c.message), std::string::npos) << c.file << "\n" << first;
    if (c.ends) {
      EXPECT_EQ(shots_.count(), 1u) << c.file << ": the program ends";
      EXPECT_NE(status_, 0) << c.file;
    } else {
      EXPECT_EQ(shots_.count(), 2u) << c.file << ": start-up goes on";
    }
  }
}

// A folder that was never set up: the message and, on the line below,
// how to set it up.
TEST_F(ContactScreenTest, AFolderWithoutAFilesTableSaysHowToSetItUp) {
  fs::rename(dir_.Path("ORVAFILE.DAT"), dir_.Path("ORVAFILE.OLD"));
  Run("<snap first key>");
  EXPECT_FALSE(shots_.Has("first key")) << "the program ends before it";
  EXPECT_NE(status_, 0);
  EXPECT_EQ(TrimRight(Row(final_screen(), 1)), "Pathway File (ORVAFILE.DAT) Not Found!");
  EXPECT_EQ(TrimRight(Row(final_screen(), 2)),
            "Run orva in this folder first to set it up (or orvautil setup DIR).");
}

// The add/update menu over the fields being edited: its edges join the
// client page's lines, never the free places (fill marks) of the fields
// beside it.
TEST_F(ContactScreenTest, AMenuBesideAFieldsFillMarksDoesNotJoinThem) {
  // Column 3, A: the name, Enter, Enter to the extension of phone 1, Esc.
  Run("A<Enter><Enter><Esc><snap add update menu>");
  EXPECT_EQ(Cells(snap("add update menu"), 10, 53, 25), "│ Name & Phones        │─")
      << snap("add update menu");
  EXPECT_EQ(Cells(snap("add update menu"), 8, 53, 1), "┤") << "the client page's line is joined";
  EXPECT_EQ(Cells(snap("add update menu"), 8, 76, 1), "├");
}

// F2's custom window over an objective field lies over the objectives'
// help window: after both the client page is as it was, with nothing of
// the help window left.
TEST_F(ContactScreenTest, TheObjectivesHelpUnderTheCustomWindowLeavesNothingBehind) {
  // Column 3, A; Esc, O: the objectives (their help window opens); F2,
  // Esc: the custom window; then on through the six objective fields.
  Run("A<snap client page><Esc>O<snap objectives help><F2><Esc><snap after "
      "F2><Enter><Enter><Enter><Enter><Enter><Enter><snap objectives done>");
  EXPECT_NE(snap("objectives help").find("General Objectives"), std::string::npos)
      << snap("objectives help");
  EXPECT_NE(snap("after F2").find("General Objectives"), std::string::npos) << "still up after F2";
  for (int row = 2; row <= 7; ++row) {
    EXPECT_EQ(Cells(snap("objectives done"), row, 29, 51), Cells(snap("client page"), row, 29, 51))
        << "row " << row << "\n"
        << snap("objectives done");
  }
}

TEST_F(ContactScreenTest, BrowseNextPreviousFirstLastAndTheBoundary) {
  // Column 3, S: show clients (name order: ADAMS, BAKER, Carter).
  Run("S<snap first>N<snap next>N<snap next again>N<snap past the last>L<snap L first>P<snap past "
      "the first>H<snap H last>");
  auto name_row = [&](const char* name) { return Row(snap(name), 10); };
  EXPECT_NE(name_row("first").find("ADAMS;JOHN"), std::string::npos) << snap("first");
  EXPECT_NE(name_row("next").find("BAKER;ANNA"), std::string::npos);
  EXPECT_NE(name_row("next again").find("Carter Tools Inc"), std::string::npos);
  EXPECT_NE(name_row("past the last").find("Carter Tools Inc"), std::string::npos)
      << "the last client stays";
  EXPECT_NE(Row(snap("past the last"), 25).find("File Boundary "), std::string::npos)
      << snap("past the last");
  EXPECT_NE(name_row("L first").find("ADAMS;JOHN"), std::string::npos) << "L: first";
  EXPECT_NE(name_row("past the first").find("ADAMS;JOHN"), std::string::npos);
  EXPECT_NE(Row(snap("past the first"), 25).find("File Boundary "), std::string::npos);
  EXPECT_NE(name_row("H last").find("Carter Tools Inc"), std::string::npos) << "H: last";
}

TEST_F(ContactScreenTest, TheViewMenuOpensOnItsFirstItemEachTime) {
  // Browse, D: the view menu; its second item (the letter page), a key;
  // Enter then takes the first item again: the history, empty here.
  Run("SD<Down><Enter><snap letter page>x<Enter><snap history>");
  EXPECT_EQ(Row(snap("letter page"), 25).find("No Client History..."), std::string::npos)
      << snap("letter page");
  EXPECT_NE(Row(snap("history"), 25).find("No Client History..."), std::string::npos)
      << snap("history");
}

TEST_F(ContactScreenTest, FindByNameZipAndRecallDate) {
  // S opens the browse menu; S again the key menu: C name, Z zip, D recall date.
  Run("SSC"
      "bak<Enter><snap by name>"
      "SZ"
      "9<Enter><snap by zip>"
      "SD"
      "12/25/26<Enter><snap by recall date>"
      "SD"
      "13/45/26<Enter><snap bad date><Esc>");
  EXPECT_NE(Row(snap("by name"), 10).find("BAKER;ANNA"), std::string::npos) << snap("by name");
  EXPECT_NE(Row(snap("by zip"), 10).find("ADAMS;JOHN"), std::string::npos)
      << "zip 94105: " << snap("by zip");
  EXPECT_NE(Row(snap("by recall date"), 10).find("ADAMS;JOHN"), std::string::npos)
      << "recall 12/30/26";
  EXPECT_NE(snap("bad date").find("Bad Date!!"), std::string::npos) << snap("bad date");
}

// Letters the client file's code page holds are typed, stored and shown as
// typed; a character it lacks says why on row 25 and types nothing.
TEST_F(ContactScreenTest, AccentedLettersAreStoredAndAnEuroSignSaysWhy) {
  Run("AM\xc3\xbcller;Caf\xc3\xa9\xe2\x82\xac<snap typed><Esc>S");
  EXPECT_NE(snap("typed").find("M\xc3\xbcller;Caf\xc3\xa9\xe2\x94\x80"), std::string::npos)
      << snap("typed");
  EXPECT_EQ(
      Row(snap("typed"), 25).rfind("That character cannot be stored (code page 437 has no such", 0),
      0u)
      << snap("typed");
  const auto names = StoredNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "M\x81ller;Caf\x82"), names.end())
      << "stored in code page 437: " << ::testing::PrintToString(names) << final_screen();
}

TEST_F(ContactScreenTest, AddAClientAndAddWithoutAName) {
  // A: add; name, phone, then Esc and S to save. Address 1 lines 21-25.
  Run("A"
      "NEW;CLIENT<Enter>312-555-0000<Esc>S"
      "A<Esc>S");
  const auto names = StoredNames();
  ASSERT_EQ(names.size(), 4u) << "the client without a name is not stored";
  const std::string& rec = records_["NEW;CLIENT"];
  ASSERT_FALSE(rec.empty());
  EXPECT_EQ(TrimRight(GetField(rec, field::kAccountNumber)), "1001");
  EXPECT_EQ(TrimRight(GetField(rec, field::kAccountKey)), "1001");
  EXPECT_EQ(TrimRight(GetField(rec, 82)), "CLIENT NEW") << "label line 2: the name swapped";
  EXPECT_EQ(TrimRight(GetField(rec, field::kAddressChoice)), "1");
  EXPECT_EQ(Trim(Lines("ACCOUNT#.DAT").at(0)), "1001");
}

// A new client is signed with the default signature whole: the
// installation's, and then the one the user set with orvautil switch 32.
TEST_F(ContactScreenTest, ANewClientGetsTheWholeDefaultSignature) {
  const auto installed = SecondarySwitches::Load(dir_.Path("ORVASET.DAT"));
  ASSERT_TRUE(installed);
  const std::string signature = installed->Get(kSwitchDefaultSignature);
  ASSERT_FALSE(signature.empty());
  Run("AROE;JANE<Esc>S");
  StoredNames();
  EXPECT_EQ(TrimRight(GetField(records_["ROE;JANE"], field::kSignature)), signature);

  ASSERT_EQ(RunShell("cd '" + dir_.path() + "' && '" + BuiltProgram("orvautil") +
                     "' switch 32 'Jane Roe;Regional Sales Lead' >/dev/null"),
            0);
  Run("AROE;JOHN<Esc>S");
  StoredNames();
  EXPECT_EQ(TrimRight(GetField(records_["ROE;JOHN"], field::kSignature)),
            "Jane Roe;Regional Sales Lead");
}

TEST_F(ContactScreenTest, DeleteAnsweredNOtherKeysAndY) {
  Run("D"
      "N");
  EXPECT_EQ(StoredNames().size(), 3u);
  Run("D"
      "x<snap other key>"
      "Y<snap deleted>");
  EXPECT_NE(Row(snap("other key"), 25).find("Delete Record Shown - Are you sure (Y/N)? "),
            std::string::npos)
      << "asked again: " << snap("other key");
  const auto names = StoredNames();
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], "BAKER;ANNA") << "the first client was deleted";
}

TEST_F(ContactScreenTest, OptionsNumberTransactionsAndChanges) {
  Run("O"
      "N<snap number of clients> "
      "O"
      "T"
      "N<snap transaction log> "
      "O"
      "C<snap change log> ");
  EXPECT_NE(Row(snap("number of clients"), 25).find("Number of clients in file:  3  -- "),
            std::string::npos)
      << snap("number of clients");
  EXPECT_NE(Row(snap("transaction log"), 25).find("Transaction Log is ON - "), std::string::npos)
      << snap("transaction log");
  EXPECT_NE(Row(snap("change log"), 25).find("Changes Log is OFF - "), std::string::npos)
      << snap("change log");
  EXPECT_EQ(Lines("TRANS.LOG").size(), 1u) << "the separator line";
}

TEST_F(ContactScreenTest, AsciiDumpsOfTheShownClient) {
  Run("S<C-A><C-D><C-D><Esc>");
  const auto ascii = Lines("ASCII.SM");
  ASSERT_EQ(ascii.size(), 38u + 9 + 40 + 1);
  EXPECT_EQ(ascii[0],
            "Client Name                 01-\xDD"
            "ADAMS;JOHN");
  EXPECT_EQ(ascii.back(), "Unique Key__00-\xDD" + FitWidth("A3", 20));
  const auto dump = Lines("DUMP.SM");
  ASSERT_EQ(dump.size(), 2u);
  EXPECT_EQ(dump[0].size(), static_cast<size_t>(kClientRecordLength));
  EXPECT_EQ(dump[0].substr(0, 10), "ADAMS;JOHN");
}

// The dump keys work in the fields of the client page too: the key reader
// runs them on their way to the field editor, which goes on typing where
// it stood.
TEST_F(ContactScreenTest, TheDumpKeysWorkInTheFieldsOfTheClientPage) {
  Run("U<End>X<C-A><C-D>Y<snap typed><Esc>S");
  EXPECT_NE(Row(snap("typed"), 10).find("ADAMS;JOHNXY"), std::string::npos) << snap("typed");
  EXPECT_EQ(Lines("ASCII.SM").size(), 38u + 9 + 40 + 1);
  EXPECT_EQ(Lines("DUMP.SM").size(), 1u);
  StoredNames();
  EXPECT_TRUE(records_.contains("ADAMS;JOHNXY"));
}

TEST_F(ContactScreenTest, UpdateWithMemoPagesAndTheMailingLabel) {
  // U: update the shown client (ADAMS); Esc opens the menu, M the memo
  // pages; PgDn twice to page 3; Esc back to the client page, where Ctrl-L
  // on field 1 opens the label.
  Run("U"
      "<Esc>M"
      "first memo line<PgDn><PgDn>page three<Esc>"
      "<C-L><Tab><Esc>"
      "<Esc>S");
  StoredNames();
  const std::string& rec = records_["ADAMS;JOHN"];
  ASSERT_FALSE(rec.empty());
  EXPECT_EQ(TrimRight(GetField(rec, 65)), "first memo line");
  EXPECT_EQ(TrimRight(GetField(rec, 73)), "page three");
  EXPECT_EQ(TrimRight(GetField(rec, 81)), "") << "Tab on line 1 fills contact 1, which is blank";
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

TEST_F(ContactScreenTest, NewClientWithCountryGetsItOnTheLastLabelLine) {
  // Address 1 typed on the client page: Enter moves through fields 1..21.
  std::string keys = "AWEST;AMY";
  for (int i = 1; i < 21; ++i) keys += "<Enter>";
  keys += "9 Elm Road<Enter><Enter>Salem<Enter>OR<Enter>97301<C-C>Canada<Esc><Esc>S";
  Run(keys);
  StoredNames();
  const std::string& rec = records_["WEST;AMY"];
  ASSERT_FALSE(rec.empty());
  EXPECT_EQ(TrimRight(GetField(rec, 82)), "AMY WEST");
  EXPECT_EQ(TrimRight(GetField(rec, 83)), "9 Elm Road");
  EXPECT_EQ(TrimRight(GetField(rec, 84)), "Salem, OR 97301");
  EXPECT_EQ(TrimRight(GetField(rec, 85)), " Canada") << "a blank, then the country";
  EXPECT_EQ(TrimRight(GetField(rec, field::kCountry1)), "Canada");
}

TEST_F(ContactScreenTest, PrintingTheLabelWithLineCounts) {
  // Update ADAMS, Ctrl-L, fill lines 2 and 3 with Tab, Ctrl-P with 8, 2, Esc.
  Run("U<C-L><Down><Tab><Down><Tab><C-P>8<Enter><C-P>2<Enter><C-P><Esc><Esc><Esc>Q");
  std::vector<std::string> jobs;
  for (const auto& e : fs::directory_iterator(dir_.Path("PRINT"))) jobs.push_back(e.path());
  std::sort(jobs.begin(), jobs.end());
  ASSERT_EQ(jobs.size(), 2u) << "Esc prints nothing";
  auto lines = ReadTextLines(jobs[0]).value();
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[1], "JOHN ADAMS");
  EXPECT_EQ(lines[2], "1 ADAMS;JOHN Street");
  EXPECT_EQ(lines[7], " ");
  EXPECT_EQ(ReadTextLines(jobs[1])->size(), 6u) << "2 gives five lines and one blank";
}

TEST_F(ContactScreenTest, MemoPagesWrapAround) {
  // The memo pages from the update menu: PgUp from page 1 is page 4.
  Run("U<Esc>M<PgUp>four<PgDn>one<Esc><Esc>S");
  StoredNames();
  const std::string& rec = records_["ADAMS;JOHN"];
  EXPECT_EQ(TrimRight(GetField(rec, 77)), "four");
  EXPECT_EQ(TrimRight(GetField(rec, 65)), "one") << "PgDn from page 4 is page 1";
}

TEST_F(ContactScreenTest, AuthoringKeyRewritesTheHelpDocument) {
  // Column 3, item 2 (record 18): the authoring key, a new text, Enter;
  // then again with Esc, which keeps the record.
  Run("<Down><Alt205>New help text<Enter><snap rewritten><Alt205>changed<Esc>");
  std::ifstream doc(dir_.Path("HELPLINE.DOC"), std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(doc)), std::istreambuf_iterator<char>());
  ASSERT_GE(all.size(), 18u * 75);
  EXPECT_EQ(TrimRight(all.substr(17 * 75, 75)).substr(0, 13), "New help text");
  EXPECT_NE(Row(snap("rewritten"), 25).find("Show clients"), std::string::npos)
      << "the menu still shows the image's line: " << snap("rewritten");
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

TEST_F(ContactScreenTest, MenuBarWrapsAndTheExitMenu) {
  // Column 3 -> 4 -> 5 -> 1 (item 1), then column 2 and Up from item 1 to 9.
  Run("<Right><Right><Right><snap wrapped to column 1><Right><Up><snap column 2 last item>"
      "<Left><Left>"
      "E"
      "N<snap exit answered N>"
      "EY"
      "<snap exit menu>7");
  EXPECT_NE(Row(snap("wrapped to column 1"), 25).find("Call the clients of the active call list"),
            std::string::npos)
      << "column 1, item 1: " << snap("wrapped to column 1");
  EXPECT_NE(Row(snap("column 2 last item"), 25).find("Set a general objective"), std::string::npos)
      << "column 2, item 9: " << snap("column 2 last item");
  EXPECT_NE(Row(snap("exit answered N"), 25).find("Leave Orvantis"), std::string::npos)
      << "N at the question goes back to the menu: " << snap("exit answered N");
  EXPECT_NE(Row(snap("exit menu"), 25).find("Exit to: [1]=System Menu  [2]=Quillo  [3]=DOS "),
            std::string::npos)
      << snap("exit menu");
  EXPECT_EQ(status_, 0) << "7 counts as 3: the program ends";
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

TEST_F(ContactScreenTest, APrinterThatCannotPrintTheLabelIsAPrinterFault) {
  // A file where the spool folder PRINT should be: the label cannot print.
  ASSERT_TRUE(WriteTextLines(dir_.Path("PRINT"), {"not a folder"}));
  Run("U<C-L><C-P><Enter><snap printer fault> <snap menu>");
  EXPECT_EQ(Row(snap("printer fault"), 25).find("Printer Fault--("), 0u)
      << Row(snap("printer fault"), 25);
  EXPECT_NE(Row(snap("printer fault"), 25).find(" 1750 )--Press <anykey> to continue "),
            std::string::npos)
      << Row(snap("printer fault"), 25);
  EXPECT_EQ(Row(snap("menu"), 25).find("Printer Fault"), std::string::npos) << "back to the menu";
}

TEST_F(ContactScreenTest, GeneralErrorReturnsToTheMenuOrOnEscToTheExitMenu) {
  // ASCII.SM cannot be written when a folder of that name is in the way.
  fs::create_directory(dir_.Path("ASCII.SM"));
  Run("S<C-A><snap general error> "
      "S<C-A><snap general error again><Esc><snap exit menu>");
  EXPECT_NE(Row(snap("general error"), 25).find("General Error ( 2701  61 "), std::string::npos)
      << snap("general error");
  EXPECT_NE(Row(snap("general error"), 25).find("Press <anykey> to continue "), std::string::npos);
  EXPECT_NE(Row(snap("exit menu"), 25).find("Exit to: [1]=System Menu  [2]=Quillo  [3]=DOS "),
            std::string::npos)
      << "Esc at the message: the exit menu " << snap("exit menu");
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

TEST_F(ContactScreenTest, AClientFileThatIsNotOneEndsTheProgram) {
  ASSERT_TRUE(WriteTextLines(dir_.Path("CLIENTS.BTR"), {"these are not clients"}));
  Run("<snap start> ");
  EXPECT_NE(
      final_screen().find("Client Data File: CLIENTS.BTR is not a client data file or is damaged"),
      std::string::npos)
      << final_screen();
  EXPECT_NE(status_, 0);
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

TEST_F(ContactScreenTest, FlashedEditorMessagesStayUntilTheNextKey) {
  // Add: Enter to the phone (digits only), then a letter.
  Run("A<Enter>x<snap illegal character>5<snap next key><Esc>Q");
  EXPECT_NE(Row(snap("illegal character"), 25).find("Illegal Character"), std::string::npos)
      << snap("illegal character");
  EXPECT_EQ(Row(snap("next key"), 25).find("Illegal Character"), std::string::npos)
      << "gone with the next key: " << snap("next key");
}

}  // namespace
}  // namespace orv
