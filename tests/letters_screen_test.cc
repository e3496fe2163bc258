// Form letters in the contact manager on the headless front end: the
// letter a call's wrap-up asks for on the letter page, stored as the next
// numbered letter or printed at once through the letter options, the
// copy recipients asked for, a missing body, and the names shown on Tab.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "print/formletter.h"
#include "tests/contact_fixture.h"

namespace orv {
namespace {

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void ExpectGolden(const std::string& text, const std::string& name) {
  const std::string path = std::string(ORV_SOURCE_DIR) + "/tests/golden/" + name;
  const std::string expected = FileText(path);
  if (expected.empty() || text != expected) {
    const std::string actual = std::string(ORV_BINARY_DIR) + "/golden-actual-" + name;
    std::ofstream(actual, std::ios::binary) << text;
    size_t at = 0;
    while (at < text.size() && at < expected.size() && text[at] == expected[at]) ++at;
    ADD_FAILURE() << name << " differs from byte " << at << "; the text is in " << actual;
  }
}

// A single call to BAKER;ANNA whose wrap-up opens the letter page through
// follow-up L and fills it with `page` (fields 45 to 50, each ended with
// Enter), then ends as an outgoing call.
std::string CallWithLetterPage(const std::string& page) {
  return "<Left><Left>S"  // column 1, S: single call
         "C"
         "baker<Enter>"
         " "       // begin the call
         "<Esc>S"  // call menu: end and wrap up
         "F"       // follow-up
         "L" +
         page +   // literature: the letter page
         "<Esc>"  // leave the follow-up menu
         "E"
         "O";
}

class LettersTest : public ContactScreenTest {
 protected:
  void SetSwitch(const std::string& line) {
    auto lines = Lines("ORVASET.DAT");
    lines.push_back(line);
    ASSERT_TRUE(WriteTextLines(dir_.Path("ORVASET.DAT"), lines));
  }
  // A body of `lines` numbered lines as form letter 5.
  void LongBody(int lines) {
    std::vector<std::string> body;
    for (int i = 1; i <= lines; ++i) body.push_back("Body line " + std::to_string(i));
    ASSERT_TRUE(WriteTextLines(dir_.Path("FORML.L5"), body));
  }
};

TEST_F(LettersTest, ACallAskingForALetterStoresTheNextOne) {
  // Letter 2, addressed to "Ms. Baker", the default signature, an
  // enclosure with copies, flag L, address 1.
  Run(CallWithLetterPage("2<Enter>Ms. Baker<Enter><Enter>Price list /c<Enter>"
                         "L<Enter>1<Enter>") +
      "<snap copies question>Sales office<Enter>");
  EXPECT_NE(Row(snap("copies question"), 25).find("Copies to: "), std::string::npos)
      << Row(snap("copies question"), 25);
  ExpectGolden(FileText(dir_.Path("FL00001")), "letter_after_call.txt");
  EXPECT_EQ(FileText(dir_.Path("FORML.DAT")), "00001");
  // The request is carried out once: the stored record's flag is blank.
  StoredNames();
  EXPECT_EQ(Trim(GetField(records_["BAKER;ANNA"], field::kLetterFlag)), "");
  EXPECT_TRUE(Jobs().empty());
}

TEST_F(LettersTest, ThreeStoredLettersGiveTheFourth) {
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(StoreNextLetter(dir_.Path("FORML.DAT"), dir_.path() + "/",
                              [](long) { return std::vector<std::string>{"stored before"}; })
                  .result,
              StoreOutcome::kStored);
  }
  Run(CallWithLetterPage("1<Enter><Enter><Enter><Enter>L<Enter><Enter>"));
  EXPECT_TRUE(FileExists(dir_.Path("FL00004")));
  EXPECT_EQ(FileText(dir_.Path("FORML.DAT")), "00004");
  // The reference line carries the letter's own number.
  const auto lines = Lines("FL00004");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "DS-4-1"), lines.end());
}

