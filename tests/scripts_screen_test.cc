// The system menu's script and bulletin board editing on the headless front
// end, walked as the office manager does it: naming the scripts, choosing
// the active one, writing its pages and the bulletin board. What is written
// is then read the way the salesperson sees it, in the contact manager's
// viewer during a call.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include "contact/clientpage.h"
#include "contact/scriptview.h"
#include "formats/scriptfile.h"
#include "platform/cp437.h"
#include "sysmenu/frame.h"
#include "sysmenu/scripts.h"
#include "tests/sysmenu_fixture.h"

namespace orv {
namespace {

// The cells of a field as the system menu's editor shows it, its free
// places (which the editor marks with "_", a character no field takes)
// turned back into blanks.
std::string Shown(const std::string& snap, int row, int column, int length) {
  std::string text = Cells(snap, row, column, length);
  std::replace(text.begin(), text.end(), '_', ' ');
  return text;
}

// The fifteen text lines of a page as a snapshot shows them (both programs
// show them at rows 5 to 19, column 49).
std::string PageText(const std::string& snap) {
  std::string out;
  for (int r = 5; r <= 19; ++r) out += Shown(snap, r, 49, 26) + "\n";
  return out;
}
std::string FirstLine(const std::string& snap) { return TrimRight(Shown(snap, 5, 49, 26)); }
// The page number of the editor's page (field 1) and its links.
std::string PageNumber(const std::string& snap) { return TrimRight(Shown(snap, 3, 21, 2)); }
std::string Message(const std::string& snap) { return TrimRight(ContactScreenTest::Row(snap, 25)); }

// Moves from field 1 of a page to text line `n` (field 7 + n).
std::string ToLine(int n) {
  std::string keys;
  for (int i = 0; i < 7 + n - 1; ++i) keys += "<Enter>";
  return keys;
}

class ScriptsScreenTest : public SystemMenuScreenTest {
 protected:
  // Runs `function` as the main menu does: over the menu screen with the
  // section's pull-down, going back to the menu on BackToMenu.
  std::vector<std::string> RunItem(const std::string& keys, void (*function)(SystemMenuContext&)) {
    returned_ = back_to_menu_ = false;
    return RunMenu(keys, [this, function](SystemMenuContext& ctx) {
      ctx.menu = MenuState{.section = 4, .item = 1, .window = 5};
      TypeMixedCase(ctx);
      ShowMenuScreen(ctx);
      try {
        function(ctx);
        returned_ = true;
      } catch (const BackToMenu&) {
        back_to_menu_ = true;
      }
    });
  }

  // Caps Lock off, as the user who writes scripts in mixed case has it.
  static void TypeMixedCase(SystemMenuContext& ctx) { ctx.console.SetFlags(KeyboardFlags{}); }

  void SetActive(int n) {
    ScriptList list = ReadScriptList(dir_.Path("SCRIPT99.DAT")).value();
    list.active = n;
    ASSERT_TRUE(WriteScriptList(dir_.Path("SCRIPT99.DAT"), list));
  }

  // The contact manager during a call: the viewer opened with F10 on the
  // active script, from page 1.
  std::vector<std::string> ViewScript(const std::string& keys) {
    return Run(keys, [](ContactContext& ctx) {
      ctx.file->LoadEditCopy();
      ShowClientPage(ctx, "Calling the Client");
      LoadScriptList(ctx);
      ResetScriptPage(ctx);
      ScriptViewer(ctx);
    });
  }

