// The client history window on the headless front end: a user opens it
// over the client page, moves the bar, zooms into calls, edits a line and
// erases the history; checked on the screen and on both working copies of
// the record.

#include <gtest/gtest.h>

#include "contact/clientpage.h"
#include "contact/history.h"
#include "exchange/demodata.h"
#include "platform/cp437.h"
#include "tests/contact_fixture.h"

namespace orv {
namespace {

// `length` characters of a snapshot row from `column` on (snapshots are
// UTF-8; frames and glyphs take more than one byte).
std::string Rows(const std::string& snap, int first, int last) {
  std::string out;
  for (int r = first; r <= last; ++r) out += ContactScreenTest::Row(snap, r) + "\n";
  return out;
}

HistoryLineParts Call(int day, std::string comment) {
  HistoryLineParts p;
  p.date = "12/" + ZeroPad(day, 2) + "/26";
  p.time = "09:" + ZeroPad(day, 2);
  p.minutes = day;
  p.initials = "JQS";
  p.objectives = "3 1";
  p.evaluations = "YNP";
  p.results = "2 9";
  p.comment = std::move(comment);
  return p;
}

const std::string kPrompt =
    "[Esc] to Exit   or  [\u2191] [\u2193] to highlight & Press [\u25C4\u2500\u2518] for "
    "Detail Zoom";
const std::string kNoHistory = "No Client History...Press <anykey> to continue ";

class HistoryScreenTest : public ContactScreenTest {
 protected:
  // The shown client gets `lines` as its history (count `count`, or the
  // number of lines) and its client page is drawn.
  static void Prepare(ContactContext& ctx, const std::vector<std::string>& lines,
                      const char* count = nullptr) {
    std::string& rec = ctx.file->record();
    for (size_t i = 0; i < 10; ++i) {
      SetField(rec, kFirstHistoryField + static_cast<int>(i), i < lines.size() ? lines[i] : "");
    }
    if (count != nullptr) {
      rec.replace(kHistoryCountOffset, 2, count);
    } else {
      SetHistoryCount(rec, static_cast<int>(lines.size()));
    }
    ctx.file->LoadEditCopy();
    ShowClientPage(ctx, "Updating Client");
  }