// Links someone put into the letters' folder under the names a letter is
// written to lead nowhere: the letter gets a file of its own and the file
// the link points at stays as it was.
TEST_F(LettersTest, ALetterIsNeverWrittenThroughALinkInTheFolder) {
  const struct {
    const char* link;
    const char* keys;    // the letter page
    const char* after;   // the letter options and the printer's begin
    const char* stored;  // the letter file written, or empty
  } cases[] = {
      {"FL00001", "1<Enter><Enter><Enter><Enter>L<Enter><Enter>", "", "FL00002"},
      {"DUMMY", "1<Enter><Enter><Enter><Enter>N<Enter><Enter>", "<Enter><Enter>", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    const std::string target = dir_.Path("elsewhere.txt");
    ASSERT_TRUE(WriteTextLines(target, {"another user's file"}));
    fs::remove(dir_.Path(c.link));
    fs::create_symlink(target, dir_.Path(c.link));
    Run(CallWithLetterPage(c.keys) + c.after);
    EXPECT_EQ(Lines("elsewhere.txt"), std::vector<std::string>{"another user's file"});
    if (*c.stored) {
      EXPECT_NE(FileText(dir_.Path(c.stored)).find("Springfield"), std::string::npos);
    } else {
      EXPECT_EQ(Jobs().size(), 1u) << "printed at once";
    }
  }
}

TEST_F(LettersTest, SwitchThirtyThreeStoresALetterAskedForAtOnce) {
  SetSwitch("33-Y");
  Run(CallWithLetterPage("1<Enter><Enter><Enter><Enter>N<Enter><Enter>"));
  EXPECT_TRUE(FileExists(dir_.Path("FL00001")));
  EXPECT_FALSE(FileExists(dir_.Path("DUMMY")));
  EXPECT_TRUE(Jobs().empty());
}

TEST_F(LettersTest, ALetterAtOncePrintsPageTwoAfterFiftySevenLines) {
  LongBody(60);
  Run(CallWithLetterPage("5<Enter><Enter><Enter><Enter>N<Enter><Enter>") +
      "<snap tab question><Enter><snap begin question><Enter><snap printed>");
  EXPECT_EQ(Row(snap("tab question"), 24).substr(0, 21), "Spaces to Tab Right: ")
      << Row(snap("tab question"), 24);
  EXPECT_NE(Row(snap("tab question"), 25).find("[Enter]=Print  [Esc]=Abort"), std::string::npos);
  EXPECT_NE(Row(snap("begin question"), 25).find("Press <enter> to begin  <Esc> to abort "),
            std::string::npos);
  const auto jobs = Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  ExpectGolden(jobs[0], "letter_now_57.prn");
  EXPECT_FALSE(FileExists(dir_.Path("DUMMY")));
  EXPECT_FALSE(FileExists(dir_.Path("FL00001")));
}

TEST_F(LettersTest, LetterheadAtOnceSkipsTheSenderAndBreaksAfterFortySeven) {
  LongBody(60);
  // Options: letterhead on, tab right 1 + 4; print.
  Run(CallWithLetterPage("5<Enter>Ms. Baker<Enter><Enter><Enter>N<Enter><Enter>") +
      "L4<Enter><Enter>");
  const auto jobs = Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  ExpectGolden(jobs[0], "letter_now_letterhead.prn");
  EXPECT_EQ(jobs[0].find("Orvantis Demo Supply"), std::string::npos);
}

TEST_F(LettersTest, EscOnTheOptionsKeepsTheTemporaryLetterUnprinted) {
  Run(CallWithLetterPage("1<Enter><Enter><Enter><Enter>N<Enter><Enter>") + "<Esc>");
  EXPECT_TRUE(FileExists(dir_.Path("DUMMY")));
  EXPECT_TRUE(Jobs().empty());
}

TEST_F(LettersTest, AMissingBodyIsReportedAndTheLetterEndsAfterTheSalutation) {
  Run(CallWithLetterPage("7<Enter><Enter><Enter>Brochure /c<Enter>L<Enter><Enter>") +
      "<snap no such letter> ");
  EXPECT_NE(Row(snap("no such letter"), 25)
                .find("Form letter: 7 does not exist-Press <anykey> to continue "),
            std::string::npos)
      << Row(snap("no such letter"), 25);
  const auto lines = Lines("FL00001");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "");
  EXPECT_EQ(lines[lines.size() - 2], "Dear Sir or Madam,");
}

TEST_F(LettersTest, NoLetterFlagNoLetter) {
  Run(CallWithLetterPage("1<Enter><Enter><Enter><Enter><Enter><Enter>"));
  EXPECT_FALSE(FileExists(dir_.Path("FL00001")));
  EXPECT_FALSE(FileExists(dir_.Path("DUMMY")));
}

TEST_F(LettersTest, TabOnTheLetterNumberShowsTheNames) {
  Run(CallWithLetterPage("<Tab><snap letter names> <Esc>"));
  const std::string& s = snap("letter names");
  EXPECT_EQ(Cells(s, 8, 21, 38), "1 " + FitWidth("Introduction to our company", 36)) << s;
  EXPECT_EQ(Cells(s, 9, 21, 38), "2 " + FitWidth("Follow-up after a call", 36));
  EXPECT_EQ(Cells(s, 10, 21, 38), "3 " + FitWidth("Thank you for your order", 36));
  EXPECT_EQ(Cells(s, 16, 21, 38), "9 " + std::string(36, ' '));
  EXPECT_TRUE(FrameFaults(s).empty());
}

// A printer that fails on the letter of a call from the list: the fault is
// shown, and the call still gets its mark in the saved call list.
TEST_F(LettersTest, APrinterFaultOnTheLetterOfACallKeepsTheCallListMark) {
  WriteTodayList({{"BAKER;ANNA", "A1"}});
  devices_.Set("LPT1", "command:cat >/dev/null; exit 4");
  Run("<Left><Left>BC<Esc>S"
      "FL1<Enter><Enter><Enter><Enter>N<Enter><Enter><Esc>EO"
      "<Enter><Enter><snap printer fault> <snap all called>");
  EXPECT_EQ(Row(snap("printer fault"), 25)
                .find("Printer Fault--( 25  1801 )--Press <anykey> to continue "),
            0u)
      << Row(snap("printer fault"), 25);
  EXPECT_NE(Row(snap("all called"), 25).find("All Clients in Call List called--"),
            std::string::npos)
      << snap("all called");
  const auto list = Lines("TODAY.CL");
  ASSERT_GE(list.size(), 4u);
  EXPECT_EQ(list[3], "Called");
  EXPECT_TRUE(FileExists(dir_.Path("DUMMY"))) << "the letter that did not print is kept";
}

}  // namespace
}  // namespace orv