  // How the last RunItem ended: the function returned, or went back to the
  // menu after a message (neither: the keys ran out inside it).
  bool returned_ = false;
  bool back_to_menu_ = false;
};

// The main menu's section 4 as the user reaches it: Right from the start
// section, then the item's letter; after the function the menu is back on
// the same item.
TEST_F(ScriptsScreenTest, TheMenuRunsEachItemOfSectionFour) {
  RunMenu(
      "<Right>u<snap script pages><Esc>Q<snap menu after pages>w<snap bulletin board><Esc><snap "
      "menu after board>n<snap names><Esc><snap menu after names>a<snap choice><Esc><snap menu "
      "after choice>");
  EXPECT_EQ(Cells(snap("script pages"), 3, 49, 23), "SCRIPTS:   SCRIPT99.S1 ");
  EXPECT_NE(snap("menu after pages").find("Update Script Pages"), std::string::npos)
      << "back on the menu";
  EXPECT_EQ(Cells(snap("bulletin board"), 3, 49, 19), "     Bulletin Board");
  EXPECT_NE(snap("menu after board").find("Names of Scripts"), std::string::npos);
  EXPECT_EQ(Cells(snap("names"), 12, 14, 29), "   Names for Your Scripts    ");
  EXPECT_EQ(snap("names").find("Update Script Pages"), std::string::npos) << "the pull-down hidden";
  EXPECT_TRUE(FrameFaults(snap("names")).empty())
      << ::testing::PrintToString(FrameFaults(snap("names")));
  EXPECT_EQ(Cells(snap("choice"), 12, 14, 28), " Choose the Active Script   ");
  EXPECT_NE(snap("menu after choice").find("Active Script Choice"), std::string::npos);
}

TEST_F(ScriptsScreenTest, AFreshScriptIsMadeOnRequestAndTurnsAroundAtBothEnds) {
  SetActive(3);
  RunItem(
      "<snap create question>Y<snap page 1><PgDn><snap PgDn on page 1><PgUp><snap PgUp on page "
      "99><PgUp><snap PgUp on page 1><Esc><snap page commands><Up><Enter>",
      EditScriptPages);
  EXPECT_EQ(Message(snap("create question")), "Script file Not found...Create it (Y/N)?");
  const std::string& page1 = snap("page 1");
  EXPECT_EQ(Cells(page1, 3, 49, 23), "SCRIPTS:   SCRIPT99.S3 ") << page1;
  EXPECT_EQ(FirstLine(page1), "Page 1 is empty.");
  EXPECT_EQ(PageNumber(page1), "1");
  EXPECT_EQ(TrimRight(Cells(page1, 6, 21, 2)), "0") << "previous page";
  EXPECT_EQ(TrimRight(Cells(page1, 6, 38, 2)), "2") << "next page";
  EXPECT_EQ(PageNumber(snap("PgDn on page 1")), "99") << "PgDn on page 1";
  EXPECT_EQ(FirstLine(snap("PgDn on page 1")), "Page 99 is empty.");
  EXPECT_EQ(TrimRight(Cells(snap("PgDn on page 1"), 6, 38, 2)), "00") << "page 99 leads nowhere";
  EXPECT_EQ(PageNumber(snap("PgUp on page 99")), "1") << "PgUp on page 99";
  EXPECT_EQ(PageNumber(snap("PgUp on page 1")), "2");
  EXPECT_EQ(FirstLine(snap("PgUp on page 1")), "Page 2 is empty.")
      << "a shorter text covers the longer one";
  EXPECT_NE(snap("page commands").find("Page Commands"), std::string::npos)
      << snap("page commands");
  EXPECT_TRUE(returned_) << "Up from S wraps round to Q";
  EXPECT_TRUE(FrameFaults(snap("page 1")).empty())
      << ::testing::PrintToString(FrameFaults(snap("page 1")));
  EXPECT_TRUE(FrameFaults(snap("page commands")).empty())
      << ::testing::PrintToString(FrameFaults(snap("page commands")));

  EXPECT_EQ(FileSize(dir_.Path("SCRIPT99.S3")), 99 * kScriptPageLength);
  for (int p : {1, 50, 99}) {
    const auto page = ReadScriptPage(dir_.Path("SCRIPT99.S3"), p);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->fields, FreshScriptPage(p).fields) << "nothing typed: page " << p;
  }
}

TEST_F(ScriptsScreenTest, AnythingButYesToTheCreateQuestionMakesNoFile) {
  SetActive(4);
  for (const std::string answer : {"N", "<Esc>", "<Enter>"}) {
    RunItem(answer, EditScriptPages);
    EXPECT_FALSE(FileExists(dir_.Path("SCRIPT99.S4"))) << answer;
    EXPECT_EQ(final_screen().find("SCRIPTS:"), std::string::npos) << answer;
  }
  // A file cut to a few bytes counts as missing: made anew on "y".
  ASSERT_TRUE(WriteTextLines(dir_.Path("SCRIPT99.S4"), {"junk"}));
  RunItem("y<snap page 1><Esc>Q", EditScriptPages);
  EXPECT_EQ(FileSize(dir_.Path("SCRIPT99.S4")), 99 * kScriptPageLength);
}

TEST_F(ScriptsScreenTest, QuittingStoresThePageOnTheScreenAndTheViewerShowsItAsTyped) {
  SetActive(2);
  // Page 1: answer keys and targets, two lines typed; Q from the pop-up.
  const std::string keys =
      "Y<Enter>"
      "7<Enter>"
      "9<Enter><Enter>"
      "Y<Enter>"
      "N<Enter><Enter>" +
      std::string("Hello, is this Mr. Baker?") + "<Enter>" + "Y = yes p.7    N = no p.9" +
      "<snap typed><Esc><snap page commands>Q";
  RunItem(keys, EditScriptPages);
  const std::string typed = snap("typed");
  const auto page = ReadScriptPage(dir_.Path("SCRIPT99.S2"), 1);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->PageNumber(), 1);
  EXPECT_EQ(page->AnswerTarget(1), 7);
  EXPECT_EQ(page->AnswerTarget(2), 9);
  EXPECT_EQ(page->AnswerKey(1), 'Y');
  EXPECT_EQ(page->AnswerKey(2), 'N');
  EXPECT_EQ(page->Line(1), "Hello, is this Mr. Baker?");
  EXPECT_EQ(page->Line(2), "Y = yes p.7    N = no p.9");
  EXPECT_EQ(page->Line(3), "");

