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
  const auto snaps = Run("<snap><Left><Down><Down><snap>");
  ASSERT_EQ(snaps.size(), 3u);
  // Control line 9 opens column 3 ("ASUDO"): item 1 is "add a client".
  EXPECT_NE(Row(snaps[0], 25).find("Add a new client to the client file"), std::string::npos)
      << snaps[0];
  EXPECT_NE(Row(snaps[0], 20).find("none"), std::string::npos) << "status panel";
  // Column 2, item 3: help record 9.
  EXPECT_NE(Row(snaps[1], 25).find("View the active call list"), std::string::npos) << snaps[1];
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
    const auto snaps = Run("<snap>");
    fs::rename(keep, path);
    ASSERT_FALSE(snaps.empty()) << c.file;
    const std::string& first = snaps[0];
    EXPECT_NE(first.find(c.message), std::string::npos) << c.file << "\n" << first;
    if (c.ends) {
      EXPECT_EQ(snaps.size(), 1u) << c.file << ": the program ends";
      EXPECT_NE(status_, 0) << c.file;
    } else {
      EXPECT_EQ(snaps.size(), 2u) << c.file << ": start-up goes on";
    }
  }
}

// A folder that was never set up: the message and, on the line below,
// how to set it up.
TEST_F(ContactScreenTest, AFolderWithoutAFilesTableSaysHowToSetItUp) {
  fs::rename(dir_.Path("ORVAFILE.DAT"), dir_.Path("ORVAFILE.OLD"));
  const auto snaps = Run("<snap>");
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_NE(status_, 0);
  EXPECT_EQ(TrimRight(Row(snaps[0], 1)), "Pathway File (ORVAFILE.DAT) Not Found!");
  EXPECT_EQ(TrimRight(Row(snaps[0], 2)),
            "Run orva in this folder first to set it up (or orvautil setup DIR).");
}

// The add/update menu over the fields being edited: its edges join the
// client page's lines, never the free places (fill marks) of the fields
// beside it.
TEST_F(ContactScreenTest, AMenuBesideAFieldsFillMarksDoesNotJoinThem) {
  // Column 3, A: the name, Enter, Enter to the extension of phone 1, Esc.
  const auto snaps = Run("A<Enter><Enter><Esc><snap>");
  ASSERT_FALSE(snaps.empty());
  EXPECT_EQ(Cells(snaps[0], 10, 53, 25), "│ Name & Phones        │─") << snaps[0];
  EXPECT_EQ(Cells(snaps[0], 8, 53, 1), "┤") << "the client page's line is joined";
  EXPECT_EQ(Cells(snaps[0], 8, 76, 1), "├");
}

// F2's custom window over an objective field lies over the objectives'
// help window: after both the client page is as it was, with nothing of
// the help window left.
TEST_F(ContactScreenTest, TheObjectivesHelpUnderTheCustomWindowLeavesNothingBehind) {
  // Column 3, A; Esc, O: the objectives (their help window opens); F2,
  // Esc: the custom window; then on through the six objective fields.
  const auto snaps =
      Run("A<snap><Esc>O<snap><F2><Esc><snap><Enter><Enter><Enter><Enter><Enter><Enter><snap>");
  ASSERT_GE(snaps.size(), 4u);
  EXPECT_NE(snaps[1].find("General Objectives"), std::string::npos) << snaps[1];
  EXPECT_NE(snaps[2].find("General Objectives"), std::string::npos) << "still up after F2";
  for (int row = 2; row <= 7; ++row) {
    EXPECT_EQ(Cells(snaps[3], row, 29, 51), Cells(snaps[0], row, 29, 51)) << "row " << row << "\n"
                                                                          << snaps[3];
  }
}

TEST_F(ContactScreenTest, BrowseNextPreviousFirstLastAndTheBoundary) {
  // Column 3, S: show clients (name order: ADAMS, BAKER, Carter).
  const auto snaps = Run("S<snap>N<snap>N<snap>N<snap>L<snap>P<snap>H<snap>");
  ASSERT_GE(snaps.size(), 7u);
  auto name_row = [&](int i) { return Row(snaps[static_cast<size_t>(i)], 10); };
  EXPECT_NE(name_row(0).find("ADAMS;JOHN"), std::string::npos) << snaps[0];
  EXPECT_NE(name_row(1).find("BAKER;ANNA"), std::string::npos);
  EXPECT_NE(name_row(2).find("Carter Tools Inc"), std::string::npos);
  EXPECT_NE(name_row(3).find("Carter Tools Inc"), std::string::npos) << "the last client stays";
  EXPECT_NE(Row(snaps[3], 25).find("File Boundary "), std::string::npos) << snaps[3];
  EXPECT_NE(name_row(4).find("ADAMS;JOHN"), std::string::npos) << "L: first";
  EXPECT_NE(name_row(5).find("ADAMS;JOHN"), std::string::npos);
  EXPECT_NE(Row(snaps[5], 25).find("File Boundary "), std::string::npos);
  EXPECT_NE(name_row(6).find("Carter Tools Inc"), std::string::npos) << "H: last";
}

