// Screen tests of the system menu's start-up, first run, main menu, the
// starting of the other programs and the error handler.

#include <gtest/gtest.h>

#include <filesystem>

#include "formats/errors.h"
#include "platform/files.h"
#include "print/printer.h"
#include "tests/sysmenu_fixture.h"
#include "ui/lineinput.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

bool Has(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

// The columns of the item bars of the seven sections, and their items.
constexpr int kColumns[] = {2, 7, 22, 34, 47, 60, 60};
constexpr int kItems[] = {2, 4, 2, 4, 2, 2, 1};
// The first description line of each section's pull-down (row 13).
constexpr std::string_view kDescriptions[] = {
    "Set up the system", "Reports, forms and", "Daily work and the", "Call scripts and",
    "Form letters and",  "Mailing labels and", "Leave the Orvantis"};

class SystemMenuTest : public SystemMenuScreenTest {
 protected:
  // The section and item the menu's bar stands on in the last screen: the
  // pull-down shown and the item row in 70h. {0, 0} when the screen is not
  // the menu with one bar.
  std::pair<int, int> MenuPlace(const std::string& snap) {
    if (!Has(Row(snap, 11), "Setup  Reports")) return {0, 0};
    int found_section = 0, found_item = 0, bars = 0;
    for (int s = 1; s <= 7; ++s) {
      if (!Has(Row(snap, 13), kDescriptions[s - 1])) continue;
      for (int item = 1; item <= kItems[s - 1]; ++item) {
        bool lit = true;
        for (int c = kColumns[s - 1]; c < kColumns[s - 1] + 20; ++c) {
          lit = lit && AttrAt(15 + item, c) == 0x70;
        }
        if (lit) {
          found_section = s;
          found_item = item;
          ++bars;
        }
      }
    }
    return bars == 1 ? std::make_pair(found_section, found_item) : std::make_pair(0, bars);
  }
};

TEST_F(SystemMenuTest, StartsOnTheDataDirectoryAndEnds) {
  // From section 3, Left three times reaches section 7 (wrapping), E ends.
  RunMenu("<Left><Left><Left>e");
  EXPECT_EQ(status_, 0);
  EXPECT_EQ(Row(final_screen(), 1).rfind("The Orvantis(tm) System has been terminated", 0), 0u);
  for (int r = 2; r <= 25; ++r) EXPECT_EQ(Row(final_screen(), r), std::string(80, ' ')) << r;
  EXPECT_TRUE(started_.empty());
}

// A device file others may change names commands: the start says once
// that they are not run and how to put it right, then the menu comes as
// usual. The same file kept private starts without a word.
TEST_F(SystemMenuTest, CommandsOfADeviceFileOthersMayChangeAreRefusedAtTheStart) {
  const std::string file = dir_.Path("ORVADEV.DAT");
  ASSERT_TRUE(WriteTextLines(file, {"LPT1=command:lp -o raw"}));
  ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
  devices_ = DeviceSettings::LoadFile(file);
  RunMenu("<snap refused> <snap menu><Left><Left><Left>e");
  std::string shown;
  for (int r = 22; r <= 25; ++r) shown += TrimRight(Row(snap("refused"), r)) + " ";
  EXPECT_NE(shown.find("Commands of " + file + " not run: others may change it (chmod go-w " +
                       file + ") Press <anykey> to continue"),
            std::string::npos)
      << snap("refused");
  EXPECT_EQ(snap("menu").find("chmod"), std::string::npos) << snap("menu");
  EXPECT_EQ(status_, 0);

  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  devices_ = DeviceSettings::LoadFile(file);
  RunMenu("<snap menu><Left><Left><Left>e");
  EXPECT_EQ(snap("menu").find("Commands of"), std::string::npos) << snap("menu");
}

TEST_F(SystemMenuTest, KeysMoveAroundTheMenu) {
  const struct {
    std::string_view keys;
    int section, item;
  } cases[] = {
      {"", 3, 1},                                     // the start: the contact manager's item
      {"<Right><Right><Right><Right><Right>", 1, 1},  // Right on section 7 wraps to 1
      {"<Left><Left><Left>", 7, 1},                   // Left on section 1 wraps to 7
      {",,", 1, 1},                                   // "," is Left, "." is Right
      {".", 4, 1},
      {"<Up>", 3, 2},  // Up on item 1 goes to the last item
      {"<Right><Up>", 4, 4},
      {"<Right><Down><Down><Down><Down>", 4, 1},  // Down on the last wraps to the first
      {"<Right><Down><Down><Left>", 3, 1},        // a new section opens on item 1
      {"<Esc>", 3, 1},                            // Esc does nothing
      {"<Down><Esc>x7<F1><Home><PgDn>", 3, 2},    // nor do other keys
  };
  for (const auto& c : cases) {
    RunMenu(std::string(c.keys));
    EXPECT_EQ(MenuPlace(final_screen()), std::make_pair(c.section, c.item)) << c.keys;
    EXPECT_TRUE(started_.empty()) << c.keys;
    EXPECT_EQ(Row(final_screen(), 25), std::string(80, ' ')) << c.keys;
    const int name_column = std::array{2, 9, 22, 34, 47, 60, 72}[c.section - 1];
    EXPECT_EQ(AttrAt(11, name_column), 0x0E) << c.keys << ": the open section's name";
  }
}

TEST_F(SystemMenuTest, ALetterChoosesItsItemAndTheMenuReopensThere) {
  // "c" in section 2 is the client list report (its key question; Esc
  // leaves it); after it the menu reopens on section 2, item 2.
  RunMenu("<Left>c<snap key question><Esc>");
  EXPECT_TRUE(Has(Row(snap("key question"), 22), "CLIENT LIST REPORT BY KEY:"))
      << snap("key question");
  EXPECT_TRUE(Has(Row(snap("key question"), 25), "Press Letter or Number of Key Field desired: "));
  EXPECT_EQ(MenuPlace(final_screen()), std::make_pair(2, 2));
  // Enter on a moved bar: section 2, item 4 (blank forms), then back there.
  RunMenu("<Left><Up><Enter><snap how many><Esc>");
  EXPECT_TRUE(Has(Row(snap("how many"), 25), "How many blank forms do you need? "));
  EXPECT_EQ(MenuPlace(final_screen()), std::make_pair(2, 4));
  // A letter of another section does nothing here: "b" in section 3.
  RunMenu("b");
  EXPECT_EQ(MenuPlace(final_screen()), std::make_pair(3, 1));
}

TEST_F(SystemMenuTest, TheReservedItemShowsItsMessageAndReturns) {
  RunMenu("<Right><Right><Right>l<snap reserved>x");
  EXPECT_EQ(Row(snap("reserved"), 25)
                .rfind("This area is for Future expansion or options...press <Enter> ", 0),
            0u);
  EXPECT_EQ(MenuPlace(final_screen()), std::make_pair(6, 2));
}

TEST_F(SystemMenuTest, AMissingProgramIsShownEscReturnsAnotherKeyRetries) {
  // P: the contact manager cannot be started; "x" tries again, Esc returns.
  RunMenu("<Enter><snap missing>x<snap missing again><Esc>");
  ASSERT_EQ(started_, (std::vector<std::string>{"ORVANTIS", "ORVANTIS"}));
  for (const std::string& shown : start_screens_) {
    EXPECT_EQ(Row(shown, 22).rfind("Now loading the requested program", 0), 0u);
    EXPECT_EQ(Row(shown, 23), std::string(80, ' '));
  }
  for (const char* name : {"missing", "missing again"}) {
    EXPECT_EQ(Row(snap(name), 22).rfind("ORVANTIS.EXE is Missing...press [Esc]", 0), 0u) << name;
    EXPECT_TRUE(Has(Row(snap(name), 23), "cannot find the program")) << name;
  }
  EXPECT_EQ(MenuPlace(final_screen()), std::make_pair(3, 1));
  EXPECT_EQ(Row(final_screen(), 22), std::string(80, ' '));

  // L in section 5: the letter program, the same way.
  RunMenu("<Right><Right>l<snap missing><Esc>");
  EXPECT_EQ(started_, (std::vector<std::string>{"QUILLO"}));
  RunMenu("<Right><Right>l");
  EXPECT_EQ(Row(final_screen(), 22).rfind("QUILLO.EXE is Missing...press [Esc]", 0), 0u);
}

// The first start in a folder without a files table.
class FirstRunTest : public SystemMenuTest {
 protected:
  void SetUp() override {
    SystemMenuTest::SetUp();
    // An empty folder inside the data directory, which holds the
    // installation (window files, control files and all).
    run_dir_ = dir_.Path("NEW");
    fs::create_directory(run_dir_);
  }
  std::string InNew(const std::string& name) const { return run_dir_ + "/" + name; }
};

TEST_F(FirstRunTest, EmptyFolderLeadsThroughThePathwayToTheFilesTableAndTheMenu) {
  RunMenu(
      "<snap no files table>e<snap pathway question>../<snap pathway typed><Enter>"
      "<snap files copied><Enter><snap files table><Esc>y");
  EXPECT_EQ(Row(snap("no files table"), 25)
                .rfind("Location of Files List not found...Press [Esc] to abort or [E] to edit", 0),
            0u);
  EXPECT_TRUE(Has(Row(snap("pathway question"), 2),
                  "Since there is no Where are the Files Table, You must "
                  "create one at this time."));
  EXPECT_TRUE(Has(Row(snap("pathway question"), 4),
                  "Please enter the pathway to the System Menu Windows File "
                  "called (ORVAMENU.WIN)."));
  EXPECT_EQ(Row(snap("pathway question"), 25).rfind("Pathway: ", 0), 0u);
  EXPECT_EQ(Row(snap("pathway typed"), 25).rfind("Pathway: ../", 0),
            0u);  // lower case kept as typed
  // The starting files are copied and listed.
  EXPECT_TRUE(
      Has(Row(snap("files copied"), 1), "Starting files copied from ../ into this folder:"));
  EXPECT_TRUE(Has(snap("files copied"), "ORVACNTR.DAT"));
  EXPECT_FALSE(Has(snap("files copied"), "ORVAMENU.WIN"));
  for (const char* name : {"ORVACNTR.DAT", "ORVACOMP.DAT", "ORVASET.DAT", "FIELDS.LST",
                           "ORVANTIS.WIN", "HELPLINE.DAT", "HELPLINE.DOC", "ORVANTIS.R5",
                           "SCRIPT99.DAT", "MESSAGE.DAT", "FORMLIST.DAT", "ACCOUNT#.DAT"}) {
    EXPECT_TRUE(FileExists(InNew(name))) << name;
  }
  EXPECT_FALSE(FileExists(InNew("ORVAMENU.WIN")));
  // The copy of the data directory's counter (" 1000 ") is kept as it was.
  EXPECT_EQ(ReadTextLines(InNew("ACCOUNT#.DAT")), (std::vector<std::string>{" 1000 "}));
  // The files-table screen opens first and is saved, then the menu.
  EXPECT_TRUE(Has(snap("files table"), "Files Table: where the data files are kept"))
      << snap("files table");
  EXPECT_TRUE(Has(Row(snap("files table"), 9), "Field names, forms, menus  :    ../ "))
      << snap("files table");
  EXPECT_EQ(MenuPlace(final_screen()), std::make_pair(3, 1));
  const auto table = ReadTextLines(InNew("ORVAFILE.DAT"));
  ASSERT_TRUE(table);
  ASSERT_EQ(table->size(), 23u);
  for (int line = 0; line < 22; ++line) {
    EXPECT_EQ((*table)[static_cast<size_t>(line)], line == 7 ? "../" : "") << line;
  }
  EXPECT_EQ(table->back(), "END");

  // The second start goes straight to the menu.
  RunMenu("");
  EXPECT_EQ(MenuPlace(final_screen()), std::make_pair(3, 1));
}

// An installed program offers its own installation: Enter alone takes it,
// so a new office types nothing.
TEST_F(FirstRunTest, EnterAloneTakesTheInstalledFolder) {
  const std::string installed = dir_.path() + "/";
  ::setenv("ORVA_INSTALL", installed.c_str(), 1);
  RunMenu("e<snap pathway question><Enter><Enter><Esc>y");
  ::unsetenv("ORVA_INSTALL");
  EXPECT_TRUE(
      Has(Row(snap("pathway question"), 9), "Enter alone takes the installed folder " + installed))
      << snap("pathway question");
  EXPECT_EQ(MenuPlace(final_screen()), std::make_pair(3, 1)) << final_screen();
  const auto table = ReadTextLines(InNew("ORVAFILE.DAT"));
  ASSERT_TRUE(table);
  EXPECT_EQ((*table)[7], installed);
  EXPECT_TRUE(FileExists(InNew("ORVACNTR.DAT")));
}

TEST_F(FirstRunTest, ThePathwayIsADirectoryPrefixWrittenAsTheUserMeantIt) {
  const struct {
    std::string_view typed;
    std::string_view stored;
    std::string_view drive = "";
  } cases[] = {
      {"..", "..\\"},
      {"../", "../"},
      {"..\\", "..\\"},
      {"../NEW/..", "../NEW/../"},  // written with "/": "/" added
      {"../NEW/../", "../NEW/../"},
      {"  ../install/  ", "../install/"},  // lower case as typed, blanks around it dropped
      {"../install\\", "../install\\"},
      {"x:../", "../", "X:"},
      {"../ORVAMENU.WIN", "../"},  // the window file itself: its folder  // a drive letter without
                                   // a folder of its own: this folder
  };
  // "install": the data directory under a lower-case name.
  fs::create_directory_symlink(dir_.path(), dir_.Path("install"));
  for (const auto& c : cases) {
    fs::remove_all(run_dir_);
    fs::create_directory(run_dir_);
    // The pathway, the list of files copied, the files-table screen saved
    // as it opened.
    RunMenu("e" + std::string(c.typed) + "<Enter><Enter><Esc>Y");
    EXPECT_EQ(MenuPlace(final_screen()), std::make_pair(3, 1)) << c.typed << "\n" << final_screen();
    const auto table = ReadTextLines(InNew("ORVAFILE.DAT"));
    ASSERT_TRUE(table) << c.typed;
    EXPECT_EQ((*table)[7], c.stored) << c.typed;
    EXPECT_EQ((*table)[6], c.drive) << c.typed;
  }
}

TEST_F(FirstRunTest, AnInstallationWithoutAnAccountCounterGetsOneFromTheControlFile) {
  ASSERT_TRUE(RemoveFile(dir_.Path("ACCOUNT#.DAT")));
  auto control = ReadTextLines(dir_.Path("ORVACNTR.DAT"));
  ASSERT_TRUE(control);
  control->resize(72);
  (*control)[31] = "5000";
  ASSERT_TRUE(WriteTextLines(dir_.Path("ORVACNTR.DAT"), *control));
  RunMenu("e..<Enter><Enter><Esc>y");
  EXPECT_EQ(MenuPlace(final_screen()), std::make_pair(3, 1));
  EXPECT_EQ(ReadTextLines(InNew("ACCOUNT#.DAT")), (std::vector<std::string>{" 5000 "}));
}

TEST_F(FirstRunTest, ABadPathwayEndsWithWhatWasLookedForAndWritesNothing) {
  fs::create_directory(dir_.Path("EMPTY"));
  fs::create_directory(dir_.Path("DAMAGED"));
  const auto whole = ReadFileBytes(dir_.Path("ORVAMENU.WIN"));
  ASSERT_TRUE(whole);
  ASSERT_TRUE(WriteFileBytes(dir_.Path("DAMAGED/ORVAMENU.WIN"),
                             std::span<const uint8_t>(whole->data(), 3000)));
  const struct {
    std::string_view typed;
    std::string_view looked_for;
    std::string_view reason;  // on row 3
  } cases[] = {
      {"../NOWHERE/", "../NOWHERE/ORVAMENU.WIN", "There is no folder ../NOWHERE/"},
      {"../EMPTY", "../EMPTY/ORVAMENU.WIN", ""},
      {"../DAMAGED/", "../DAMAGED/ORVAMENU.WIN", "ORVAMENU.WIN"},
  };
  for (const auto& c : cases) {
    RunMenu("e" + std::string(c.typed) + "<Enter>");
    EXPECT_EQ(status_, 1) << c.typed;
    EXPECT_EQ(Row(final_screen(), 1).rfind("Bad path entered for Windows File", 0), 0u) << c.typed;
    EXPECT_EQ(
        Row(final_screen(), 2).rfind("Here's what we looked for: " + std::string(c.looked_for), 0),
        0u)
        << final_screen();
    EXPECT_TRUE(Has(Row(final_screen(), 3), c.reason)) << final_screen();
    EXPECT_FALSE(FileExists(InNew("ORVAFILE.DAT"))) << c.typed;
    EXPECT_FALSE(FileExists(InNew("ORVACNTR.DAT"))) << c.typed;
  }
}

TEST_F(FirstRunTest, EscOrAnotherKeyEndsAndNothingIsOverwritten) {
  for (std::string_view keys : {"<Esc>", "x", "e<Esc>"}) {
    RunMenu(std::string(keys));
    EXPECT_EQ(status_, 1) << keys;
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(Row(final_screen(), r), std::string(80, ' ')) << keys;
    EXPECT_FALSE(FileExists(InNew("ORVAFILE.DAT"))) << keys;
  }
  // A folder that has some files of its own keeps them.
  ASSERT_TRUE(WriteTextLines(InNew("ORVACOMP.DAT"), {"OUR OWN COMPANY"}));
  RunMenu("e../<Enter><snap files copied><Enter><Esc>y");
  EXPECT_EQ(ReadTextLines(InNew("ORVACOMP.DAT")), (std::vector<std::string>{"OUR OWN COMPANY"}));
}

TEST_F(SystemMenuTest, StartsWithCapsLockOnExceptWhileAPathIsTyped) {
  bool caps_at_start = false, caps_after = false;
  std::string typed;
  RunMenu("a/b.c<Enter>", [&](SystemMenuContext& ctx) {
    caps_at_start = ctx.console.flags().caps_lock;
    typed = AskLine(ctx.station, "Path: ", 20, 12).value_or("");
    caps_after = ctx.console.flags().caps_lock;
  });
  EXPECT_TRUE(caps_at_start);
  EXPECT_EQ(typed, "a/b.c");
  EXPECT_TRUE(caps_after);
  // Answers of other classes come in capitals.
  RunMenu("ab<Enter>", [&](SystemMenuContext& ctx) {
    typed = AskLine(ctx.station, "Name: ", 20, 1).value_or("");
  });
  EXPECT_EQ(typed, "AB");
}

TEST_F(SystemMenuTest, MissingSetupFilesGiveTheirMessages) {
  // The company file: the message, then the menu.
  ASSERT_TRUE(RemoveFile(dir_.Path("ORVACOMP.DAT")));
  RunMenu("<snap no company file>x");
  EXPECT_EQ(Row(snap("no company file"), 25)
                .rfind("Company Name File not found...Press any key to continue", 0),
            0u);
  EXPECT_EQ(MenuPlace(final_screen()), std::make_pair(3, 1));
  // The control file: the message, then the end.
  ASSERT_TRUE(RemoveFile(dir_.Path("ORVACNTR.DAT")));
  RunMenu("<snap no control file>x");
  EXPECT_EQ(Row(snap("no control file"), 25)
                .rfind("System Control File not found...Press [any key] to abort", 0),
            0u);
  EXPECT_EQ(status_, 1);
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(Row(final_screen(), r), std::string(80, ' ')) << r;
}

TEST_F(SystemMenuTest, DamagedSetupFilesAreNamedAndTheMenuStillStarts) {
  // A files table of three entries, a control file of 40 lines of which
  // two are far too long.
  ASSERT_TRUE(WriteTextLines(dir_.Path("ORVAFILE.DAT"), {"", "", "", "", "", ""}));
  auto control = ReadTextLines(dir_.Path("ORVACNTR.DAT"));
  ASSERT_TRUE(control);
  control->resize(40);
  (*control)[21] = std::string(500, 'K');
  (*control)[30] = std::string(70, 'Z');
  ASSERT_TRUE(WriteTextLines(dir_.Path("ORVACNTR.DAT"), *control));
  RunMenu("<snap files table short>x<snap control file short>x<snap lines cut>x");
  EXPECT_TRUE(Has(Row(snap("files table short"), 25), "ORVAFILE.DAT has 3 of its 11 entries"))
      << snap("files table short");
  EXPECT_TRUE(Has(Row(snap("control file short"), 25), "ORVACNTR.DAT has 40 of its 72 lines"))
      << snap("control file short");
  EXPECT_TRUE(Has(Row(snap("lines cut"), 25),
                  "ORVACNTR.DAT: 2 line(s) over 63 characters cut (first: "
                  "line 22)"))
      << snap("lines cut");
  EXPECT_EQ(MenuPlace(final_screen()), std::make_pair(3, 1));
}

TEST_F(SystemMenuTest, ADamagedWindowFileEndsWithItsName) {
  const auto whole = ReadFileBytes(dir_.Path("ORVAMENU.WIN"));
  ASSERT_TRUE(whole);
  for (size_t keep : {size_t{0}, size_t{7}, size_t{5000}}) {
    ASSERT_TRUE(
        WriteFileBytes(dir_.Path("ORVAMENU.WIN"), std::span<const uint8_t>(whole->data(), keep)));
    RunMenu("");
    EXPECT_EQ(status_, 1) << keep;
    EXPECT_TRUE(Has(Row(final_screen(), 1), "ORVAMENU.WIN")) << final_screen();
    EXPECT_EQ(Row(final_screen(), 2).rfind("Here's what we looked for: ORVAMENU.WIN", 0), 0u)
        << final_screen();
  }
  ASSERT_TRUE(RemoveFile(dir_.Path("ORVAMENU.WIN")));
  RunMenu("");
  EXPECT_EQ(status_, 1);
  EXPECT_EQ(Row(final_screen(), 2).rfind("Here's what we looked for: ORVAMENU.WIN", 0), 0u);
}

TEST_F(SystemMenuTest, TheErrorHandlerAnswersEachKindOfFailure) {
  const struct {
    std::string_view keys;
    std::function<void()> fail;
    bool starting;
    std::string_view message;
    bool ends;
  } cases[] = {
      {"n", [] { throw RunError(310, 5); }, false, "General Error ( 310  5  42  3 )  Abort (Y/N)?",
       false},
      {"y", [] { throw RunError(310, 5); }, false, "General Error ( 310  5  42  3 )  Abort (Y/N)?",
       true},
      {"n", [] { throw RunError(100, 53); }, true, "General Error ( 100  53  42  3 )  Abort (Y/N)?",
       true},  // start-up: always the end
      {"n", [] { throw std::runtime_error("disk full"); }, false,
       "General Error ( 200  51  42  3 )  Abort (Y/N)?", false},
      {"x", [] { throw PrinterFailure(410, 25); }, false,
       "Problem with the printer [ 25  410 ]--Press Enter", false},
      {"x", [] { throw RunError(410, 27); }, false,
       "Problem with the printer [ 27  410 ]--Press Enter", false},
  };
  for (const auto& c : cases) {
    bool ended = false;
    std::string asked, shown_detail;
    RunMenu(std::string(c.keys), [&](SystemMenuContext& ctx) {
      ctx.call_site = 42;
      ctx.console.AddPreWaitHook([&] {
        asked = Row(SnapshotText(ctx.video.image()), 25);
        shown_detail = Row(SnapshotText(ctx.video.image()), 24);
      });
      try {
        RunUnderErrorHandler(ctx, 200, c.starting, c.fail);
      } catch (const ProgramEnd& end) {
        ended = true;
        EXPECT_EQ(end.exit_status, 1);
        EXPECT_EQ(SnapshotText(ctx.video.image()).substr(0, 80), std::string(80, ' '));
      }
    });
    EXPECT_EQ(asked.rfind(c.message, 0), 0u) << c.message << "\n" << asked;
    if (c.message.starts_with("General Error")) {
      EXPECT_FALSE(Trim(shown_detail).empty()) << c.message << ": what failed, in words";
    }
    EXPECT_EQ(ended, c.ends) << c.message;
  }
}

}  // namespace
}  // namespace orv