  // The salesperson's viewer: the same text, and the answer keys work.
  ViewScript("<snap page 1>Y<snap page 7>N<snap page 9><Esc>");
  EXPECT_EQ(PageText(snap("page 1")), PageText(typed));
  EXPECT_EQ(FirstLine(snap("page 1")), "Hello, is this Mr. Baker?");
  EXPECT_EQ(FirstLine(snap("page 7")), "Page 7 is empty.") << "Y leads to page 7";
}

TEST_F(ScriptsScreenTest, TurningAPageStoresItAndTheCommandsGoToAPage) {
  SetActive(6);
  // Page 1 typed, PgUp stores it; page 2 typed, S 42 stores page 2 and
  // shows 42; a page number outside 1 to 99 is ignored; E edits again on
  // the page shown; Esc on the pop-up opens it again; Q.
  const std::string keys = "Y" + ToLine(1) + "<F3>First" + "<PgUp><snap page 2>" + "<F3>Second" +
                           "<Esc>S42<Enter><snap page 42>" + "<Esc>S0<Enter><snap page 0 refused>" +
                           "<Esc><Esc><snap page commands again>E<snap editing again>" + ToLine(1) +
                           "<F3>Forty-two<Esc>Q";
  RunItem(keys, EditScriptPages);
  EXPECT_EQ(PageNumber(snap("page 2")), "2");
  EXPECT_EQ(FirstLine(snap("page 2")), "Page 2 is empty.") << "same field, next page";
  EXPECT_EQ(PageNumber(snap("page 42")), "42");
  EXPECT_EQ(PageNumber(snap("page 0 refused")), "42") << "0 is no page";
  EXPECT_NE(snap("page commands again").find("Page Commands"), std::string::npos)
      << "Esc opens the pop-up again";
  EXPECT_EQ(snap("editing again").find("Page Commands"), std::string::npos) << "E: editing again";
  EXPECT_EQ(PageNumber(snap("editing again")), "42");
  const std::string path = dir_.Path("SCRIPT99.S6");
  EXPECT_EQ(ReadScriptPage(path, 1)->Line(1), "First");
  EXPECT_EQ(ReadScriptPage(path, 2)->Line(1), "Second");
  EXPECT_EQ(ReadScriptPage(path, 42)->Line(1), "Forty-two");
  EXPECT_EQ(ReadScriptPage(path, 42)->PageNumber(), 42);
  EXPECT_EQ(ReadScriptPage(path, 3)->fields, FreshScriptPage(3).fields);
}