TEST_F(ContactScreenTest, TheViewMenuOpensOnItsFirstItemEachTime) {
  // Browse, D: the view menu; its second item (the letter page), a key;
  // Enter then takes the first item again: the history, empty here.
  const auto snaps = Run("SD<Down><Enter><snap>x<Enter><snap>");
  ASSERT_GE(snaps.size(), 2u);
  EXPECT_EQ(Row(snaps[0], 25).find("No Client History..."), std::string::npos) << snaps[0];
  EXPECT_NE(Row(snaps[1], 25).find("No Client History..."), std::string::npos) << snaps[1];
}

TEST_F(ContactScreenTest, FindByNameZipAndRecallDate) {
  // S opens the browse menu; S again the key menu: C name, Z zip, D recall date.
  const auto snaps =
      Run("SSC"
          "bak<Enter><snap>"
          "SZ"
          "9<Enter><snap>"
          "SD"
          "12/25/26<Enter><snap>"
          "SD"
          "13/45/26<Enter><snap><Esc>");
  ASSERT_GE(snaps.size(), 4u);
  EXPECT_NE(Row(snaps[0], 10).find("BAKER;ANNA"), std::string::npos) << snaps[0];
  EXPECT_NE(Row(snaps[1], 10).find("ADAMS;JOHN"), std::string::npos) << "zip 94105: " << snaps[1];
  EXPECT_NE(Row(snaps[2], 10).find("ADAMS;JOHN"), std::string::npos) << "recall 12/30/26";
  EXPECT_NE(snaps[3].find("Bad Date!!"), std::string::npos) << snaps[3];
}

// Letters the client file's code page holds are typed, stored and shown as
// typed; a character it lacks says why on row 25 and types nothing.
TEST_F(ContactScreenTest, AccentedLettersAreStoredAndAnEuroSignSaysWhy) {
  const auto snaps = Run("AM\xc3\xbcller;Caf\xc3\xa9\xe2\x82\xac<snap><Esc>S");
  ASSERT_GE(snaps.size(), 1u);
  EXPECT_NE(snaps[0].find("M\xc3\xbcller;Caf\xc3\xa9\xe2\x94\x80"), std::string::npos) << snaps[0];
  EXPECT_EQ(
      Row(snaps[0], 25).rfind("That character cannot be stored (code page 437 has no such", 0), 0u)
      << snaps[0];
  const auto names = StoredNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "M\x81ller;Caf\x82"), names.end())
      << "stored in code page 437: " << ::testing::PrintToString(names) << snaps.back();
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
  const auto snaps =
      Run("D"
          "x<snap>"
          "Y<snap>");
  ASSERT_GE(snaps.size(), 2u);
  EXPECT_NE(Row(snaps[0], 25).find("Delete Record Shown - Are you sure (Y/N)? "), std::string::npos)
      << "asked again: " << snaps[0];
  const auto names = StoredNames();
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], "BAKER;ANNA") << "the first client was deleted";
}

TEST_F(ContactScreenTest, OptionsNumberTransactionsAndChanges) {
  const auto snaps =
      Run("O"
          "N<snap> "
          "O"
          "T"
          "N<snap> "
          "O"
          "C<snap> ");
  ASSERT_GE(snaps.size(), 3u);
  EXPECT_NE(Row(snaps[0], 25).find("Number of clients in file:  3  -- "), std::string::npos)
      << snaps[0];
  EXPECT_NE(Row(snaps[1], 25).find("Transaction Log is ON - "), std::string::npos) << snaps[1];
  EXPECT_NE(Row(snaps[2], 25).find("Changes Log is OFF - "), std::string::npos) << snaps[2];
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
  const auto snaps = Run("<Down><Alt205>New help text<Enter><snap><Alt205>changed<Esc>");
  std::ifstream doc(dir_.Path("HELPLINE.DOC"), std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(doc)), std::istreambuf_iterator<char>());
  ASSERT_GE(all.size(), 18u * 75);
  EXPECT_EQ(TrimRight(all.substr(17 * 75, 75)).substr(0, 13), "New help text");
  ASSERT_FALSE(snaps.empty());
  EXPECT_NE(Row(snaps[0], 25).find("Show clients"), std::string::npos)
      << "the menu still shows the image's line: " << snaps[0];
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

