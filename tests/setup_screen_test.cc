// Screen tests of the system menu's section 1: the system configuration
// and the files table.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "formats/errors.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "sysmenu/setup.h"
#include "tests/sysmenu_fixture.h"

namespace orv {
namespace {

bool Shows(const std::string& snap, const std::string& text) {
  return snap.find(text) != std::string::npos;
}

// From field 1 of the configuration: the section list, section D, and
// down to value 32 (the account counter).
constexpr char kToAccountValue[] = "<Esc>D<Down>";

class SetupScreenTest : public SystemMenuScreenTest {
 protected:
  std::vector<std::string> RunConfiguration(const std::string& keys) {
    return RunMenu(keys, [](SystemMenuContext& c) { SystemConfiguration(c); });
  }
  // The files table, entered with Caps Lock on as the system menu runs.
  std::vector<std::string> RunFilesTable(const std::string& keys,
                                         KeyboardFlags* flags_after = nullptr) {
    return RunMenu(keys, [flags_after](SystemMenuContext& c) {
      c.console.SetFlags(KeyboardFlags{.caps_lock = true});
      FilesTableScreen(c);
      if (flags_after != nullptr) *flags_after = c.console.flags();
    });
  }
  // Sets lines of the installed control file.
  void SetControlLines(const std::vector<std::pair<int, std::string>>& lines) {
    auto control = Lines("ORVACNTR.DAT");
    control.resize(72);
    for (const auto& [n, text] : lines) control[static_cast<size_t>(n - 1)] = text;
    ASSERT_TRUE(WriteTextLines(dir_.Path("ORVACNTR.DAT"), control));
  }
  std::string Account() {
    const auto bytes = ReadFileBytes(dir_.Path("ACCOUNT#.DAT"));
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("(missing)");
  }
};

// The main path: a new user name typed, the initials emptied and proposed
// again when the name field is entered, saved; the three files are written
// as the configuration's values say and the menu's copy is read again.
TEST_F(SetupScreenTest, EditAndSaveWritesTheControlCompanyAndAccountFiles) {
  // A user name and a company telephone line written by hand wider than
  // their fields (13 and 12 places).
  SetControlLines({{2, "Demo Salesperson"}});
  auto company_lines = Lines("ORVACOMP.DAT");
  ASSERT_EQ(company_lines.size(), 5u);
  company_lines[4] = "(217) 555-0100";
  ASSERT_TRUE(WriteTextLines(dir_.Path("ORVACOMP.DAT"), company_lines));
  std::string reloaded_user, key_name;
  RunMenu(
      "<snap page 1><CapsLock>"                   // Caps Lock off: mixed case below
      "<Enter><F3>JANE ROE<Enter>"                // value 2: a new name
      "<F3><Up><snap initials proposed>"          // value 3 emptied; back in 2 proposes JR
      "<Esc><snap section list>"                  // the section list
      "N<F3>New Company Ltd<snap company typed>"  // section N: value 13
      "<Esc><Esc>"                                // the list, Esc: editing ends
      "Y<snap update question>"                   // saved; the update question
      "N",
      [&](SystemMenuContext& c) {
        SystemConfiguration(c);
        reloaded_user = c.control.Line(2);
        key_name = c.user_key_names[0];
      });
  EXPECT_TRUE(Shows(snap("page 1"), "System Configuration")) << snap("page 1");
  EXPECT_EQ(Cells(snap("page 1"), 3, 67, 8), "MASTER__") << "value 1 being edited";
  EXPECT_EQ(Cells(snap("page 1"), 4, 67, 13), "Demo Salesper") << "cut to the field's width";
  EXPECT_EQ(Cells(snap("initials proposed"), 5, 67, 3), "JR_") << snap("initials proposed");
  EXPECT_TRUE(Shows(snap("section list"), "F Files, user")) << snap("section list");
  EXPECT_TRUE(Shows(snap("company typed"), "Page 2 of 6")) << snap("company typed");
  EXPECT_EQ(Cells(snap("company typed"), 3, 42, 15), "New Company Ltd");
  EXPECT_TRUE(Shows(snap("update question"), "Configuring system...Standby"))
      << snap("update question");
  EXPECT_TRUE(Shows(Row(snap("update question"), 25), "Update the Screen/Window File (Y/N)? "))
      << snap("update question");

  const auto control = Lines("ORVACNTR.DAT");
  ASSERT_EQ(control.size(), 72u);
  EXPECT_EQ(control[1], "JANE ROE");
  EXPECT_EQ(control[2], "JR");
  for (int n = 13; n <= 17; ++n) EXPECT_EQ(control[static_cast<size_t>(n - 1)], "") << n;
  EXPECT_EQ(control[17], "Region");
  EXPECT_EQ(control[31], "1000") << "value 32 shows the counter";
  const auto company = Lines("ORVACOMP.DAT");
  ASSERT_EQ(company.size(), 5u);
  EXPECT_EQ(company[0], "New Company Ltd");
  EXPECT_EQ(company[1], "1200 Commerce Boulevard");
  EXPECT_EQ(Account(), " 1000 \r\n") << "equal to the counter: kept";
  EXPECT_EQ(company[4], "(217) 555-0100")
      << "a line longer than its field, not edited, stays whole";
  EXPECT_EQ(reloaded_user, "JANE ROE") << "the setup files are read again";
  EXPECT_EQ(key_name, "1=Rep");
}

// The proposal from the name stored when field 2 is entered with value 3
// empty.
TEST_F(SetupScreenTest, InitialsAreProposedFromTheStoredName) {
  const struct {
    const char* name;
    const char* initials;
  } kCases[] = {
      {"JOHN Q. PUBLIC", "JQP"},
      {"JOHN PUBLIC", "JP"},
      {"JOHN Q.PUBLIC", "JQP"},
      {"J.Q.PUBLIC", "J"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    SetControlLines({{2, c.name}, {3, ""}});
    RunConfiguration("<Enter><snap initials><Esc><Esc>N");
    EXPECT_EQ(Cells(snap("initials"), 5, 67, 3), (std::string(c.initials) + "   ").substr(0, 3))
        << snap("initials");
    EXPECT_EQ(ProposeInitials(c.name), c.initials);
  }
  EXPECT_EQ(ProposeInitials(""), "");
  EXPECT_EQ(ProposeInitials("JOHN "), "J") << "trailing blanks do not count";
  EXPECT_EQ(ProposeInitials("JOHN  PUBLIC"), "JP") << "a blank is no initial";
}

// Without initials there is no way out: the message, then page 1 again;
// initials that differ from the proposal are only pointed out.
TEST_F(SetupScreenTest, NoInitialsLeadBackToPageOne) {
  SetControlLines({{2, ""}, {3, ""}});
  RunConfiguration(
      "<Esc>S<snap page 3>"                     // section S, page 3
      "<Esc><Esc><snap no initials>"            // leave: no initials
      "x<snap page 1 again>"                    // page 1 again, editing from value 1
      "<Down><Down>AB"                          // value 3: AB (the name is empty: no proposal)
      "<Esc><Esc><snap initials do not match>"  // the initials do not match the name
      "x<snap save question>N");
  EXPECT_TRUE(Shows(snap("page 3"), "Page 3 of 6")) << snap("page 3");
  EXPECT_TRUE(Shows(Row(snap("no initials"), 25),
                    "You must have initials for the user in Section 1..Press any key"))
      << snap("no initials");
  EXPECT_TRUE(Shows(snap("page 1 again"), "Page 1 of 6")) << snap("page 1 again");
  EXPECT_TRUE(
      Shows(Row(snap("initials do not match"), 25), "Check the user Initials...Press any key"))
      << snap("initials do not match");
  EXPECT_TRUE(Shows(Row(snap("save question"), 25),
                    "Do you want to save the changes made to configuration (Y/N)? "))
      << snap("save question");
  EXPECT_EQ(Lines("ORVACNTR.DAT")[2], "") << "N: nothing written";
}

// Esc on page 3 opens the section list; F goes back to page 1, value 1.
TEST_F(SetupScreenTest, SectionListFromPageThreeBackToTheFirstField) {
  RunConfiguration(
      "<Esc>D<snap page 3>"            // page 3
      "<Esc><snap section list>"       // the section list over it
      "F<F3>ZED<snap value 1>"         // value 1 retyped
      "<Esc><Up><Enter><snap page 6>"  // Up from the first item wraps to W
      "<Esc><Esc>N");
  EXPECT_TRUE(Shows(snap("page 3"), "Page 3 of 6")) << snap("page 3");
  EXPECT_TRUE(Shows(snap("section list"), "Page 3 of 6")) << snap("section list");
  EXPECT_TRUE(Shows(snap("section list"), "W Window help")) << snap("section list");
  EXPECT_TRUE(Shows(snap("value 1"), "Page 1 of 6")) << snap("value 1");
  EXPECT_EQ(Cells(snap("value 1"), 3, 67, 8), "ZED_____") << snap("value 1");
  EXPECT_FALSE(Shows(snap("value 1"), "W Window help")) << "the list is gone";
  EXPECT_TRUE(Shows(snap("page 6"), "Page 6 of 6")) << snap("page 6");
}

// Every page, the section list over a page and the files table have
// frames that meet.
TEST_F(SetupScreenTest, FramesOfThePagesMeet) {
  // Every screen taken, named after what it shows.
  RunConfiguration(
      "<snap page 1><Esc><snap section list>N<snap page 2><Esc>D<snap page 3><Esc>O<snap page 4>"
      "<Esc><snap section list over page 4>P<snap page 5><Esc>W<snap page 6><Esc><Esc>N");
  std::vector<std::string> screens = shots_.texts();
  EXPECT_EQ(shots_.count(), 9u) << "eight screens and the last";
  RunFilesTable("<snap files table><Esc>N");
  screens.push_back(snap("files table"));
  screens.push_back(final_screen());
  for (const std::string& screen : screens) {
    EXPECT_EQ(FrameFaults(screen), std::vector<std::string>{}) << screen;
  }
}

// Enter on the last value opens the section list as Esc does; Esc there
// ends the editing.
TEST_F(SetupScreenTest, EnterOnTheLastValueOpensTheSectionList) {
  RunConfiguration(
      "<Esc>W<Enter><Enter><Enter><Enter><snap last value><Enter><snap section list><Esc><snap "
      "save question>N");
  EXPECT_FALSE(Shows(snap("last value"), "Go to section"))
      << "value 72 is being edited: " << snap("last value");
  EXPECT_TRUE(Shows(snap("section list"), "Go to section")) << snap("section list");
  EXPECT_TRUE(Shows(snap("section list"), "Page 6 of 6"));
  EXPECT_TRUE(Shows(Row(snap("save question"), 25),
                    "Do you want to save the changes made to configuration (Y/N)? "))
      << snap("save question");
}

// The account counter never goes backwards: equal is accepted, smaller is
// refused while the other files are still written, 0 resets it.
TEST_F(SetupScreenTest, AccountCounterAcceptsEqualRefusesSmallerAndResetsAtZero) {
  const struct {
    const char* typed;
    const char* counter_after;
    bool refused;
  } kCases[] = {
      {"1000", " 1000 \r\n", false},
      {"2500", " 2500 \r\n", false},
      {"999", " 1000 \r\n", true},
      {"0", " 0 \r\n", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.typed);
    ASSERT_TRUE(WriteTextLines(dir_.Path("ACCOUNT#.DAT"), {" 1000 "}));
    RunConfiguration(std::string(kToAccountValue) + "<F3>" + c.typed + "<Esc><Esc>Y<snap saved>xN");
    EXPECT_EQ(Account(), c.counter_after);
    EXPECT_EQ(
        Shows(Row(snap("saved"), 23), "Account # must be greater than previous value of: 1000 "),
        c.refused)
        << snap("saved");
    EXPECT_EQ(Shows(Row(snap("saved"), 24), "Press [any key] to continue"), c.refused);
    EXPECT_EQ(Lines("ORVACNTR.DAT")[31], c.typed) << "the control file is written";
    EXPECT_EQ(Lines("ORVACOMP.DAT").size(), 5u);
  }
}

// A station that never gave an account number has no counter file: it
// counts as 0, and a new start makes the file.
TEST_F(SetupScreenTest, MissingAccountCounterCountsAsZero) {
  ASSERT_TRUE(RemoveFile(dir_.Path("ACCOUNT#.DAT")));
  RunConfiguration(std::string(kToAccountValue) + "<snap counter><F3>500<Esc><Esc>YN");
  EXPECT_EQ(Cells(snap("counter"), 4, 67, 10), "0_________") << snap("counter");
  EXPECT_EQ(Account(), " 500 \r\n");
}

// Another station gives an account number while the configuration is
// open: an unchanged start leaves its number alone (no refusal, no step
// back), and a new start is compared with the counter as it is then.
TEST_F(SetupScreenTest, AccountCounterMovedByAnotherStationMeanwhile) {
  const struct {
    const char* keys;
    const char* counter_after;
    bool refused;
  } kCases[] = {
      {"<Esc><Esc>Y<snap saved>xN", " 1001 \r\n", false},          // value 32 not touched
      {"<F3>1000<Esc><Esc>Y<snap saved>xN", " 1001 \r\n", false},  // retyped as it was
      {"<F3>1001<Esc><Esc>Y<snap saved>xN", " 1001 \r\n", false},  // equal to the counter now
      {"<F3>1100<Esc><Esc>Y<snap saved>xN", " 1100 \r\n", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.keys);
    ASSERT_TRUE(WriteTextLines(dir_.Path("ACCOUNT#.DAT"), {" 1000 "}));
    const std::string path = dir_.Path("ACCOUNT#.DAT");
    RunMenu(std::string(kToAccountValue) + c.keys, [&](SystemMenuContext& m) {
      bool given = false;
      // Before the first key, once the screen has read the counter: the
      // contact manager of another station adds a client.
      m.console.AddPreWaitHook([&] {
        if (given) return;
        given = true;
        const pid_t pid = ::fork();
        if (pid == 0) _exit(NextAccountNumber(path) == 1001 ? 0 : 1);
        int status = -1;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      });
      SystemConfiguration(m);
    });
    EXPECT_EQ(Account(), c.counter_after);
    EXPECT_EQ(Shows(Row(snap("saved"), 23), "Account # must be greater"), c.refused)
        << snap("saved");
  }
}

// The counter is read whole, however many digits it has.
TEST_F(SetupScreenTest, LongAccountCounterIsReadWhole) {
  ASSERT_TRUE(WriteTextLines(dir_.Path("ACCOUNT#.DAT"), {" 12345678 "}));
  RunConfiguration(std::string(kToAccountValue) + "<snap counter><Esc><Esc>YN");
  EXPECT_EQ(Cells(snap("counter"), 4, 67, 10), "12345678__") << snap("counter");
  EXPECT_EQ(Account(), " 12345678 \r\n");
}

// A control file cut short opens with the missing values empty, and a
// line longer than its field is shown cut but saved whole unless edited.
TEST_F(SetupScreenTest, ShortControlFileAndOverLongLine) {
  const std::string long_help(120, 'h');
  std::vector<std::string> lines = {"MASTER", "Demo Salesperson", "DS"};
  lines.resize(19);
  lines[18] = long_help;  // value 19: a help line of 49 places
  // Written once the menu has started (its start-up names the lines it
  // finds missing).
  RunMenu("<Esc>Y<snap page><Esc><Esc>YN", [&](SystemMenuContext& c) {
    ASSERT_TRUE(WriteTextLines(std::string(kControlFileName), lines));
    SystemConfiguration(c);
  });
  EXPECT_EQ(Cells(snap("page"), 9, 31, 49), std::string(49, 'h')) << snap("page");
  const auto control = Lines("ORVACNTR.DAT");
  ASSERT_EQ(control.size(), 72u);
  EXPECT_EQ(control[18], long_help);
  EXPECT_EQ(control[36], "C") << "an empty search key becomes C";
  EXPECT_EQ(control[71], "");
}

// A missing control file goes to the error handler as file not found.
TEST_F(SetupScreenTest, MissingControlFileIsARunError) {
  int error = 0;
  RunMenu("", [&](SystemMenuContext& c) {
    ASSERT_TRUE(RemoveFile(std::string(kControlFileName)));
    try {
      SystemConfiguration(c);
    } catch (const RunError& e) {
      error = e.error;
    }
  });
  EXPECT_EQ(error, 53);
}

// A missing company file is reported and the configuration goes on with
// empty company lines; saving makes the file.
TEST_F(SetupScreenTest, MissingCompanyFileIsReportedAndMadeOnSave) {
  // Removed once the menu has started (its start-up reports it too).
  RunMenu("<snap not found>x<CapsLock><Esc>N<snap company page><F3>Acme<Esc><Esc>YN",
          [](SystemMenuContext& c) {
            ASSERT_TRUE(RemoveFile(std::string(kCompanyFileName)));
            SystemConfiguration(c);
          });
  EXPECT_TRUE(
      Shows(Row(snap("not found"), 25), "Company Name File not found...Press any key to continue"))
      << snap("not found");
  EXPECT_EQ(Cells(snap("company page"), 4, 42, 30), std::string(30, ' ')) << snap("company page");
  EXPECT_EQ(Lines("ORVACOMP.DAT"), (std::vector<std::string>{"Acme", "", "", "", ""}));
}

// F9 brings a field back to its value as loaded; Tab empties it.
TEST_F(SetupScreenTest, F9RestoresTheLoadedValue) {
  RunConfiguration("<Tab><snap after Tab><F9><snap after F9><Esc><Esc>N");
  EXPECT_EQ(Cells(snap("after Tab"), 3, 67, 8), "________") << snap("after Tab");
  EXPECT_EQ(Cells(snap("after F9"), 3, 67, 8), "MASTER__") << snap("after F9");
}

// "N" to the update question leaves ORVANTIS.WIN as it was, although the
// configuration files are written.
TEST_F(SetupScreenTest, NoUpdateLeavesTheContactWindowFileUntouched) {
  const auto before = ReadFileBytes(dir_.Path("ORVANTIS.WIN"));
  ASSERT_TRUE(before);
  RunConfiguration("<CapsLock><Esc>Y<F3>Area<Esc><Esc>YN");
  EXPECT_EQ(Lines("ORVACNTR.DAT")[17], "Area");
  EXPECT_EQ(ReadFileBytes(dir_.Path("ORVANTIS.WIN")), before);
}

// Y with no ORVANTIS.WIN in its directory says so and writes nothing.
TEST_F(SetupScreenTest, UpdateWithoutTheContactWindowFileSaysSo) {
  ASSERT_TRUE(RemoveFile(dir_.Path("ORVANTIS.WIN")));
  RunConfiguration("<Esc><Esc>YY<snap not written>x");
  EXPECT_TRUE(
      Shows(Row(snap("not written"), 25), "ORVANTIS.WIN not found: the labels were not written"))
      << snap("not written");
  EXPECT_FALSE(FileExists(dir_.Path("ORVANTIS.WIN")));
}

// Writing the labels changes the character bytes of their cells only.
TEST_F(SetupScreenTest, LabelUpdateWritesOnlyTheCharactersOfTheLabelCells) {
  const auto before = ReadFileBytes(dir_.Path("ORVANTIS.WIN"));
  ASSERT_TRUE(before);
  std::vector<std::string> values(73);
  for (int n = 1; n <= 72; ++n) values[static_cast<size_t>(n)] = Lines("ORVACNTR.DAT")[n - 1];
  values[18] = "Zone";
  values[44] = "Demo";
  const std::vector<WindowLabel> labels = ContactWindowLabels(values);
  ASSERT_EQ(labels.size(), 14u);
  EXPECT_EQ(labels[0].text, "Zone");
  EXPECT_EQ(labels[6].text, "1=Demo         4=Close sale     7=Get payment ");
  EXPECT_EQ(labels[12].text, "1=Rep");
  EXPECT_EQ(labels[13].text, "2=Territory");
  ASSERT_FALSE(WriteWindowLabels(dir_.Path("ORVANTIS.WIN"), labels));
  const auto after = ReadFileBytes(dir_.Path("ORVANTIS.WIN"));
  ASSERT_TRUE(after);
  ASSERT_EQ(after->size(), before->size());
  std::vector<size_t> changed;
  for (size_t i = 0; i < after->size(); ++i) {
    if ((*after)[i] != (*before)[i]) changed.push_back(i);
  }
  // Only character bytes of the label places change (file bytes of the
  // shipped layout, see BuiltWindowFilesTest): "Region" became "Zone"
  // with the rest of its place blank.
  const struct {
    int first_byte;
    int span;
  } kPlaces[] = {{8767, 9},   {8923, 9},   {8795, 9},   {8951, 9},   {8829, 9},
                 {8985, 9},   {18421, 46}, {18517, 46}, {18613, 46}, {23479, 46},
                 {23635, 46}, {23791, 46}, {13273, 13}, {13305, 13}};
  auto in_place = [&](size_t at) {
    for (const auto& p : kPlaces) {
      const size_t first = static_cast<size_t>(p.first_byte);
      if (at >= first && at < first + 2 * static_cast<size_t>(p.span) && (at - first) % 2 == 0) {
        return true;
      }
    }
    return false;
  };
  ASSERT_FALSE(changed.empty());
  for (size_t i : changed) EXPECT_TRUE(in_place(i)) << "byte " << i << " changed";
  auto text_at = [&](int first, int span) {
    std::string t;
    for (int j = 0; j < span; ++j)
      t += static_cast<char>((*after)[static_cast<size_t>(first + 2 * j)]);
    return t;
  };
  EXPECT_EQ(text_at(8767, 9), "Zone     ");
  EXPECT_EQ(text_at(18421, 46), labels[6].text);
  EXPECT_EQ(text_at(13305, 13), "2=Territory  ");

  // A file that is not a window file is refused and left alone.
  ASSERT_TRUE(WriteFileBytes(dir_.Path("BAD.WIN"), std::vector<uint8_t>{1, 2, 3}));
  const auto refused = WriteWindowLabels(dir_.Path("BAD.WIN"), labels);
  ASSERT_TRUE(refused);
  EXPECT_NE(refused->find("ORVANTIS.WIN"), std::string::npos) << *refused;
  EXPECT_EQ(ReadFileBytes(dir_.Path("BAD.WIN")), (std::vector<uint8_t>{1, 2, 3}));
}

// After the update the contact manager shows the new labels where it
// showed the old ones: the custom field labels on the client page, the key
// names in the key menu, the objectives and results beside their codes.
TEST_F(SetupScreenTest, ContactManagerShowsTheUpdatedLabels) {
  Run("S<snap client page>S<snap key menu>");
  EXPECT_EQ(Cells(snap("client page"), 15, 4, 9), "Region   ") << snap("client page");
  EXPECT_EQ(Cells(snap("client page"), 15, 18, 9), "Rep      ");
  EXPECT_EQ(Cells(snap("key menu"), 22, 65, 13), "1=Rep        ") << snap("key menu");
  EXPECT_EQ(Cells(snap("key menu"), 23, 65, 13), "2=Territory  ");

  RunConfiguration(
      "<CapsLock><Esc>Y"       // Caps Lock off for the mixed case
      "<F3>Zone<Down><Down>"   // value 18 (custom field 15)
      "<F3>Agent<Down><Down>"  // value 20
      "<F3>Area"               // value 22: also key 7's name
      "<Esc>O<F3>Demo"         // value 44: general objective 1
      "<Esc>O"
      "<Down><Down><Down><Down><Down><Down><Down><Down><Down>"
      "<F3>Sold"  // value 53: result 1
      "<Esc><Esc>YY");
  EXPECT_EQ(Lines("ORVACNTR.DAT")[21], "Area");

  Run("S<snap client page>S<snap key menu>");
  EXPECT_EQ(Cells(snap("client page"), 15, 4, 9), "Zone     ") << snap("client page");
  EXPECT_EQ(Cells(snap("client page"), 16, 4, 9), "Agent    ");
  EXPECT_EQ(Cells(snap("client page"), 15, 18, 9), "Area     ");
  EXPECT_EQ(Cells(snap("client page"), 15, 35, 9), "Territory") << "unchanged labels stay";
  EXPECT_TRUE(FrameFaults(snap("client page")).empty());
  EXPECT_EQ(Cells(snap("key menu"), 22, 65, 13), "1=Area       ") << snap("key menu");
  EXPECT_EQ(Cells(snap("key menu"), 23, 65, 13), "2=Territory  ");

  // The objectives during the evaluation of a call, the results in the
  // wrap-up.
  WriteTodayList({{"BAKER;ANNA", "A1"}});
  Run("<Left><Left>BC<Esc>SC<snap evaluation>Y<Enter>N<Enter>P<Enter>R<snap results>");
  EXPECT_EQ(Cells(snap("evaluation"), 4, 32, 46), "1=Demo         4=Close sale     7=Get payment ")
      << snap("evaluation");
  EXPECT_EQ(Cells(snap("results"), 4, 14, 46), "1=Sold         4=Call back     7=Left message ")
      << snap("results");
}

// --- The files table -------------------------------------------------------

TEST_F(SetupScreenTest, FilesTableSavesTheEntriesAsTyped) {
  // Entries 1 and 4 (the control files and this menu's windows) stay in
  // the current directory, so that the menu starts again below. Letters
  // are taken as typed although the menu runs with Caps Lock on.
  KeyboardFlags flags;
  RunFilesTable(
      "<snap files table>"
      "<Enter><Enter><Enter>\\"            // entry 2: the root
      "<Enter>C<Enter>/srv/orva_1/"        // entry 3: drive and a path ending in "/"
      "<Enter><Enter><Enter><Enter>WIN\\"  // entry 5
      "<Enter><Enter>data/cl"              // entry 6: a relative path
      "<Esc><snap save question>Y",
      &flags);
  EXPECT_TRUE(flags.caps_lock) << "Caps Lock is back on after the screen";
  EXPECT_TRUE(Shows(snap("files table"), "Files Table")) << snap("files table");
  EXPECT_TRUE(
      Shows(Row(snap("save question"), 25), "Save the changes made for file locations (Y/N) ? "))
      << snap("save question");
  const std::vector<std::string> expected = {"", "", "", "\\",    "C:", "/srv/orva_1/",
                                             "", "", "", "WIN\\", "",   "data/cl\\",
                                             "", "", "", "",      "",   "",
                                             "", "", "", "",      "END"};
  EXPECT_EQ(Lines("ORVAFILE.DAT"), expected)
      << "the root stays one backslash, an empty entry stays empty";

  // Read again: shown without the final "\", the root as "\"; saved
  // unchanged it stays the same.
  RunFilesTable("<snap files table><Esc>x");
  EXPECT_EQ(Cells(snap("files table"), 6, 37, 3), "\\  ") << snap("files table");
  EXPECT_EQ(Cells(snap("files table"), 7, 31, 2), "C:");
  EXPECT_EQ(Cells(snap("files table"), 7, 37, 13), "/srv/orva_1/ ");
  EXPECT_EQ(Cells(snap("files table"), 10, 37, 4), "WIN ");
  EXPECT_EQ(Cells(snap("files table"), 12, 37, 8), "data/cl ");
  EXPECT_EQ(Lines("ORVAFILE.DAT"), expected);
}

TEST_F(SetupScreenTest, FilesTableNoOrEscWritesNothing) {
  for (const char* answer : {"N", "n", "<Esc>"}) {
    SCOPED_TRACE(answer);
    const auto before = ReadFileBytes(dir_.Path("ORVAFILE.DAT"));
    RunFilesTable(std::string("<Enter>DATA<Esc>") + answer);
    EXPECT_EQ(ReadFileBytes(dir_.Path("ORVAFILE.DAT")), before);
  }
}

// The first run: no ORVAFILE.DAT yet; the screen starts from the table the
// start-up made (entry 4 from the pathway) and saving makes the file.
TEST_F(SetupScreenTest, FilesTableStartsFromTheRunsTableWhenThereIsNoFile) {
  RunMenu("<snap files table><Esc>Y", [](SystemMenuContext& c) {
    ASSERT_TRUE(RemoveFile(std::string(kFilesTableName)));
    c.files = FilesTable(c.devices);
    c.files.Set(FilesTable::kFieldNames, "", "INSTALL");
    c.files_table_created = true;
    FilesTableScreen(c);
  });
  EXPECT_EQ(Cells(snap("files table"), 9, 37, 8), "INSTALL ") << snap("files table");
  const auto lines = Lines("ORVAFILE.DAT");
  ASSERT_EQ(lines.size(), 23u);
  EXPECT_EQ(lines[7], "INSTALL\\");
  EXPECT_EQ(lines[22], "END");
}

}  // namespace
}  // namespace orv