TEST_F(ScriptsScreenTest, ChoosingScriptFiveThenEditingOpensItsFile) {
  RunItem("<snap choice><Down><Down><Down><Down>x<snap on script 5><Esc>", ChooseActiveScript);
  EXPECT_EQ(Message(snap("choice")), "Move cursor to Script desired and Press [Esc]");
  EXPECT_EQ(Cells(snap("choice"), 12, 14, 28), " Choose the Active Script   ");
  EXPECT_EQ(TrimRight(Shown(snap("choice"), 14, 10, 36)), "Phone systems: first call");
  EXPECT_EQ(Cells(snap("choice"), 14, 8, 1), "1") << "the active number beside its name";
  EXPECT_EQ(Cells(snap("on script 5"), 18, 10, 36), std::string(36, '_'))
      << "the cursor's name, nothing typed";
  EXPECT_EQ(Message(snap("on script 5")), "Move cursor to Script desired and Press [Esc]");
  EXPECT_TRUE(FrameFaults(snap("choice")).empty())
      << ::testing::PrintToString(FrameFaults(snap("choice")));
  const auto lines = Lines("SCRIPT99.DAT");
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], "5");
  EXPECT_EQ(lines[1], "Phone systems: first call") << "the names stay";

  RunItem("<snap create question>Y<snap page 1><Esc>Q", EditScriptPages);
  EXPECT_EQ(Message(snap("create question")), "Script file Not found...Create it (Y/N)?");
  EXPECT_EQ(Cells(snap("page 1"), 3, 49, 23), "SCRIPTS:   SCRIPT99.S5 ");
  EXPECT_TRUE(FileExists(dir_.Path("SCRIPT99.S5")));

  // Enter on the ninth name takes the ninth.
  RunItem("<Down><Down><Down><Down><Down><Down><Down><Down><Enter>", ChooseActiveScript);
  EXPECT_EQ(Lines("SCRIPT99.DAT")[0], "9");
}

TEST_F(ScriptsScreenTest, NamingTheScriptsRewritesTheNamesFile) {
  const std::string long_name(40, 'L');
  RunItem("<snap names><Down>Renewals<Down>" + long_name + "<Down><Down>" +
              "Cold calls<Down><Down><Down><Down><Enter>",
          NameScripts);
  EXPECT_EQ(Cells(snap("names"), 12, 14, 29), "   Names for Your Scripts    ");
  EXPECT_TRUE(FrameFaults(snap("names")).empty())
      << ::testing::PrintToString(FrameFaults(snap("names")));
  const auto lines = Lines("SCRIPT99.DAT");
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], "1") << "the active script stays";
  EXPECT_EQ(lines[1], "Phone systems: first call");
  EXPECT_EQ(lines[2], "Renewals");
  EXPECT_EQ(lines[3], std::string(36, 'L')) << "a name stops at 36 characters";
  EXPECT_EQ(lines[4], "");
  EXPECT_EQ(lines[5], "Cold calls");
  EXPECT_EQ(lines[9], "");

  // The contact manager reads them.
  Run("", [](ContactContext& ctx) {
    LoadScriptList(ctx);
    EXPECT_EQ(ctx.script_names[1], "Renewals");
    EXPECT_EQ(ctx.script_names[4], "Cold calls");
  });
}

// Another station writes SCRIPT99.DAT while this one names the scripts
// or chooses the active one: each keeps the other's part.
TEST_F(ScriptsScreenTest, NamingAndChoosingAtTwoStationsKeepEachOthersPart) {
  const std::string path = dir_.Path("SCRIPT99.DAT");
  const ScriptList installed = ReadScriptList(path).value();
  // Here: script 2 named; there: script 7 made active.
  ScriptList there = installed;
  there.active = 7;
  RunMenu("<Down>Renewals<Esc>", [&](SystemMenuContext& ctx) {
    TypeMixedCase(ctx);
    ctx.console.AddPreWaitHook([&] { WriteScriptList(path, there); });
    ctx.menu = MenuState{.section = 4, .item = 4, .window = 5};
    ShowMenuScreen(ctx);
    NameScripts(ctx);
  });
  ScriptList now = ReadScriptList(path).value();
  EXPECT_EQ(now.active, 7);
  EXPECT_EQ(now.names[1], "Renewals");
  EXPECT_EQ(now.names[0], installed.names[0]);

  // Here: script 3 chosen; there: script 4 named.
  ASSERT_TRUE(WriteScriptList(path, installed));
  there = installed;
  there.names[3] = "Service calls";
  RunMenu("<Down><Down><Esc>", [&](SystemMenuContext& ctx) {
    ctx.console.AddPreWaitHook([&] { WriteScriptList(path, there); });
    ctx.menu = MenuState{.section = 4, .item = 3, .window = 5};
    ShowMenuScreen(ctx);
    ChooseActiveScript(ctx);
  });
  now = ReadScriptList(path).value();
  EXPECT_EQ(now.active, 3);
  EXPECT_EQ(now.names[3], "Service calls");
}

