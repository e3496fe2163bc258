// The script viewer and the bulletin board on the headless front end, on
// the installed sample script and bulletin board: a salesperson follows the
// script's answers during a call, turns and jumps pages, switches scripts
// and reads the bulletin board.

#include <gtest/gtest.h>

#include "contact/clientpage.h"
#include "contact/scriptview.h"
#include "formats/scriptfile.h"
#include "platform/cp437.h"
#include "tests/contact_fixture.h"

namespace orv {
namespace {

std::string Rows(const std::string& snap, int first, int last) {
  std::string out;
  for (int r = first; r <= last; ++r) out += ContactScreenTest::Row(snap, r) + "\n";
  return out;
}

// The first text line of the page a snapshot shows, and its page label.
std::string FirstLine(const std::string& snap) { return TrimRight(Cells(snap, 5, 49, 26)); }
std::string PageLabel(const std::string& snap) { return TrimRight(Cells(snap, 21, 49, 9)); }

const std::string kViewerHelp =
    "PgUp=Forward   PgDn=Backward   HOME=start   END=End   ##=Goto Page   ESC=Exit";

int Beeps(ContactContext& ctx) { return dynamic_cast<HeadlessTerminal&>(ctx.terminal).beeps(); }

class ScriptViewScreenTest : public ContactScreenTest {
 protected:
  // The client page of a call, the script list read as at start-up, the
  // script reset as at the start of a call.
  static void StartCall(ContactContext& ctx) {
    ctx.file->LoadEditCopy();
    ShowClientPage(ctx, "Calling the Client");
    LoadScriptList(ctx);
    ResetScriptPage(ctx);
  }
};

TEST_F(ScriptViewScreenTest, FollowingTheSampleScriptThroughACall) {
  // Page 1 of the sample: Y goes on (page 2), N to the call-back page 9.
  // Typing y (not Y) does nothing; PgDn on page 1 has nowhere to go.
  std::string before, after;
  int beeps_at_start = 0, beeps_after = 0;
  Run("<snap page 1>y<snap after y><PgDn><snap PgDn on page 1>Y<snap after Y>S<snap after "
      "S><PgUp><snap PgUp><Esc>",
      [&](ContactContext& ctx) {
        StartCall(ctx);
        before = ctx.video.Utf8Lines();
        beeps_at_start = Beeps(ctx);
        ScriptViewer(ctx);
        beeps_after = Beeps(ctx);
        after = ctx.video.Utf8Lines();
      });
  const std::string& first = snap("page 1");
  EXPECT_EQ(Cells(first, 3, 58, 7), "Scripts") << first;
  EXPECT_EQ(FirstLine(first), "GOOD MORNING / AFTERNOON");
  EXPECT_EQ(TrimRight(Cells(first, 19, 49, 26)), "N = not now         p. 9");
  EXPECT_EQ(PageLabel(first), "Page:  1");
  EXPECT_EQ(Row(first, 25).substr(0, kViewerHelp.size()), kViewerHelp);
  EXPECT_EQ(FirstLine(snap("after y")), "GOOD MORNING / AFTERNOON") << "y is not Y";
  EXPECT_EQ(PageLabel(snap("PgDn on page 1")), "Page:  1") << "PgDn on page 1 stays";
  EXPECT_EQ(beeps_after - beeps_at_start, 1) << "one tone: PgDn on page 1";
  EXPECT_EQ(FirstLine(snap("after Y")), "Thank you. May I ask:");
  EXPECT_EQ(PageLabel(snap("after Y")), "Page:  2");
  // Page 2 answers Y and N, not S: S only shows the page again.
  EXPECT_EQ(PageLabel(snap("after S")), "Page:  2");
  EXPECT_EQ(PageLabel(snap("PgUp")), "Page:  3") << "PgUp: the next page";
  EXPECT_EQ(Rows(after, 1, 24), Rows(before, 1, 24)) << "both windows hidden";
  EXPECT_EQ(Row(after, 25), std::string(80, ' '));
}

TEST_F(ScriptViewScreenTest, JumpsToTypedPagesHomeAndEnd) {
  Run("42<snap page 42>7<Enter><snap page 7>0<snap after 0><End><snap End><PgUp><snap PgUp on page "
      "99><Home><snap Home><Esc>",
      [&](ContactContext& ctx) {
        StartCall(ctx);
        ScriptViewer(ctx);
      });
  EXPECT_EQ(PageLabel(snap("page 42")), "Page:  42");
  EXPECT_EQ(FirstLine(snap("page 42")), "Page 42 is empty.") << "a page the sample leaves empty";
  EXPECT_EQ(PageLabel(snap("page 7")), "Page:  7");
  EXPECT_EQ(FirstLine(snap("page 7")), "Confirm the visit:");
  EXPECT_EQ(PageLabel(snap("after 0")), "Page:  7") << "0 does nothing";
  EXPECT_EQ(PageLabel(snap("End")), "Page:  99");
  EXPECT_EQ(PageLabel(snap("PgUp on page 99")), "Page:  99") << "PgUp on page 99 stays";
  EXPECT_EQ(PageLabel(snap("Home")), "Page:  1");
}

TEST_F(ScriptViewScreenTest, ThePageStaysBetweenOpeningsOfOneCall) {
  int page_after_reset = 0;
  Run("Y<Esc><snap reopened on page 2><Esc>N<Esc><snap reopened on page 9><Esc>",
      [&](ContactContext& ctx) {
        StartCall(ctx);
        ScriptViewer(ctx);     // Y: page 2, then Esc
        ScriptViewer(ctx);     // opens on page 2
        ResetScriptPage(ctx);  // the next call
        page_after_reset = ctx.script_page;
        ScriptViewer(ctx);  // opens on page 1: N goes to 9
        ScriptViewer(ctx);
      });
  EXPECT_EQ(PageLabel(snap("reopened on page 2")), "Page:  2");
  EXPECT_EQ(page_after_reset, 1);
  EXPECT_EQ(PageLabel(snap("reopened on page 9")), "Page:  9");
}

TEST_F(ScriptViewScreenTest, TabChoosesAnotherScript) {
  // Script 3 exists (freshly created); Tab asks until 1 to 9 or Esc, and
  // either way the script opens on page 1.
  int script_after = 0;
  Run("<PgUp><Tab><snap script question>x<snap asked again>3<snap script 3><PgUp><Tab><Esc><snap "
      "after Esc><Esc>",
      [&](ContactContext& ctx) {
        ASSERT_TRUE(CreateScriptFile(dir_.Path("SCRIPT99.S3")));
        StartCall(ctx);
        ScriptViewer(ctx);
        script_after = ctx.script_number;
      });
  const std::string question = "Press a number 1 to 9 of desired script file: ";
  EXPECT_EQ(Row(snap("script question"), 25).substr(0, question.size()), question);
  EXPECT_EQ(Row(snap("asked again"), 25).substr(0, question.size()), question) << "x asks again";
  EXPECT_EQ(FirstLine(snap("script 3")), "Page 1 is empty.") << "script 3 from page 1";
  EXPECT_EQ(PageLabel(snap("script 3")), "Page:  1");
  EXPECT_EQ(FirstLine(snap("after Esc")), "Page 1 is empty.") << "Esc keeps script 3, page 1";
  EXPECT_EQ(script_after, 3);
}

TEST_F(ScriptViewScreenTest, ABadScriptFileAsksForAnotherScript) {
  // Script 2 has no file. Y and 1 open script 1; any other answer leaves.
  std::string before, after;
  Run("<snap bad script>Y1<snap script 1><Esc><snap bad again>N", [&](ContactContext& ctx) {
    StartCall(ctx);
    ctx.script_number = 2;
    ScriptViewer(ctx);
    EXPECT_EQ(ctx.script_number, 1);
    ctx.script_number = 2;
    before = ctx.video.Utf8Lines();
    ScriptViewer(ctx);
    after = ctx.video.Utf8Lines();
  });
  const std::string question = "Script file (SCRIPT99.S2) is bad!--Enter New Script # (Y/N)? ";
  EXPECT_EQ(Row(snap("bad script"), 25).substr(0, question.size()), question) << snap("bad script");
  EXPECT_EQ(FirstLine(snap("script 1")), "GOOD MORNING / AFTERNOON");
  EXPECT_EQ(Row(snap("bad again"), 25).substr(0, question.size()), question);
  EXPECT_EQ(Rows(after, 1, 24), Rows(before, 1, 24)) << "N leaves as Esc does";
}

TEST_F(ScriptViewScreenTest, AShortScriptFileIsBadOnlyWhereItEnds) {
  // A file of five pages: page 5 reads, page 6 does not.
  Run("5<Enter><snap page 5><PgUp><snap past the end>N", [&](ContactContext& ctx) {
    std::vector<ScriptPage> pages;
    for (int p = 1; p <= 5; ++p) pages.push_back(FreshScriptPage(p));
    ASSERT_TRUE(WriteScriptFile(dir_.Path("SCRIPT99.S1"), pages));
    StartCall(ctx);
    ScriptViewer(ctx);
  });
  EXPECT_EQ(FirstLine(snap("page 5")), "Page 5 is empty.");
  EXPECT_NE(Row(snap("past the end"), 25).find("is bad!--Enter New Script # (Y/N)? "),
            std::string::npos);
}

TEST_F(ScriptViewScreenTest, ScriptListAtStartUp) {
  const struct {
    std::vector<std::string> lines;  // empty: no file
    int script;
    const char* first_name;
    bool message;
  } cases[] = {
      {{}, 1, "", true},
      {{"3", "Renewals", "Cold calls"}, 3, "Renewals", false},
  };
  for (const auto& c : cases) {
    fs::remove(dir_.Path("SCRIPT99.DAT"));
    if (!c.lines.empty()) {
      ASSERT_TRUE(WriteTextLines(dir_.Path("SCRIPT99.DAT"), c.lines));
    }
    int script = 0;
    std::string name, row25;
    Run("", [&](ContactContext& ctx) {
      ctx.line.ClearMessageLine();
      LoadScriptList(ctx);
      script = ctx.script_number;
      name = ctx.script_names[0];
      row25 = TrimRight(ctx.video.RowText(25));
    });
    EXPECT_EQ(script, c.script);
    EXPECT_EQ(name, c.first_name);
    EXPECT_EQ(row25, c.message ? "No Script File Found" : "");
  }
  // The installed list names the sample.
  fs::remove(dir_.Path("SCRIPT99.DAT"));
  fs::copy_file(std::string(ORV_BINARY_DIR) + "/data/SCRIPT99.DAT", dir_.Path("SCRIPT99.DAT"));
  std::string installed;
  Run("", [&](ContactContext& ctx) {
    LoadScriptList(ctx);
    installed = ctx.script_names[0];
  });
  EXPECT_EQ(installed, "Phone systems: first call");
}

TEST_F(ScriptViewScreenTest, BulletinBoardFromTheCallAndFromTheMenu) {
  std::string before, after_call, after_menu;
  Run("<snap board in the call>x<snap board from the menu>x", [&](ContactContext& ctx) {
    StartCall(ctx);
    before = ctx.video.Utf8Lines();
    BulletinBoard(ctx, true);
    after_call = ctx.video.Utf8Lines();
    std::ofstream(dir_.Path("MESSAGE.DAT"), std::ios::trunc);  // emptied
    BulletinBoard(ctx, false);
    after_menu = ctx.video.Utf8Lines();
  });
  const std::string& board = snap("board in the call");
  EXPECT_EQ(Cells(board, 3, 55, 14), "Bulletin Board") << board;
  EXPECT_EQ(TrimRight(Cells(board, 5, 49, 26)), "      SALES BULLETIN");
  EXPECT_EQ(TrimRight(Cells(board, 7, 49, 26)), "Spring offer until 04/30:");
  EXPECT_EQ(Row(board, 25).substr(0, 14), "[Esc] to exit ");
  EXPECT_EQ(PageLabel(board), "═════════") << "no page number on the board";
  EXPECT_EQ(Rows(after_call, 1, 24), Rows(before, 1, 24)) << "from a call: hidden again";
  // An empty MESSAGE.DAT: fifteen blank lines.
  for (int r = 5; r <= 19; ++r)
    EXPECT_EQ(Cells(snap("board from the menu"), r, 49, 26), std::string(26, ' ')) << r;
  EXPECT_EQ(Cells(snap("board from the menu"), 3, 55, 14), "Bulletin Board");
  // From the menu the windows stay for the caller to redraw over.
  EXPECT_EQ(Cells(after_menu, 3, 55, 14), "Bulletin Board");
  EXPECT_EQ(Row(after_menu, 25), std::string(80, ' '));
}

}  // namespace
}  // namespace orv