  static std::vector<std::string> ThreeCalls() {
    return {BuildHistoryLine(Call(1, "First call")), BuildHistoryLine(Call(2, "Second call")),
            BuildHistoryLine(Call(3, "Third call"))};
  }
};

TEST_F(HistoryScreenTest, CountZeroNeverReachesTheLineMenu) {
  // Stale lines behind a count of "00" are not calls.
  for (const char* count : {"00", "0 ", "  "}) {
    bool returned = false;
    std::string before, after;
    Run("<snap no history>x", [&](ContactContext& ctx) {
      Prepare(ctx, ThreeCalls(), count);
      before = ctx.video.Utf8Lines();
      HistoryWindow(ctx);
      returned = true;
      after = ctx.video.Utf8Lines();
    });
    EXPECT_EQ(Row(snap("no history"), 25).substr(0, kNoHistory.size()), kNoHistory) << count;
    EXPECT_EQ(Cells(snap("no history"), 13, 5, 8), "12/01/26") << "the lines are drawn first";
    EXPECT_EQ(Cells(snap("no history"), 12, 24, 10), "══════════") << "no name: no menu";
    EXPECT_TRUE(returned) << "one key leaves";
    EXPECT_EQ(Rows(after, 1, 24), Rows(before, 1, 24)) << "the window is gone";
    for (const auto& s : shots_.texts()) {
      EXPECT_EQ(s.find("Detail Zoom"), std::string::npos) << count;
    }
  }
}

TEST_F(HistoryScreenTest, ShowsTheCallsAndLeavesWithEsc) {
  std::string before, after;
  const std::string first = BuildHistoryLine(Call(1, "First call"));
  Run("<snap lines><Down><snap moved><Esc>", [&](ContactContext& ctx) {
    Prepare(ctx, ThreeCalls());
    before = ctx.video.Utf8Lines();
    HistoryWindow(ctx);
    EXPECT_FALSE(ctx.station.suppress_menu_help) << "help lines on again";
    after = ctx.video.Utf8Lines();
  });
  const std::string& s = snap("lines");
  EXPECT_NE(Row(s, 12).find("Call History"), std::string::npos) << s;
  EXPECT_EQ(Cells(s, 12, 24, 11), "ADAMS;JOHN ") << s;
  EXPECT_EQ(Cells(s, 13, 5, 74), first);
  EXPECT_EQ(Cells(s, 15, 5, 10), "12/03/26  ");
  EXPECT_EQ(Cells(s, 16, 5, 74), std::string(74, ' '));
  EXPECT_EQ(Cells(s, 23, 5, 4), "Date");
  // Help lines are off while the menu is open: the prompt stays after a move.
  for (const char* name : {"lines", "moved"}) {
    EXPECT_EQ(Row(snap(name), 25).substr(0, kPrompt.size()), kPrompt) << snap(name);
  }
  EXPECT_EQ(Rows(after, 1, 24), Rows(before, 1, 24));
}

TEST_F(HistoryScreenTest, DetailZoomOfADigitAndOfTheBar) {
  HistoryLineParts p = Call(2, "Wants a quote");
  p.objectives = "34 ";
  p.evaluations = "YP ";
  p.results = "1 2";
  p.letter = "07";
  p.follow_up = "-L-----";
  p.memo_pages = "31--";
  p.call_type = ' ';
  std::vector<std::string> lines = ThreeCalls();
  lines[1] = BuildHistoryLine(p);
  Run("<snap menu><Enter><snap zoom of the bar>x<snap back>2<snap zoom of line 2>x<Up><Enter>"
      "<snap zoom of line 1>x<Esc>",
      [&](ContactContext& ctx) {
        Prepare(ctx, lines);
        ctx.file->edit()[65] = "Budget for the new office";
        ctx.file->edit()[73] = "Delivery in March";
        HistoryWindow(ctx);
      });
  const std::string& zoom = snap("zoom of line 2");
  EXPECT_NE(Row(zoom, 5).find("Detail Zoom"), std::string::npos) << zoom;
  const struct {
    int row, column;
    std::string text;
  } want[] = {
      {12, 16, "12/02/26"},       {13, 16, "09:02"},
      {14, 16, "002 Minute(s)"},  {15, 16, "JQS"},
      {16, 16, "Quote price"},  // objective 3 of the control file
      {16, 36, "Close sale"},     {17, 16, "Yes"},
      {17, 36, "Partial"},        {17, 56, "---"},
      {18, 16, "Sale made"},  // result 1
      {18, 56, "Meeting set"},    {19, 16, "-------"},
      {19, 25, "FmLt#07"},        {19, 34, "-------"},
      {19, 70, "-------"},        {20, 16, "Budget for the"},
      {20, 48, "Delivery in Ma"}, {21, 4, "Call Type :"},
      {21, 16, "Live Call"},      {22, 4, "Comment   :"},
      {22, 16, "Wants a quote"},
  };
  for (const auto& w : want) {
    EXPECT_EQ(Cells(zoom, w.row, w.column, static_cast<int>(DecodeUtf8(w.text)->size())), w.text)
        << "row " << w.row << " column " << w.column << "\n"
        << zoom;
  }
  EXPECT_EQ(Row(zoom, 25).substr(0, 27), "Press <anykey> to continue ");
  // The zoom's frame meets the history window's beside it, the rows the
  // program draws below the zoom window included.
  EXPECT_EQ(FrameFaults(zoom), std::vector<std::string>()) << zoom;
  EXPECT_EQ(Cells(zoom, 23, 2, 3), "╚╩═");
  EXPECT_EQ(Cells(zoom, 12, 2, 2), "╔╣");
  // Closing the zoom gives back the history window as it was, the rows
  // below the zoom window included.
  EXPECT_EQ(Rows(snap("back"), 1, 24), Rows(snap("menu"), 1, 24));
  EXPECT_EQ(Row(snap("back"), 25).substr(0, kPrompt.size()), kPrompt);
  // Enter zooms the line under the bar: the newest at first, then the
  // line chosen last (2) moved up once.
  EXPECT_EQ(Cells(snap("zoom of the bar"), 12, 16, 8), "12/03/26") << snap("zoom of the bar");
  EXPECT_EQ(Cells(snap("zoom of line 1"), 12, 16, 8), "12/01/26") << snap("zoom of line 1");
}

TEST_F(HistoryScreenTest, TenLinesDigitZeroAndDigitsBeyondTheCount) {
  std::vector<std::string> ten;
  for (int d = 1; d <= 10; ++d) ten.push_back(BuildHistoryLine(Call(d, "Call")));
  Run("0<snap line 10>x<Esc>", [&](ContactContext& ctx) {
    Prepare(ctx, ten);
    HistoryWindow(ctx);
  });
  EXPECT_EQ(Cells(snap("line 10"), 12, 16, 8), "12/10/26") << "0 is line 10";

  Run("5<snap line 5><Esc>", [&](ContactContext& ctx) {
    Prepare(ctx, {ThreeCalls()[0], ThreeCalls()[1]});
    HistoryWindow(ctx);
  });
  EXPECT_EQ(Row(snap("line 5"), 5).find("Detail Zoom"), std::string::npos) << "no line 5";
  EXPECT_EQ(Row(snap("line 5"), 25).substr(0, kPrompt.size()), kPrompt);
}

TEST_F(HistoryScreenTest, EraseAsksUntilYesOrNoThenReportsNoHistory) {
  std::string record_after;
  FieldValues edit_after;
  Run("C<snap question>x<snap asked again>N<snap menu>C<snap question again>Y<snap erased>k"
      "<snap reopened>k",
      [&](ContactContext& ctx) {
        Prepare(ctx, ThreeCalls());
        HistoryWindow(ctx);
        record_after = ctx.file->record();
        edit_after = ctx.file->edit();
        HistoryWindow(ctx);  // opened again
      });
  const std::string question = "Erase entire History Window (Y/N)? ";
  EXPECT_EQ(Row(snap("question"), 25).substr(0, question.size()), question);
  EXPECT_EQ(Row(snap("asked again"), 25).substr(0, question.size()), question) << "x asks again";
  EXPECT_EQ(Row(snap("menu"), 25).substr(0, kPrompt.size()), kPrompt) << "N: the menu";
  EXPECT_EQ(Cells(snap("menu"), 13, 5, 8), "12/01/26") << "N erases nothing";
  EXPECT_EQ(Row(snap("erased"), 25).substr(0, kNoHistory.size()), kNoHistory);
  for (int r = 13; r <= 22; ++r) EXPECT_EQ(Cells(snap("erased"), r, 5, 74), std::string(74, ' '));
  EXPECT_EQ(Row(snap("reopened"), 25).substr(0, kNoHistory.size()), kNoHistory) << "reopened";

  EXPECT_EQ(HistoryCount(record_after), "00");
  for (int n = kFirstHistoryField; n <= kLastHistoryField; ++n) {
    EXPECT_EQ(GetField(record_after, n), std::string(74, ' ')) << n;
    EXPECT_EQ(edit_after[static_cast<size_t>(n)], "") << n;
  }
}

TEST_F(HistoryScreenTest, EditOneLineInBothCopies) {
  // Up to line 2, E, End, typed text (not upper-cased), Enter. Then line 3
  // is edited and left with Esc: it keeps its text.
  std::string record_after;
  FieldValues edit_after;
  Run("<Up>E<End> ok<Enter><snap edited><Down>E<End>zz<Esc><snap left with Esc><Esc>",
      [&](ContactContext& ctx) {
        Prepare(ctx, ThreeCalls());
        HistoryWindow(ctx);
        record_after = ctx.file->record();
        edit_after = ctx.file->edit();
      });
  const std::string edited = TrimRight(ThreeCalls()[1]) + " ok";
  EXPECT_EQ(edit_after[56], edited);
  EXPECT_EQ(GetField(record_after, 56), FitWidth(edited, 74));
  EXPECT_EQ(Cells(snap("edited"), 14, 5, 74), FitWidth(edited, 74)) << snap("edited");
  EXPECT_EQ(edit_after[57], TrimRight(ThreeCalls()[2])) << "Esc keeps the old text";
  EXPECT_EQ(GetField(record_after, 57), ThreeCalls()[2]);
  EXPECT_EQ(Cells(snap("left with Esc"), 15, 5, 74), ThreeCalls()[2]);
  EXPECT_EQ(HistoryCount(record_after), "3 ") << "the count stays";
}

}  // namespace
}  // namespace orv