TEST_F(ScriptsScreenTest, ANamesFileWithoutAnActiveScriptSaysSoAndUsesScriptOne) {
  for (const std::string first : {"0", "12", "x", ""}) {
    ASSERT_TRUE(WriteTextLines(dir_.Path("SCRIPT99.DAT"), {first, "First", "Second"}));
    RunItem("<snap no active script> <Esc>", ChooseActiveScript);
    EXPECT_EQ(Message(snap("no active script")),
              "Active script in SCRIPT99.DAT is not 1-9--using 1. Press <anykey> to continue")
        << first;
    const auto lines = Lines("SCRIPT99.DAT");
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0], "1");
    EXPECT_EQ(lines[2], "Second") << "the names stay";
  }
}

TEST_F(ScriptsScreenTest, AMissingNamesFileIsMadeWithScriptOneActive) {
  ASSERT_TRUE(RemoveFile(dir_.Path("SCRIPT99.DAT")));
  RunItem("<Esc>", NameScripts);
  const auto lines = Lines("SCRIPT99.DAT");
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], "1");
  for (size_t i = 1; i < 10; ++i) EXPECT_EQ(lines[i], "");
}

TEST_F(ScriptsScreenTest, SavingTheBulletinBoardBlanksTheLinkFields) {
  // A board whose fields 1 to 7 hold something, as an older file may.
  ScriptPage old;
  for (int n = 1; n <= 7; ++n) old.fields[static_cast<size_t>(n)] = "9";
  old.Line(1) = "Old news";
  old.Line(15) = "Last line";
  ASSERT_TRUE(WriteScriptPage(dir_.Path("MESSAGE.DAT"), 1, old));
  std::string keys = "<snap old board>Sales meeting Friday 9am<Enter>Bring the Q4 figures!";
  for (int line = 2; line < kScriptLines; ++line) keys += "<Enter>";
  RunItem(keys + "<snap typed><Enter>", EditBulletinBoard);
  const std::string typed = snap("typed");
  EXPECT_EQ(Cells(snap("old board"), 3, 49, 19), "     Bulletin Board");
  EXPECT_EQ(FirstLine(snap("old board")), "Old news");
  EXPECT_NE(snap("old board").find("Bulletin Board ─"), std::string::npos)
      << "window 16 over the links";
  EXPECT_EQ(Cells(snap("old board"), 3, 21, 2).find('9'), std::string::npos) << snap("old board");
  EXPECT_TRUE(FrameFaults(snap("old board")).empty())
      << ::testing::PrintToString(FrameFaults(snap("old board")));

  const auto record = ReadFileRecord(dir_.Path("MESSAGE.DAT"), kScriptPageLength, 1);
  ASSERT_TRUE(record);
  ASSERT_EQ(record->size(), static_cast<size_t>(kScriptPageLength));
  EXPECT_EQ(record->substr(0, 12), std::string(12, ' ')) << "fields 1 to 7 a blank each";
  const ScriptPage saved = DecodeScriptPage(*record);
  EXPECT_EQ(saved.Line(1), "Sales meeting Friday 9am");
  EXPECT_EQ(saved.Line(2), "Bring the Q4 figures!");
  EXPECT_EQ(saved.Line(3), "");
  EXPECT_EQ(saved.Line(15), "Last line") << "a line not typed on stays";

  // The contact manager's board shows the lines exactly as typed.
  Run("<snap board>", [](ContactContext& ctx) { BulletinBoard(ctx, false); });
  EXPECT_EQ(PageText(snap("board")), PageText(typed));
  EXPECT_EQ(FirstLine(snap("board")), "Sales meeting Friday 9am");
}

TEST_F(ScriptsScreenTest, AMissingBulletinBoardStartsBlankAndIsMade) {
  ASSERT_TRUE(RemoveFile(dir_.Path("MESSAGE.DAT")));
  RunItem("<snap blank board>Welcome<Esc>", EditBulletinBoard);
  std::string blank;
  for (int i = 0; i < kScriptLines; ++i) blank += std::string(26, ' ') + "\n";
  EXPECT_EQ(PageText(snap("blank board")), blank);
  EXPECT_EQ(Message(snap("blank board")), "") << "nothing wrong with a board not written yet";
  EXPECT_EQ(ReadBulletin(dir_.Path("MESSAGE.DAT"))[0], "Welcome");
  EXPECT_EQ(FileSize(dir_.Path("MESSAGE.DAT")), kScriptPageLength);
}