TEST_F(ContactScreenTest, MenuBarWrapsAndTheExitMenu) {
  // Column 3 -> 4 -> 5 -> 1 (item 1), then column 2 and Up from item 1 to 9.
  const auto snaps =
      Run("<Right><Right><Right><snap><Right><Up><snap>"
          "<Left><Left>"
          "E"
          "N<snap>"
          "EY"
          "<snap>7");
  ASSERT_GE(snaps.size(), 4u);
  EXPECT_NE(Row(snaps[0], 25).find("Call the clients of the active call list"), std::string::npos)
      << "column 1, item 1: " << snaps[0];
  EXPECT_NE(Row(snaps[1], 25).find("Set a general objective"), std::string::npos)
      << "column 2, item 9: " << snaps[1];
  EXPECT_NE(Row(snaps[2], 25).find("Leave Orvantis"), std::string::npos)
      << "N at the question goes back to the menu: " << snaps[2];
  EXPECT_NE(Row(snaps[3], 25).find("Exit to: [1]=System Menu  [2]=Quillo  [3]=DOS "),
            std::string::npos)
      << snaps[3];
  EXPECT_EQ(status_, 0) << "7 counts as 3: the program ends";
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

TEST_F(ContactScreenTest, APrinterThatCannotPrintTheLabelIsAPrinterFault) {
  // A file where the spool folder PRINT should be: the label cannot print.
  ASSERT_TRUE(WriteTextLines(dir_.Path("PRINT"), {"not a folder"}));
  const auto snaps = Run("U<C-L><C-P><Enter><snap> <snap>");
  ASSERT_GE(snaps.size(), 2u);
  EXPECT_EQ(Row(snaps[0], 25).find("Printer Fault--("), 0u) << Row(snaps[0], 25);
  EXPECT_NE(Row(snaps[0], 25).find(" 1750 )--Press <anykey> to continue "), std::string::npos)
      << Row(snaps[0], 25);
  EXPECT_EQ(Row(snaps[1], 25).find("Printer Fault"), std::string::npos) << "back to the menu";
}

TEST_F(ContactScreenTest, GeneralErrorReturnsToTheMenuOrOnEscToTheExitMenu) {
  // ASCII.SM cannot be written when a folder of that name is in the way.
  fs::create_directory(dir_.Path("ASCII.SM"));
  const auto snaps =
      Run("S<C-A><snap> "
          "S<C-A><snap><Esc><snap>");
  ASSERT_GE(snaps.size(), 3u);
  EXPECT_NE(Row(snaps[0], 25).find("General Error ( 2701  61 "), std::string::npos) << snaps[0];
  EXPECT_NE(Row(snaps[0], 25).find("Press <anykey> to continue "), std::string::npos);
  EXPECT_NE(Row(snaps[2], 25).find("Exit to: [1]=System Menu  [2]=Quillo  [3]=DOS "),
            std::string::npos)
      << "Esc at the message: the exit menu " << snaps[2];
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

TEST_F(ContactScreenTest, AClientFileThatIsNotOneEndsTheProgram) {
  ASSERT_TRUE(WriteTextLines(dir_.Path("CLIENTS.BTR"), {"these are not clients"}));
  const auto snaps = Run("<snap> ");
  ASSERT_FALSE(snaps.empty());
  EXPECT_NE(
      snaps.back().find("Client Data File: CLIENTS.BTR is not a client data file or is damaged"),
      std::string::npos)
      << snaps.back();
  EXPECT_NE(status_, 0);
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

TEST_F(ContactScreenTest, FlashedEditorMessagesStayUntilTheNextKey) {
  // Add: Enter to the phone (digits only), then a letter.
  const auto snaps = Run("A<Enter>x<snap>5<snap><Esc>Q");
  ASSERT_GE(snaps.size(), 2u);
  EXPECT_NE(Row(snaps[0], 25).find("Illegal Character"), std::string::npos) << snaps[0];
  EXPECT_EQ(Row(snaps[1], 25).find("Illegal Character"), std::string::npos)
      << "gone with the next key: " << snaps[1];
}

}  // namespace
}  // namespace orv
