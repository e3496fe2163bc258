// The system menu's form letters on the headless front end: the options
// screen, printing all, one or a range of the stored letters (the jobs
// compared byte for byte with the reviewed files in tests/golden), clearing
// them, and editing the nine letter names.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "print/formletter.h"
#include "sysmenu/letterprint.h"
#include "tests/sysmenu_fixture.h"

namespace orv {
namespace {

// Reads in binary mode so that line ends and printer control bytes arrive unchanged for the byte
// comparison. A file that cannot be opened gives an empty string, not an error.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Does not stop the test on a difference: the failure is added and the caller's later checks still
// run. The actual text is kept in the build folder under the golden file's name, ready to be
// compared with it.
void ExpectGolden(const std::string& text, const std::string& name) {
  const std::string expected = FileText(std::string(ORV_SOURCE_DIR) + "/tests/golden/" + name);
  // An empty expected text counts as a failure by itself; otherwise a missing golden file would
  // match an empty job.
  if (expected.empty() || text != expected) {
    const std::string actual = std::string(ORV_BINARY_DIR) + "/golden-actual-" + name;
    std::ofstream(actual, std::ios::binary) << text;
    // Ends as the index of the first differing byte, counted from 0: "abc" against "abX" gives 2.
    // If one text is the start of the other, it is the length of the shorter one.
    size_t at = 0;
    while (at < text.size() && at < expected.size() && text[at] == expected[at]) ++at;
    ADD_FAILURE() << name << " differs from byte " << at << "; the text is in " << actual;
  }
}

class LetterPrintTest : public SystemMenuScreenTest {
 protected:
  // Stores a letter to `name` with a body of `body_lines` numbered lines,
  // as the contact manager composes it with the installed switches.
  void Store(const std::string& name, int body_lines = 3) {
    FieldValues v{};
    v[field::kName] = name;
    v[field::kAddress1] = "1 Market Square";
    v[field::kAddress1 + kAddressCity] = "Springfield";
    v[field::kAddress1 + kAddressState] = "IL";
    v[field::kAddress1 + kAddressZip] = "62701";
    LetterContent c;
    // A fixed date, like the fixed sender and initials, keeps the composed letters identical from
    // run to run, which the golden files need.
    c.date = "12-22-2026";
    c.company = {"Orvantis Demo Supply Co.", "1200 Commerce Boulevard", "Springfield, IL  62701"};
    c.initials = "DS";
    c.form_letter = 1;
    // The body is optional and starts out absent; it must exist before lines are pushed into it,
    // even when body_lines is 0.
    c.body.emplace();
    for (int i = 1; i <= body_lines; ++i) c.body->push_back("Body line " + std::to_string(i));
    const auto switches = SecondarySwitches::Load(dir_.Path("ORVASET.DAT"));
    ASSERT_TRUE(switches);
    // The letter's number is known only once StoreNextLetter calls back with it, so the lines are
    // composed inside the callback, with that number as the reference.
    const StoreOutcome out =
        StoreNextLetter(dir_.Path("FORML.DAT"), dir_.path() + "/", [&](long n) {
          c.reference_number = n;
          return ComposeLetterLines(LetterSettings::FromSwitches(*switches), v, c);
        });
    // A failed ASSERT here leaves only Store, not the test that called it.
    ASSERT_EQ(out.result, StoreOutcome::kStored);
  }
  std::vector<std::string> Options(const std::string& keys) {
    return RunMenu(keys, [](SystemMenuContext& ctx) { FormLetterOptions(ctx); });
  }
  // Uses EXPECT because ASSERT cannot be used in a function that returns a value; with no job the
  // empty string avoids indexing an empty list.
  std::string OnlyJob() {
    const auto jobs = Jobs();
    EXPECT_EQ(jobs.size(), 1u);
    return jobs.empty() ? std::string() : jobs[0];
  }
  // The names of the letters a job holds, in print order.
  static std::vector<std::string> Addressees(const std::string& job) {
    std::vector<std::string> out;
    for (size_t at = job.find("CLIENT "); at != std::string::npos;
         at = job.find("CLIENT ", at + 1)) {
      // Eight characters are "CLIENT " and one digit, so tests must name their clients CLIENT 1 to
      // CLIENT 9. Each occurrence in the job is listed, repeats included.
      out.push_back(job.substr(at, 8));
    }
    return out;
  }
  static bool RowHas(const std::string& snap, int row, const std::string& text) {
    return Row(snap, row).find(text) != std::string::npos;
  }
};

TEST_F(LetterPrintTest, NoLettersStored) {
  // The space after the snapshot answers the "any key" prompt.
  Options("<snap no letters> ");
  EXPECT_EQ(Row(snap("no letters"), 24).substr(0, 46),
            "No letters found---Press [any key] to continue");
}

TEST_F(LetterPrintTest, PrintAllBreaksAfterFiftySevenLinesOnEveryLetter) {
  // The 60 body lines alone exceed one page of 57, so this letter must break; the short second
  // letter follows it in the same job.
  Store("CLIENT 1", 60);
  Store("CLIENT 2");
  // 1, the options with Enter, the ready test, then Esc back to the menu.
  Options(
      "<snap options>1<snap tab question><Enter><snap begin question><Enter><snap printed><Esc>");
  EXPECT_EQ(Row(snap("options"), 24).substr(0, 41), "Form Letter Options       2 letters found");
  EXPECT_TRUE(RowHas(snap("options"), 25,
                     "[1]=Print All  [2]=Print Selection  [3]=Print Range  [4]=Clear letters "));
  EXPECT_EQ(Row(snap("tab question"), 24).substr(0, 21), "Space to Move Right: ");
  EXPECT_TRUE(
      RowHas(snap("begin question"), 25, "Press any key to begin printing  or Esc to Abort "));
  EXPECT_TRUE(RowHas(snap("printed"), 24, "2 letters found")) << snap("printed");
  ExpectGolden(OnlyJob(), "letters_all_57.prn");
  // Printing changes no file.
  EXPECT_TRUE(FileExists(dir_.Path("FL00001")));
  // The counter file is exactly five digits, with no line end.
  EXPECT_EQ(FileText(dir_.Path("FORML.DAT")), "00002");
}

TEST_F(LetterPrintTest, LetterheadSkipsTheSenderBreaksAfterFortyEightAndShiftsRight) {
  Store("CLIENT 1", 60);
  // Print all, L for letterhead, 3 columns to the right, then Enter to begin.
  Options("1L3<Enter><Enter><Esc>");
  const std::string job = OnlyJob();
  ExpectGolden(job, "letters_letterhead_48.prn");
  EXPECT_EQ(job.find("Orvantis Demo Supply"), std::string::npos);
}

TEST_F(LetterPrintTest, RangesAndSelections) {
  for (int i = 1; i <= 4; ++i) Store("CLIENT " + std::to_string(i));
  // The first key picks the menu option and the rest answers its question: "33-" is option 3 with
  // range "3-", "3-2" is option 3 with range "-2". The reversed range 5-3 prints no letter, yet
  // one job is still expected.
  const struct {
    const char* keys;
    std::vector<std::string> printed;
  } cases[] = {
      {"33-<Enter><Enter><Enter><Esc>", {"CLIENT 3", "CLIENT 4"}},
      {"3-2<Enter><Enter><Enter><Esc>", {"CLIENT 1", "CLIENT 2"}},
      {"35-3<Enter><Enter><Enter><Esc>", {}},
      {"22<Enter><Enter><Enter><Esc>", {"CLIENT 2"}},
      // Selection 0 and an empty one go on with the range question.
      {"20<Enter>2-2<Enter><Enter><Enter><Esc>", {"CLIENT 2"}},
      {"2<Enter>4-<Enter><Enter><Enter><Esc>", {"CLIENT 4"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    // Jobs left by the case before would make OnlyJob count more than one.
    fs::remove_all(fs::path(dir_.path()) / "PRINT");
    Options(c.keys);
    EXPECT_EQ(Addressees(OnlyJob()), c.printed);
  }
}

TEST_F(LetterPrintTest, TheRangeNeedsADash) {
  Store("CLIENT 1");
  // Selection 0 leads to the range question, where "3" without a dash is refused and nothing is
  // printed.
  Options("20<Enter><snap range question>3<Enter><snap bad range> <Esc><Esc>");
  EXPECT_TRUE(
      RowHas(snap("range question"), 25, "Enter range of letter numbers to print (ex. 2-5):  "));
  EXPECT_TRUE(RowHas(snap("bad range"), 25, "Bad Range: Must have a - (dash) "));
  EXPECT_TRUE(Jobs().empty());
}

TEST_F(LetterPrintTest, RemovedAndEmptyLettersAreSkipped) {
  for (int i = 1; i <= 3; ++i) Store("CLIENT " + std::to_string(i));
  RemoveFile(dir_.Path("FL00001"));
  // A file of one short line stands for the empty letter. Unlike a full letter, which printing
  // leaves in place, it is gone after the run.
  ASSERT_TRUE(WriteTextLines(dir_.Path("FL00002"), {"short"}));
  Options("1<Enter><Enter><Esc>");
  EXPECT_EQ(Addressees(OnlyJob()), std::vector<std::string>{"CLIENT 3"});
  EXPECT_FALSE(FileExists(dir_.Path("FL00002")));
}

TEST_F(LetterPrintTest, SingleSheetsAskForANewPageAtEveryBreakAndAfterEveryLetter) {
  Store("CLIENT 1", 60);
  Store("CLIENT 2");
  // Three spaces answer three prompts: one at the page break inside the 60-line letter and one
  // after each of the two letters, the last included.
  Options("1S<Enter><Enter><snap page break> <snap after letter 1> <snap after letter 2> <Esc>");
  for (const char* name : {"page break", "after letter 1", "after letter 2"}) {
    EXPECT_TRUE(RowHas(snap(name), 25, "Mount new page...press any key")) << name << snap(name);
  }
  EXPECT_EQ(Addressees(OnlyJob()), (std::vector<std::string>{"CLIENT 1", "CLIENT 2"}));
}

TEST_F(LetterPrintTest, ClearRemovesEveryLetterAndResetsTheCounter) {
  for (int i = 1; i <= 3; ++i) Store("CLIENT " + std::to_string(i));
  // N keeps them; Y removes them.
  Options("4N<Esc>");
  EXPECT_TRUE(FileExists(dir_.Path("FL00003")));
  Options("4<snap clear question>Y<snap cleared> ");
  EXPECT_TRUE(RowHas(snap("clear question"), 25, "Clear all Form letters. Are you sure (Y/N)? "));
  EXPECT_TRUE(RowHas(snap("cleared"), 24, "No letters found---")) << snap("cleared");
  for (int i = 1; i <= 3; ++i) EXPECT_FALSE(FileExists(dir_.Path(StoredLetterName(i))));
  // With the counter back at zero, numbering starts again at FL00001.
  EXPECT_EQ(FileText(dir_.Path("FORML.DAT")), "00000");
}

TEST_F(LetterPrintTest, LetterNamesEditedAndSavedOnlyOnYes) {
  auto edit = [this](const std::string& keys) {
    return RunMenu(keys, [](SystemMenuContext& ctx) { EditFormLetterNames(ctx); });
  };
  // Three Downs go from the first name to the fourth, which is index 3 in the file's lines.
  edit("<snap names><Down><Down><Down>Price list<Esc><snap save question>N");
  EXPECT_EQ(Cells(snap("names"), 15, 8, 38), "2 " + FitWidth("Follow-up after a call", 36))
      << snap("names");
  // Name n stands on row 13 + n: name 2 on row 15, name 9 on row 22.
  EXPECT_EQ(Cells(snap("names"), 22, 8, 3), "9  ");
  EXPECT_TRUE(
      RowHas(snap("save question"), 25, "Save changes to the list of form letters (Y/N)? "));
  EXPECT_EQ(Lines("FORMLIST.DAT")[3], "");
  // Typed with Caps Lock on, as the system menu runs.
  edit("<Down><Down><Down>Price list<Esc>Y");
  const auto lines = Lines("FORMLIST.DAT");
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0], "Introduction to our company");
  EXPECT_EQ(lines[1], "Follow-up after a call");
  EXPECT_EQ(lines[3], "PRICE LIST");
  // A missing list is made with nine empty names.
  RemoveFile(dir_.Path("FORMLIST.DAT"));
  // The file is made even though the answer to saving is N.
  edit("<Esc>N");
  EXPECT_EQ(Lines("FORMLIST.DAT"), std::vector<std::string>(9));
}

TEST_F(LetterPrintTest, APrinterFaultEndsTheRunAtTheMainMenu) {
  Store("CLIENT 1");
  // The command reads the whole job before it exits with 4, so the fault comes from the exit
  // status and not from a broken pipe.
  devices_.Set("LPT1", "command:cat >/dev/null; exit 4");
  // From the main menu: section 2, F; print all.
  RunMenu("<Left>F1<Enter><Enter><snap printer problem> <snap menu>");
  EXPECT_TRUE(
      RowHas(snap("printer problem"), 25, "Problem with the printer [ 25  3600 ]--Press Enter"))
      << Row(snap("printer problem"), 25);
  EXPECT_TRUE(RowHas(snap("menu"), 16, "Form Letter Printing")) << snap("menu");
  EXPECT_FALSE(RowHas(snap("menu"), 24, "letters found"));
  // The letter that failed to print stays stored.
  EXPECT_TRUE(FileExists(dir_.Path("FL00001")));
}

}  // namespace
}  // namespace orv