TEST_F(ScriptsScreenTest, ABulletinBoardCutShortIsShownWithAMessageAndWrittenWhole) {
  const std::string part = std::string(12, ' ') + "Short board" + std::string(26 - 11, ' ') + "Sec";
  ASSERT_TRUE(
      WriteFileBytes(dir_.Path("MESSAGE.DAT"), std::vector<uint8_t>(part.begin(), part.end())));
  RunItem("<snap cut short> <snap board><Esc>", EditBulletinBoard);
  EXPECT_EQ(Message(snap("cut short")),
            "MESSAGE.DAT is cut short: its lines are shown. Press <anykey> to continue");
  EXPECT_EQ(FirstLine(snap("board")), "Short board");
  EXPECT_EQ(TrimRight(Shown(snap("board"), 6, 49, 26)), "Sec");
  EXPECT_EQ(FileSize(dir_.Path("MESSAGE.DAT")), kScriptPageLength);
  EXPECT_EQ(ReadBulletin(dir_.Path("MESSAGE.DAT"))[1], "Sec");
}

// Another station saves the bulletin board while this one edits it: the
// user says whose board stays.
TEST_F(ScriptsScreenTest, ABoardAnotherStationSavedMeanwhileIsKeptUnlessTheUserSaysSo) {
  const std::string path = dir_.Path("MESSAGE.DAT");
  std::array<std::string, kScriptLines> theirs{};
  theirs[0] = "Their news";
  for (const bool store_mine : {false, true}) {
    ASSERT_TRUE(WriteBulletin(path, {}));
    RunMenu(std::string("Mine<Esc><snap store question>") + (store_mine ? "Y" : "N"),
            [&](SystemMenuContext& ctx) {
              TypeMixedCase(ctx);
              bool saved = false;
              ctx.console.AddPreWaitHook([&] {
                if (!saved) saved = WriteBulletin(path, theirs);
              });
              EditBulletinBoard(ctx);
            });
    EXPECT_EQ(Message(snap("store question")),
              "The bulletin board was changed at another station--Store yours over it (Y/N)?");
    EXPECT_EQ(ReadBulletin(path)[0], store_mine ? "Mine" : "Their news") << store_mine;
  }
}

TEST_F(ScriptsScreenTest, TheInstalledSampleShowsInTheEditorAsInTheViewer) {
  // Pages 1, 2 and 9 of the sample script: page 1, PgUp to 2, S to 9.
  const char* kPages[] = {"page 1", "page 2", "page 9"};
  RunItem("<snap page 1><PgUp><snap page 2><Esc>S9<Enter><snap page 9><Esc>Q", EditScriptPages);
  std::map<std::string, std::string> edited;
  for (const char* page : kPages) edited[page] = snap(page);
  EXPECT_EQ(FirstLine(edited["page 1"]), "GOOD MORNING / AFTERNOON");
  EXPECT_EQ(PageNumber(edited["page 9"]), "9");
  ViewScript("<snap page 1>2<Enter><snap page 2>9<Enter><snap page 9><Esc>");
  for (const char* page : kPages) {
    EXPECT_EQ(PageText(edited[page]), PageText(snap(page))) << page;
  }
  // Looking changes nothing in the file.
  EXPECT_EQ(ReadFileBytes(dir_.Path("SCRIPT99.S1")),
            ReadFileBytes(std::string(ORV_BINARY_DIR) + "/data/SCRIPT99.S1"));
}

TEST_F(ScriptsScreenTest, AScriptFileCutShortShowsAMessageForTheMissingPages) {
  // Five whole pages and part of the sixth.
  std::vector<uint8_t> bytes = ReadFileBytes(dir_.Path("SCRIPT99.S1")).value();
  bytes.resize(5 * kScriptPageLength + 100);
  ASSERT_TRUE(WriteFileBytes(dir_.Path("SCRIPT99.S1"), bytes));
  RunItem("<Esc>S6<Enter><snap missing pages> <snap page 6>E" + ToLine(1) + "Six<Esc>Q",
          EditScriptPages);
  EXPECT_EQ(Message(snap("missing pages")),
            "SCRIPT99.S1 ends before page 6--it starts empty. Press <anykey> to continue");
  EXPECT_EQ(PageNumber(snap("page 6")), "6");
  EXPECT_EQ(FirstLine(snap("page 6")), "");
  const auto page = ReadScriptPage(dir_.Path("SCRIPT99.S1"), 6);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->Line(1), "Six");
  EXPECT_EQ(page->PageNumber(), 6);
  EXPECT_EQ(FileSize(dir_.Path("SCRIPT99.S1")), 6 * kScriptPageLength);
}

