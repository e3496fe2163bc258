// The duplicates screen, the merge of a pair field by field and the add
// that names a client the file may hold, as a user walks them on the
// headless front end; then the history window of the merged client paging
// through all twenty calls of the two.

#include <gtest/gtest.h>

#include <filesystem>

#include "contact/clientbrowse.h"
#include "contact/clientmerge.h"
#include "contact/clientpage.h"
#include "contact/duplicatescreen.h"
#include "contact/history.h"
#include "exchange/demodata.h"
#include "tests/contact_fixture.h"
#include "tests/headless_program.h"

namespace orv {
namespace {

HistoryLineParts Call(int day, const std::string& comment) {
  HistoryLineParts p;
  p.date = "11/" + ZeroPad(day, 2) + "/26";
  p.time = "09:" + ZeroPad(day, 2);
  p.minutes = day;
  p.initials = "JQS";
  p.objectives = "3 1";
  p.evaluations = "YNP";
  p.results = "2 9";
  p.comment = comment;
  return p;
}

class DuplicatesScreenTest : public ContactScreenTest {
 protected:
  void SetUp() override {
    ContactScreenTest::SetUp();
    // A4 is BAKER;ANNA (A1) entered again, with another contact; both
    // have ten calls, A1 on the odd days of November, A4 on the even.
    RecordManager rm(store_);
    RecordFile file(rm);
    ASSERT_TRUE(file.Open(StoredClientFile()).ok());
    ASSERT_TRUE(file.Equal(1, "A1").ok());
    std::string a1 = file.record();
    std::string a4 = a1;
    SetField(a4, field::kAccountNumber, "A4");
    SetField(a4, field::kAccountKey, "A4");
    SetField(a4, field::kContact1, "Anna Baker");
    SetField(a4, field::kRecallDate, "");
    for (int i = 0; i < kHistoryLines; ++i) {
      SetField(a1, kFirstHistoryField + i,
               BuildHistoryLine(Call(1 + 2 * i, "odd " + std::to_string(i + 1))));
      SetField(a4, kFirstHistoryField + i,
               BuildHistoryLine(Call(2 + 2 * i, "even " + std::to_string(i + 1))));
    }
    SetHistoryCount(a1, kHistoryLines);
    SetHistoryCount(a4, kHistoryLines);
    ASSERT_TRUE(file.Update(a1, 1).ok());
    ASSERT_TRUE(file.Insert(a4).ok());
    // Carter Tools has a telephone number.
    ASSERT_TRUE(file.Equal(1, "A2").ok());
    std::string a2 = file.record();
    SetField(a2, field::kPhone1, "312-555-0100");
    ASSERT_TRUE(file.Update(a2, 1).ok());
  }
};

using DuplicatesOnEitherStore = OnEitherStore<DuplicatesScreenTest>;

// Options, D: the pair is listed with its score and reasons; Enter opens
// it side by side; the contact is taken from the client that goes; M and Y
// merge; the list has no pair left. Then the survivor's history window
// pages through all twenty calls.
TEST_P(DuplicatesOnEitherStore, ListOpenMergeAndSeeAllTwentyCalls) {
  Run("OD<snap list><Enter><snap pair>S<snap swapped>S<Down><Down><Down><Down><Down><Down><Right>"
      "<snap recall from A4>M<snap confirm>Y<snap merged> <snap none left> ");
  const std::string& list = snap("list");
  EXPECT_NE(Row(list, 1).find("Possible Duplicates"), std::string::npos) << list;
  EXPECT_NE(Row(list, 2).find("1 pair, page 1 of 1"), std::string::npos) << list;
  EXPECT_EQ(Cells(list, 4, 3, 55), "65   BAKER;ANNA               BAKER;ANNA               ")
      << list;
  EXPECT_NE(Row(list, 4).find("same company"), std::string::npos) << list;
  const std::string& pair = snap("pair");
  EXPECT_NE(Row(pair, 1).find("Merge Two Clients"), std::string::npos) << pair;
  EXPECT_NE(Row(pair, 2).find("Score 65: same company \"baker anna\"; same zip and street"),
            std::string::npos)
      << pair;
  EXPECT_NE(Row(pair, 4).find("Stays: A1"), std::string::npos) << pair;
  EXPECT_NE(Row(pair, 4).find("Goes: A4"), std::string::npos) << pair;
  EXPECT_NE(Row(pair, 22).find(
                "Call lines: 10 + 10, all kept: 10 in the record, 10 in the history archive"),
            std::string::npos)
      << pair;
  // S swaps which client stays; S again swaps back.
  EXPECT_NE(Row(snap("swapped"), 4).find("Stays: A4"), std::string::npos) << snap("swapped");
  // The fields: A1 has no contact, so A4's is kept by default; A4 has no
  // recall date, and the person chose that (Right on its row).
  EXPECT_EQ(Cells(pair, 6, 3, 18), "Contact 1         ") << pair;
  EXPECT_EQ(Cells(pair, 6, 51, 11), "\u25BAAnna Baker") << pair;
  EXPECT_EQ(Cells(pair, 11, 3, 11), "Recall Date") << pair;
  EXPECT_EQ(Cells(pair, 11, 22, 9), "\u25BA12/24/26") << pair;
  const std::string& chosen = snap("recall from A4");
  EXPECT_EQ(Cells(chosen, 11, 22, 9), " 12/24/26") << chosen;
  EXPECT_EQ(Cells(chosen, 11, 51, 2), "\u25BA ") << chosen;
  EXPECT_NE(Row(snap("confirm"), 25).find("Merge BAKER;ANNA into BAKER;ANNA (Y/N)? "),
            std::string::npos)
      << snap("confirm");
  EXPECT_NE(Row(snap("merged"), 25).find("Merged: 10 call lines archived"), std::string::npos)
      << snap("merged");
  EXPECT_NE(Row(snap("none left"), 25).find("No clients that may be one client entered twice"),
            std::string::npos)
      << snap("none left");
  const auto names = StoredNames();
  ASSERT_EQ(names.size(), 3u);
  const std::string& survivor = records_["BAKER;ANNA"];
  EXPECT_EQ(TrimRight(GetField(survivor, field::kAccountKey)), "A1");
  EXPECT_EQ(TrimRight(GetField(survivor, field::kContact1)), "Anna Baker");
  EXPECT_EQ(TrimRight(GetField(survivor, field::kRecallDate)), "") << "the value the person chose";
  EXPECT_EQ(TrimRight(GetField(survivor, kFirstHistoryField)).substr(0, 8), "11/11/26");

  // The history window of the survivor: the newest ten, then PgUp to the
  // ten before them.
  Run("<snap newest><PgUp><snap older><Enter><snap zoom>x<PgUp><snap still older><PgDn>"
      "<snap newest again><Esc>",
      [](ContactContext& ctx) {
        ASSERT_EQ(ctx.file->ReadByAccount("A1"), rm::kOk);
        ctx.file->LoadEditCopy();
        ShowClientPage(ctx, "Updating Client");
        HistoryWindow(ctx);
      });
  for (int i = 0; i < kHistoryLines; ++i) {
    EXPECT_EQ(Cells(snap("newest"), 13 + i, 5, 8), "11/" + ZeroPad(11 + i, 2) + "/26") << i;
    EXPECT_EQ(Cells(snap("older"), 13 + i, 5, 8), "11/" + ZeroPad(1 + i, 2) + "/26") << i;
    EXPECT_EQ(Cells(snap("newest again"), 13 + i, 5, 8), Cells(snap("newest"), 13 + i, 5, 8));
  }
  EXPECT_NE(Row(snap("older"), 25).find("Older calls 1/1: [PgUp] older [PgDn] newer"),
            std::string::npos)
      << snap("older");
  EXPECT_EQ(snap("still older"), snap("older")) << "nothing before the oldest page";
  EXPECT_NE(Row(snap("zoom"), 5).find("Detail Zoom"), std::string::npos) << snap("zoom");
  EXPECT_NE(snap("zoom").find("11/10/26"), std::string::npos) << "the bar's call, the newest "
                                                                 "of the page: "
                                                              << snap("zoom");
}

INSTANTIATE_TEST_SUITE_P(Stores, DuplicatesOnEitherStore, ::testing::Values(kSqlite, kPostgres),
                         StoreName);

// The merge undone from the change history screen (the browse menu's E,
// U on the survivor's merge change): both clients come back byte for
// byte. The merged-away client's deletion is not restored on its own.
TEST_F(DuplicatesScreenTest, AMergeIsUndoneFromTheChangeHistory) {
  std::string a1, a4, a1_after, a4_after;
  Run("ED<snap deleted><enter>Y<snap refused><esc><esc>NE<snap survivor>UY<snap undone><esc><esc>",
      [&](ContactContext& ctx) {
        ASSERT_EQ(ctx.file->ReadByAccount("A1"), rm::kOk);
        a1 = ctx.file->record();
        ASSERT_EQ(ctx.file->ReadByAccount("A4"), rm::kOk);
        a4 = ctx.file->record();
        ASSERT_TRUE(MergeClients(*ctx.file, MergePlacesOf(ctx),
                                 ProposeMerge(a1, a4, ctx.history.get()), "DS")
                        .Done());
        ctx.file->First();
        BrowseClients(ctx, {});
        a1_after = ctx.file->ReadByAccount("A1") == rm::kOk ? ctx.file->record() : "";
        a4_after = ctx.file->ReadByAccount("A4") == rm::kOk ? ctx.file->record() : "";
      });
  EXPECT_NE(Row(snap("deleted"), 3).find("A4"), std::string::npos) << snap("deleted");
  EXPECT_NE(snap("refused").find("part of a merge of two clients"), std::string::npos)
      << snap("refused");
  EXPECT_NE(Row(snap("survivor"), 1).find("(A1)"), std::string::npos) << snap("survivor");
  EXPECT_NE(Row(snap("survivor"), 3).find("merge"), std::string::npos) << snap("survivor");
  EXPECT_EQ(a1_after, a1);
  EXPECT_EQ(a4_after, a4);
}

// A read-only station (switch 14 "N") merges nothing and marks nothing.
TEST_F(DuplicatesScreenTest, AReadOnlyStationMergesNothing) {
  ASSERT_EQ(RunShell("cd '" + dir_.path() + "' && '" + BuiltProgram("orvautil") +
                     "' switch 14 N >/dev/null"),
            0);
  Run("OD<Enter>M<snap merge> N<snap mark> <Esc><Esc> ");
  for (const char* name : {"merge", "mark"}) {
    EXPECT_EQ(TrimRight(Row(snap(name), 25)),
              "Read Only - Changes not saved--Press <anykey> to continue")
        << snap(name);
  }
  EXPECT_EQ(StoredNames().size(), 4u);
  EXPECT_FALSE(std::filesystem::exists(dir_.Path("CLIENTS.DUP")));
}

// N and Y: the pair is not one client and never proposed again.
TEST_F(DuplicatesScreenTest, NotOneClientIsNeverProposedAgain) {
  Run("OD<Enter>N<snap asked>Y<snap list again> OD<snap opened again> ");
  EXPECT_NE(Row(snap("asked"), 25).find("Not one client: never propose this pair again (Y/N)? "),
            std::string::npos)
      << snap("asked");
  for (const char* name : {"list again", "opened again"}) {
    EXPECT_NE(Row(snap(name), 25).find("No clients that may be one client entered twice"),
              std::string::npos)
        << snap(name);
  }
  EXPECT_EQ(StoredNames().size(), 4u);
}

// A: a new client the file may hold already is named, with the reasons,
// before it is stored; N goes back to the edit, Y stores it.
TEST_F(DuplicatesScreenTest, AddNamesTheClientItMayBeAndAsks) {
  Run("ACarter Tools<Enter>312 555 0100<Esc>S<snap may be>N<snap back to the edit><Esc>S"
      "<snap asked again>Y");
  const std::string& s = snap("may be");
  EXPECT_NE(Row(s, 16).find("This client may be in the file already"), std::string::npos) << s;
  EXPECT_NE(Row(s, 17).find("A2  Carter Tools Inc  (score"), std::string::npos) << s;
  EXPECT_NE(Row(s, 18).find("same company \"carter tools\""), std::string::npos) << s;
  EXPECT_NE(Row(s, 25).find("Add it anyway (Y/N)? "), std::string::npos) << s;
  EXPECT_EQ(Row(snap("back to the edit"), 16).find("This client may be"), std::string::npos)
      << "the panel is gone: " << snap("back to the edit");
  EXPECT_NE(Row(snap("asked again"), 25).find("Add it anyway (Y/N)? "), std::string::npos);
  const auto names = StoredNames();
  EXPECT_EQ(names.size(), 5u);
  EXPECT_NE(std::find(names.begin(), names.end(), "Carter Tools"), names.end());
}

// A client the file holds nothing like is added without a question.
TEST_F(DuplicatesScreenTest, AddOfAClientLikeNoOtherAsksNothing) {
  Run("AZEBRA;ZOE<Esc>S");
  for (const std::string& shot : shots_.texts()) {
    EXPECT_EQ(shot.find("may be in the file already"), std::string::npos) << shot;
  }
  EXPECT_EQ(StoredNames().size(), 5u);
}

}  // namespace
}  // namespace orv