// Files that cannot be made or written: a clear message, and nothing of
// what the user sees is taken for stored.
TEST_F(ScriptsScreenTest, AFolderThatCannotBeWrittenGivesAClearMessage) {
  auto files_table = Lines("ORVAFILE.DAT");
  files_table.resize(22);
  files_table[13] = "NOWHERE/";  // entry 7: SCRIPT99.DAT and the scripts
  ASSERT_TRUE(WriteTextLines(dir_.Path("ORVAFILE.DAT"), files_table));
  RunItem("<snap cannot be made> ", NameScripts);
  EXPECT_EQ(Message(snap("cannot be made")),
            "Script names file (SCRIPT99.DAT) cannot be made--Press <anykey> to continue");
  EXPECT_TRUE(back_to_menu_);

  files_table[13] = "";
  files_table[15] = "NOWHERE/";  // entry 8: the bulletin board
  ASSERT_TRUE(WriteTextLines(dir_.Path("ORVAFILE.DAT"), files_table));
  RunItem(
      "News<Esc><snap cannot be written> <snap leave question>N<snap board again><Esc>"
      "<snap save tried again> Y",
      EditBulletinBoard);
  EXPECT_EQ(Message(snap("cannot be written")),
            "Bulletin board file (MESSAGE.DAT) cannot be written--Press <anykey> to continue");
  EXPECT_EQ(Message(snap("leave question")), "Leave without saving the bulletin board (Y/N)?");
  EXPECT_EQ(FirstLine(snap("board again")), "News") << "N: the board as typed, to edit again";
  EXPECT_EQ(Message(snap("save tried again")), Message(snap("cannot be written")))
      << "and the next save tries again";
  EXPECT_TRUE(returned_);
}

// Another station stores page 1 of the script while this one has it on
// the screen. Looking at it and turning on writes nothing; typing on it
// asks whose page stays.
TEST_F(ScriptsScreenTest, APageAnotherStationStoredMeanwhileIsNotOverwrittenUnasked) {
  const std::string path = dir_.Path("SCRIPT99.S1");
  ScriptPage theirs = ReadScriptPage(path, 1).value();
  theirs.Line(1) = "Their new greeting";
  const struct {
    std::string keys;
    std::string line1;  // on page 1 afterwards
    bool asked;
  } kCases[] = {
      {"<PgUp><Esc>Q", "Their new greeting", false},
      {ToLine(1) + "<F3>Mine<Esc>Q<snap store question>N", "Their new greeting", true},
      {ToLine(1) + "<F3>Mine<Esc>Q<snap store question>Y", "Mine", true},
  };
  for (const auto& c : kCases) {
    ASSERT_TRUE(WriteFileBytes(
        path, ReadFileBytes(std::string(ORV_BINARY_DIR) + "/data/SCRIPT99.S1").value()));
    RunMenu(c.keys, [&](SystemMenuContext& ctx) {
      TypeMixedCase(ctx);
      bool stored = false;
      ctx.console.AddPreWaitHook([&] {  // the other station, once page 1 is shown
        if (!stored) stored = WriteScriptPage(path, 1, theirs);
      });
      EditScriptPages(ctx);
    });
    EXPECT_EQ(ReadScriptPage(path, 1)->Line(1), c.line1) << c.keys;
    if (c.asked) {
      EXPECT_EQ(Message(snap("store question")),
                "Page 1 was changed at another station--Store yours over it (Y/N)?");
    }
    EXPECT_EQ(ReadScriptPage(path, 2)->fields,
              ReadScriptPage(std::string(ORV_BINARY_DIR) + "/data/SCRIPT99.S1", 2)->fields)
        << "page 2 was only looked at";
  }
}

// Two stations at once: the office manager rewrites page 11 in the
// system menu, again and again, while a salesperson has the same page up
// in the contact manager's viewer and keeps showing it afresh. Every view
// is one whole page: the sample's, all "A" or all "B".
TEST_F(ScriptsScreenTest, ASalespersonViewsAPageWhileTheSystemMenuRewritesIt) {
  constexpr int kRounds = 100;
  constexpr size_t kViews = 1000;
  std::string editing = "<Esc>S11<Enter>E" + ToLine(1);
  for (int round = 0; round < kRounds; ++round) {
    const std::string text(26, round % 2 ? 'B' : 'A');
    for (int line = 1; line <= kScriptLines; ++line) {
      editing += "<F3>" + text + (line < kScriptLines ? "<Down>" : "");
    }
    editing += "<PgUp><PgDn>";  // stores page 11, shows page 12, back to 11
    for (int line = 1; line < kScriptLines; ++line) editing += "<Up>";
  }
  editing += "<Esc>Q";
  std::string viewing = "11";
  for (size_t i = 0; i < kViews; ++i) viewing += "<F1><snap view " + std::to_string(i) + ">";
  viewing += "<Esc>";

  const pid_t station = ::fork();
  ASSERT_GE(station, 0);
  const std::string viewer_up = dir_.Path("viewer-up");
  if (station == 0) {
    // The editing starts once the viewer is up.
    for (int i = 0; i < 1000 && !FileExists(viewer_up); ++i) ::usleep(10000);
    RunItem(editing, EditScriptPages);
    ::_exit(returned_ ? 0 : 1);
  }
  const std::string sample = [&] {
    std::string text;
    const ScriptPage page =
        ReadScriptPage(std::string(ORV_BINARY_DIR) + "/data/SCRIPT99.S1", 11).value();
    for (int i = 1; i <= kScriptLines; ++i) text += FitWidth(page.Line(i), 26) + "\n";
    return text;
  }();
  auto uniform = [](char c) {
    std::string text;
    for (int i = 0; i < kScriptLines; ++i) text += std::string(26, c) + "\n";
    return text;
  };
  Run(viewing, [&](ContactContext& ctx) {
    ctx.file->LoadEditCopy();
    ShowClientPage(ctx, "Calling the Client");
    LoadScriptList(ctx);
    ResetScriptPage(ctx);
    ctx.console.AddPreWaitHook([&] {
      if (!FileExists(viewer_up)) CreateEmptyFile(viewer_up);
    });
    ScriptViewer(ctx);
  });
  int status = 0;
  ASSERT_EQ(::waitpid(station, &status, 0), station);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the editing station ended";
  for (size_t i = 0; i < kViews; ++i) {
    const std::string text = PageText(snap("view " + std::to_string(i)));
    EXPECT_TRUE(text == sample || text == uniform('A') || text == uniform('B'))
        << "view " << i << ":\n"
        << text;
  }
  EXPECT_EQ(ReadScriptPage(dir_.Path("SCRIPT99.S1"), 11)->Line(15),
            std::string(26, kRounds % 2 ? 'A' : 'B'))
      << "the last round stored";
}

// One station stores a page again and again while another reads it, as
// the contact manager's viewer does: every read is one whole page, never
// part of one and part of the other. Page 11 lies across a 4 KB boundary
// of the file.
TEST_F(ScriptsScreenTest, AStationReadingAPageWhileAnotherStoresItSeesWholePages) {
  const std::string path = dir_.Path("SCRIPT99.S1");
  constexpr int kPage = 11;
  constexpr int kStores = 20000;
  auto filled = [](char c) {
    ScriptPage p;
    p.fields[1] = std::string(2, c);
    for (int n = 2; n <= kScriptPageFields; ++n) {
      p.fields[static_cast<size_t>(n)] =
          std::string(static_cast<size_t>(ScriptPageField(n).width), c);
    }
    return p;
  };
  const ScriptPage a = filled('A');
  const ScriptPage b = filled('B');
  ASSERT_TRUE(WriteScriptPage(path, kPage, a));
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    bool ok = true;
    for (int i = 0; i < kStores && ok; ++i) ok = WriteScriptPage(path, kPage, i % 2 ? a : b);
    ::_exit(ok ? 0 : 1);
  }
  int torn = 0, reads = 0;
  for (;;) {
    int status = 0;
    const bool done = ::waitpid(writer, &status, WNOHANG) == writer;
    const auto page = ReadScriptPage(path, kPage);
    ASSERT_TRUE(page);
    ++reads;
    if (page->fields != a.fields && page->fields != b.fields) ++torn;
    if (done) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      break;
    }
  }
  EXPECT_EQ(torn, 0) << "of " << reads << " reads";
}

}  // namespace
}  // namespace orv
