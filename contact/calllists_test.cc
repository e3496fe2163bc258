// The call-list operations on a started contact manager: what they do to
// the lists in memory, to the list files and to the master list.

#include "contact/calllists.h"

#include <gtest/gtest.h>

#include "client/clientrecord.h"
#include "contact/calllistmenu.h"
#include "contact/calllistwindow.h"
#include "contact/statusmarks.h"
#include "platform/files.h"
#include "tests/contact_fixture.h"

namespace orv {
namespace {

// Each RunLists starts the contact manager anew on the files in dir_, so a test can write files,
// run, and then read what the run left behind. Values needed after a run are copied out of the
// context inside the body.
class CallListsTest : public ContactScreenTest {
 protected:
  // Starts the contact manager (which loads the call lists) with `keys`
  // and runs `body`.
  std::vector<std::string> RunLists(const std::string& keys,
                                    const std::function<void(ContactContext&)>& body) {
    return Run(keys, body);
  }

  // Reads client `account` into the record buffer.
  static void Read(ContactContext& c, const std::string& account) {
    // A failed ASSERT leaves only this helper, not the test that called it; the account in the
    // message tells which read went wrong.
    ASSERT_EQ(c.file->ReadByAccount(account), rm::kOk) << account;
  }

  // Names are stored padded to 30 characters, so they are trimmed for comparison.
  static std::vector<std::string> Names(const CallList& list) {
    std::vector<std::string> names;
    for (const auto& e : list.entries) names.push_back(TrimRight(e.client_name));
    return names;
  }

  // A master list file with these names, `current` active, and list files
  // holding the given clients (by account).
  void WriteLists(const std::string& current,
                  const std::vector<std::pair<std::string, std::vector<std::string>>>& lists) {
    // Only the current name is set, not its index: finding the position is left to the loading
    // under test. Lists take positions 1, 2, 3 in the order given, which the keys typed in the
    // tests rely on.
    MasterList m = DefaultMasterList();
    m.current_name = current;
    int i = 0;
    for (const auto& [name, accounts] : lists) {
      ++i;
      m.name(i) = name;
      m.count(i) = ShownCount(static_cast<int>(accounts.size()));
      CallList l;
      l.name = name;
      for (const auto& a : accounts) {
        // "CLIENT A1" is deliberately not the name in the client file (BAKER;ANNA), so an entry
        // loaded from a list file can be told from one added from a record. The accounts need not
        // exist as clients.
        AppendEntry(l, CallListEntry{.number = "",
                                     .client_name = FitWidth("CLIENT " + a, 30),
                                     .date_column = "12/01/26 ",
                                     .status = "      ",
                                     .account_key = FitWidth(a, 20)});
      }
      ASSERT_TRUE(SaveCallList(dir_.path() + "/", l));
    }
    ASSERT_TRUE(SaveMasterList(dir_.Path("MASTER.CLM"), m));
  }
};

TEST_F(CallListsTest, StartUpCreatesTheMasterListAndLoadsTheActiveList) {
  int count = -1;
  std::string name;
  RunLists("", [&](ContactContext& c) {
    name = c.calls.active.name;
    count = c.calls.active.count();
  });
  EXPECT_EQ(name, "none");
  EXPECT_EQ(count, 0);
  // One line for the current name, nine for the list names and nine for their counts: 1 + 9 + 9 =
  // 19. The names are therefore at index 1 to 9 and the counts at 10 to 18.
  ASSERT_EQ(Lines("MASTER.CLM").size(), 19u);
  EXPECT_EQ(Lines("MASTER.CLM")[0], "none");

  WriteLists("EAST", {{"WEST", {"A1"}}, {"EAST", {"A1", "A2", "A3"}}});
  RunLists("", [&](ContactContext& c) {
    name = c.calls.active.name;
    count = c.calls.active.count();
    // EAST was written second, so its name alone must lead to index 2.
    EXPECT_EQ(c.calls.master.current_index, 2);
    EXPECT_EQ(c.calls.master.list_count, 2);
  });
  EXPECT_EQ(name, "EAST");
  EXPECT_EQ(count, 3);

  // The active list's file is missing: it is created empty.
  std::filesystem::remove(dir_.Path("EAST.CL"));
  // The master still names EAST, so this start asks for a file that is gone.
  RunLists("", [&](ContactContext& c) { count = c.calls.active.count(); });
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(FileExists(dir_.Path("EAST.CL")));
}

// With calling hours set, a client added from a search on the recall date
// is marked with the moment its recall, in the client's own time, comes
// due at the station: 2 p.m. in Chicago on the Monday after the US change
// to summer time is 20:00 in Berlin, where the change is two weeks later;
// the week before, 21:00. Being outside its hours now (03:05 there) does
// not move a later call-back.
TEST_F(CallListsTest, ARecallInTheClientsTimeIsMarkedInTheStationsTime) {
  const ScopedStationZone station("Europe/Berlin");
  // Setting hours brings in both halves of the case: the recall is converted to the station's
  // time, and the hours check runs on the entry after it is marked.
  ASSERT_TRUE(WriteTextLines(dir_.Path("CALLING.DAT"), {"HOURS=0900-2000"}));
  WriteLists("WEST", {{"WEST", {}}});
  std::vector<std::string> marks;
  RunLists("", [&](ContactContext& c) {
    // Recall dates are written year first, unlike the month-first dates of the history lines and
    // the date column.
    for (const char* date : {"27/03/15", "27/03/08"}) {
      Read(c, "A1");  // zip 60601
      // The changes are made in the record buffer alone, which is what AddClientToList reads;
      // nothing is written to the client file.
      SetField(c.file->record(), field::kRecallDate, date);
      SetField(c.file->record(), field::kRecallTime, "02:00");
      SetField(c.file->record(), field::kRecallAmPm, "P");
      AddClientToList(c, true);
    }
    for (const auto& e : c.calls.active.entries) marks.push_back(e.status);
  });
  // At 03:05 in Chicago the client opens at 09:00, which is 16:00 in Berlin in December. Both
  // marks are later than that, so neither is replaced by "C16:00".
  EXPECT_EQ(marks, (std::vector<std::string>{"C20:00", "C21:00"}));
}

TEST_F(CallListsTest, AddTakesNameLastCallDateAndAccountOfTheRecordRead) {
  WriteLists("WEST", {{"WEST", {}}});
  std::vector<CallListEntry> entries;
  std::string shown_count;
  RunLists("", [&](ContactContext& c) {
    Read(c, "A1");  // no history
    AddClientToList(c, false);
    Read(c, "A2");
    std::string& rec = c.file->record();
    // Two history lines in neighbouring fields and a count of 2: the entry must take its date from
    // field 56, the second. The count has to be set as well, because the latest line is found by
    // it and not by looking for filled fields.
    SetField(rec, 55, "11/02/26  09:15  004 DS");
    SetField(rec, 56, "12/03/26  10:20  010 DS");
    SetHistoryCount(rec, 2);
    AddClientToList(c, false);
    // From a search on the recall date: the recall time as a call-back.
    Read(c, "A3");
    // `rec` refers to the record buffer itself, so after the read it stands for A3 and no longer
    // for A2.
    SetField(rec, field::kRecallTime, "02:15");
    SetField(rec, field::kRecallAmPm, "P");
    AddClientToList(c, true);
    // "P" is still set, so this is half past noon, which must stay 12:30 and not become 24:30.
    SetField(rec, field::kRecallTime, "12:30");
    AddClientToList(c, true);
    // With no recall time there is nothing to call back at, and the entry gets a blank status even
    // though it comes from a recall search.
    SetField(rec, field::kRecallTime, "");
    SetField(rec, field::kRecallAmPm, "");
    AddClientToList(c, true);
    entries = c.calls.active.entries;
    shown_count = c.calls.master.count(1);
    // Saved without clearing, so the list is written while its entries remain in memory.
    SaveCallLists(c, false);
  });
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[0].number, "1 ");
  EXPECT_EQ(entries[0].client_name, FitWidth("BAKER;ANNA", 30)) << "kept with its blanks";
  EXPECT_EQ(entries[0].date_column, "12/22/26n") << "no history: today + n";
  EXPECT_EQ(entries[0].status, "      ");
  EXPECT_EQ(entries[0].account_key, FitWidth("A1", 20));
  EXPECT_EQ(entries[1].date_column, "12/03/26 ") << "the latest history line";
  EXPECT_EQ(entries[2].status, "C14:15");
  EXPECT_EQ(entries[3].status, "C12:30");
  EXPECT_EQ(entries[4].status, "      ");
  EXPECT_EQ(shown_count, "5 ");
  const auto lines = Lines("WEST.CL");
  // Five lines for each entry and an empty one at the end: 5 * 5 + 1 = 26. The status of the third
  // entry is at 2 * 5 + 3 = 13.
  ASSERT_EQ(lines.size(), 26u);
  EXPECT_EQ(lines[13], "C14:15");
  EXPECT_EQ(lines[25], "");
  // Index 10 is the count of the list in position 1.
  EXPECT_EQ(Lines("MASTER.CLM")[10], "5 ");
}

TEST_F(CallListsTest, TheHundredthAddShowsTheLimitAndLeavesTheListAlone) {
  WriteLists("BIG", {{"BIG", {}}});
  bool full_at_99 = false;
  int count = 0;
  std::vector<CallListEntry> before, after;
  // The screen is taken while the notice waits for a key, and "x" is the key that lets the run go
  // on.
  const auto snaps = RunLists("<snap>x", [&](ContactContext& c) {
    Read(c, "A2");
    // The same client is added over and over, which works because a list does not refuse a client
    // it already holds.
    for (int k = 1; k <= 99; ++k) AddClientToList(c, false);
    // The flag must be set by the 99th entry itself, not by the first add that is turned away.
    full_at_99 = c.calls.active.full;
    before = c.calls.active.entries;
    AddClientToList(c, false);  // waits for a key
    after = c.calls.active.entries;
    count = c.calls.active.count();
  });
  EXPECT_TRUE(full_at_99);
  EXPECT_EQ(count, 99);
  // Compares whole entries, so a change to an existing entry would show as well as an extra one.
  EXPECT_EQ(after, before);
  ASSERT_GE(snaps.size(), 1u);
  EXPECT_NE(Row(snaps[0], 25).find("Limit of:  99  names in Call List has been reached--"),
            std::string::npos)
      << snaps[0];
  EXPECT_NE(Row(snaps[0], 25).find("Press <anykey> to continue"), std::string::npos);
}

TEST_F(CallListsTest, AddWithoutAnActiveListAddsNothing) {
  int count = -1;
  const auto snaps = RunLists("<snap>x", [&](ContactContext& c) {
    Read(c, "A1");
    AddClientToList(c, false);
    count = c.calls.active.count();
  });
  EXPECT_EQ(count, 0);
  // "none" is a name only; neither the start nor the exit may turn it into a list file.
  EXPECT_FALSE(FileExists(dir_.Path("none.CL")));
  ASSERT_GE(snaps.size(), 1u);
  EXPECT_NE(Row(snaps[0], 25).find("No Call List is active--"), std::string::npos) << snaps[0];
}

TEST_F(CallListsTest, NextToCallFollowsTheClock) {
  WriteLists("DAY", {{"DAY", {"A1", "A2", "A3"}}});
  std::vector<std::optional<int>> found;
  RunLists("", [&](ContactContext& c) {
    // Entry 1 is called and entry 2 waits until 14:30, so entry 3, still unmarked, is the only one
    // to call before then.
    MarkCalled(c, 1);
    MarkCallBack(c, 2, "14:30");
    // The clock is moved inside one run, since FindNextToCall reads it at each call and the marks
    // have to stay the same.
    c.clock.Set(DateTime{2026, 12, 22, 14, 29, 0});
    found.push_back(FindNextToCall(c));
    c.clock.Set(DateTime{2026, 12, 22, 14, 30, 0});
    found.push_back(FindNextToCall(c));
    MarkCalled(c, 2);
    // A missing client counts as called too, which leaves no entry to find.
    MarkClientMissing(c, 3);
    found.push_back(FindNextToCall(c));
    EXPECT_EQ(c.calls.active.entry(1).status, "Called");
    EXPECT_EQ(c.calls.active.entry(1).date_column, "12/22/26");
    EXPECT_EQ(c.calls.active.entry(3).date_column, "Deleted");
    MarkCalled(c, 4);  // outside the list: nothing happens
    EXPECT_EQ(c.calls.active.count(), 3);
  });
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0], 3) << "14:29: the call-back is not due yet";
  EXPECT_EQ(found[1], 2) << "14:30: the call-back entry";
  EXPECT_EQ(found[2], std::nullopt);
}

TEST_F(CallListsTest, DeletingTheActiveListMakesTheFirstRemainingActive) {
  WriteLists("EAST", {{"WEST", {"A1"}}, {"EAST", {"A1", "A2"}}, {"NORTH", {"A3"}}});
  std::string active;
  int count = -1;
  // Position 2 (EAST), then Y.
  RunLists("2Y", [&](ContactContext& c) {
    DeleteList(c);
    active = c.calls.active.name;
    count = c.calls.active.count();
    // The active list was in position 2; after its deletion the active one is WEST in position 1,
    // loaded from its own file with one entry.
    EXPECT_EQ(c.calls.master.current_index, 1);
    EXPECT_EQ(c.calls.master.list_count, 2);
  });
  EXPECT_EQ(active, "WEST");
  EXPECT_EQ(count, 1);
  EXPECT_FALSE(FileExists(dir_.Path("EAST.CL")));
  const auto m = Lines("MASTER.CLM");
  ASSERT_EQ(m.size(), 19u);
  EXPECT_EQ(m[0], "WEST");
  EXPECT_EQ(m[1], "WEST");
  // NORTH moves up from position 3 to 2 and its count moves with it, from index 12 to 11. The
  // freed last place holds "." as its name and "0 " as its count.
  EXPECT_EQ(m[2], "NORTH");
  EXPECT_EQ(m[3], ".");
  EXPECT_EQ(m[11], "1 ");
  EXPECT_EQ(m[12], "0 ");
}

TEST_F(CallListsTest, DeletingAnotherListKeepsTheActiveListsEntries) {
  WriteLists("EAST", {{"WEST", {"A1"}}, {"EAST", {"A1", "A2"}}});
  std::vector<std::string> names;
  RunLists("1Y", [&](ContactContext& c) {
    DeleteList(c);
    names = Names(c.calls.active);
    EXPECT_EQ(c.calls.active.name, "EAST");
    // EAST slides from position 2 to 1 when WEST goes, so the index must follow although the
    // active list itself does not change.
    EXPECT_EQ(c.calls.master.current_index, 1);
  });
  EXPECT_EQ(names, (std::vector<std::string>{"CLIENT A1", "CLIENT A2"}));
  EXPECT_FALSE(FileExists(dir_.Path("WEST.CL")));
  // Two entries make 2 * 5 + 1 = 11 lines, so the list was saved whole after the deletion.
  EXPECT_EQ(Lines("EAST.CL").size(), 11u);
}

TEST_F(CallListsTest, DeletingTheLastListLeavesNone) {
  WriteLists("ONLY", {{"ONLY", {"A1", "A2"}}});
  std::string active;
  int count = -1, index = -1, lists = -1;
  RunLists("<Enter>Y", [&](ContactContext& c) {
    DeleteList(c);
    active = c.calls.active.name;
    count = c.calls.active.count();
    index = c.calls.master.current_index;
    lists = c.calls.master.list_count;
  });
  EXPECT_EQ(active, "none");
  EXPECT_EQ(count, 0);
  // Index 0 means no position at all; UpdateShownCount passes it over.
  EXPECT_EQ(index, 0);
  EXPECT_EQ(lists, 0);
  EXPECT_FALSE(FileExists(dir_.Path("ONLY.CL")));
  EXPECT_FALSE(FileExists(dir_.Path("none.CL")));
  EXPECT_EQ(Lines("MASTER.CLM")[0], "none");
  EXPECT_EQ(Lines("MASTER.CLM")[1], ".");
}

TEST_F(CallListsTest, DeleteAskedAndRefusedChangesNothing) {
  WriteLists("EAST", {{"WEST", {"A1"}}, {"EAST", {"A1", "A2"}}});
  const auto before = Lines("MASTER.CLM");
  RunLists("1N<Esc>", [&](ContactContext& c) {
    DeleteList(c);  // 1, then N
    DeleteList(c);  // Esc
    EXPECT_EQ(c.calls.active.count(), 2);
  });
  // The run saves the master again when it ends, so equal lines mean the lists in memory did not
  // change either.
  EXPECT_EQ(Lines("MASTER.CLM"), before);
  EXPECT_TRUE(FileExists(dir_.Path("WEST.CL")));
}

TEST_F(CallListsTest, NewListRefusesDuplicatesAndATenthList) {
  WriteLists("EAST", {{"WEST", {"A1"}}, {"EAST", {"A1", "A2"}}});
  std::vector<std::string> snaps_rows;
  const auto snaps =
      RunLists("west<Enter><snap>x<Esc>  <Enter>SOUTH<Enter>", [&](ContactContext& c) {
        // The four calls share one string of keys: each takes its part up to its own Enter or Esc,
        // and the first also the "x" that ends its notice. A call that took a key too many would
        // upset those after it.
        NewList(c);  // "WEST" (typed letters are upper-cased) exists
        NewList(c);  // Esc
        NewList(c);  // blanks only
        EXPECT_EQ(c.calls.master.list_count, 2);
        NewList(c);  // SOUTH
        EXPECT_EQ(c.calls.active.name, "SOUTH");
        EXPECT_EQ(c.calls.active.count(), 0);
        // The new list takes the next free position after WEST and EAST.
        EXPECT_EQ(c.calls.master.current_index, 3);
        EXPECT_EQ(c.calls.master.count(3), "0 ");
        // The count of the list that was active before must survive the change to SOUTH.
        EXPECT_EQ(c.calls.master.count(2), "2 ");
      });
  ASSERT_GE(snaps.size(), 1u);
  EXPECT_NE(Row(snaps[0], 25).find("That Call List already exists!--"), std::string::npos)
      << snaps[0];
  EXPECT_TRUE(FileExists(dir_.Path("SOUTH.CL")));
  EXPECT_EQ(Lines("EAST.CL").size(), 11u) << "the previous list saved";
  EXPECT_EQ(Lines("MASTER.CLM")[0], "SOUTH");
  EXPECT_EQ(Lines("MASTER.CLM")[3], "SOUTH");

  std::vector<std::pair<std::string, std::vector<std::string>>> nine;
  // Nine names fill every place in the master, so a tenth has nowhere to go and the refusal must
  // come before a name is asked for.
  for (int i = 1; i <= 9; ++i) nine.push_back({"L" + std::to_string(i), {}});
  WriteLists("L1", nine);
  const auto full = RunLists("<snap>x", [&](ContactContext& c) { NewList(c); });
  ASSERT_GE(full.size(), 1u);
  EXPECT_NE(Row(full[0], 25).find("No room for more Call Lists. Use Delete to make room-"),
            std::string::npos)
      << full[0];
}

TEST_F(CallListsTest, SelectSavesThePreviousListAndLoadsTheChosenOne) {
  WriteLists("WEST", {{"WEST", {"A1"}}, {"EAST", {"A1", "A2"}}});
  std::string active;
  std::vector<std::string> names;
  RunLists("2", [&](ContactContext& c) {
    Read(c, "A3");
    // WEST goes from one entry to two, and its count in the master changes at once, before any
    // file is written.
    AddClientToList(c, false);  // WEST now has two entries, in memory only
    SelectList(c);
    active = c.calls.active.name;
    names = Names(c.calls.active);
  });
  EXPECT_EQ(active, "EAST");
  EXPECT_EQ(names, (std::vector<std::string>{"CLIENT A1", "CLIENT A2"}));
  // Two entries give 2 * 5 + 1 = 11 lines; with the new entry lost there would be 6.
  EXPECT_EQ(Lines("WEST.CL").size(), 11u) << "the previous list saved with its new entry";
  const auto m = Lines("MASTER.CLM");
  EXPECT_EQ(m[0], "EAST");
  // WEST is in position 1, so its count is at index 10 and must show the added entry although EAST
  // is now active.
  EXPECT_EQ(m[10], "2 ");
}

TEST_F(CallListsTest, GeneralObjectiveIsWrittenIntoEveryClientOfTheList) {
  // GONE has no client record and stands between two that have one, so the test also shows that a
  // missing client does not stop the work on those after it.
  WriteLists("DAY", {{"DAY", {"A1", "GONE", "A3"}}});
  RunLists("3<Enter>PRICING<Enter>", [&](ContactContext& c) { SetGeneralObjective(c); });
  StoredNames();
  EXPECT_EQ(TrimRight(GetField(records_["BAKER;ANNA"], 35)), "3");
  EXPECT_EQ(TrimRight(GetField(records_["BAKER;ANNA"], 36)), "PRICING");
  EXPECT_EQ(TrimRight(GetField(records_["ADAMS;JOHN"], 36)), "PRICING");
  EXPECT_EQ(TrimRight(GetField(records_["Carter Tools Inc"], 35)), "") << "not on the list";

  // An empty answer takes the objective's text from the control file.
  RunLists("2<Enter><Enter>", [&](ContactContext& c) { SetGeneralObjective(c); });
  StoredNames();
  EXPECT_EQ(TrimRight(GetField(records_["ADAMS;JOHN"], 35)), "2");
  EXPECT_EQ(TrimRight(GetField(records_["ADAMS;JOHN"], 36)), "Set meeting");

  // 0 or Esc end at once.
  RunLists("0<Enter>", [&](ContactContext& c) { SetGeneralObjective(c); });
  // Esc at the text, after a number was entered, must drop the number too; the check below still
  // finds the "2" of the earlier run.
  RunLists("5<Enter><Esc>", [&](ContactContext& c) { SetGeneralObjective(c); });
  StoredNames();
  EXPECT_EQ(TrimRight(GetField(records_["ADAMS;JOHN"], 35)), "2");
}

TEST_F(CallListsTest, WindowKeysMoveTheBarAndScrollTheRows) {
  std::vector<std::string> accounts;
  // With 25 entries the list is longer than the window and its length is no multiple of a page, so
  // the last page is a short one.
  for (int k = 1; k <= 25; ++k) accounts.push_back("X" + std::to_string(k));
  WriteLists("LONG", {{"LONG", accounts}});
  // Each case: keys, then Esc; the entry highlighted when the window is
  // left and the entry on the first row.
  const struct {
    // The window shows ten rows, so the bar is always between `top` and `top` + 9. One PgDn from
    // entry 1 gives entry 11 with rows 2 to 11; a third stops at 25 with rows 16 to 25. In the
    // last case ten steps down from 14 reach 24, and the top becomes 24 - 9 = 15.
    const char* keys;
    int entry;
    int top;
  } cases[] = {
      {"", 1, 1},
      {"<Up>", 1, 1},
      {"<PgUp>", 1, 1},
      {"<Down><Down>", 3, 1},
      {"<PgDn>", 11, 2},  // the bar goes to the last row
      {"<PgDn><PgDn>", 21, 12},
      {"<PgDn><PgDn><PgDn><Down>", 25, 16},
      {"<PgDn><PgDn><PgDn><PgUp>", 15, 15},  // the bar goes to the first row
      {"<PgDn><PgDn><PgDn><PgUp><Up>", 14, 14},
      {"<PgDn><PgDn><PgDn><PgUp><Up><Down><Down><Down><Down><Down><Down><Down><Down><Down><Down>",
       24, 15},
  };
  for (const auto& c : cases) {
    int left_on = -1;
    const auto snaps = RunLists(std::string(c.keys) + "<snap><Esc>",
                                [&](ContactContext& ctx) { left_on = BrowseList(ctx, nullptr); });
    EXPECT_EQ(left_on, c.entry) << c.keys;
    ASSERT_GE(snaps.size(), 1u) << c.keys;
    // Screen row 9 is the first row of the list. The blank after the name is part of the search,
    // so "X1" does not match a row showing "X12".
    EXPECT_NE(
        Row(snaps[0], 9)
            .find(FitWidth(std::to_string(c.top), 2) + "  CLIENT X" + std::to_string(c.top) + " "),
        std::string::npos)
        << c.keys << "\n"
        << snaps[0];
  }
}

TEST_F(CallListsTest, StatusMarksForOneEntryOrAll) {
  WriteLists("DAY", {{"DAY", {"A1", "A2", "A3"}}});
  // C, N and U act on entry 1 and leave the others alone, so two entries may both be "Next". The
  // fourth menu line and R clear all entries, but only after Y.
  const struct {
    const char* keys;
    bool browse_only;
    std::vector<std::string> statuses;
  } cases[] = {
      {"C", false, {"Called", "C14:30", "Next  "}},
      {"N", false, {"Next  ", "C14:30", "Next  "}},
      {"U", false, {"      ", "C14:30", "Next  "}},
      {"<Down><Down><Down><Enter>Y", false, {"      ", "      ", "      "}},
      {"RN", false, {"Called", "C14:30", "Next  "}},
      {"R", true, {"Called", "C14:30", "Next  "}},  // not while only browsing
      {"<Esc>", false, {"Called", "C14:30", "Next  "}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> statuses;
    std::string date;
    RunLists(c.keys, [&](ContactContext& ctx) {
      // Each run saves the list when it ends and the next case loads it again, so all three
      // statuses must be set afresh here.
      MarkCalled(ctx, 1);
      MarkCallBack(ctx, 2, "14:30");
      ctx.calls.active.entry(3).status = "Next  ";
      // MarkCalled has just put today's date here; the older date replaces it so that the check
      // for "C" can tell whether the menu set today's date itself.
      ctx.calls.active.entry(1).date_column = "12/01/26 ";
      StatusMarkMenu(ctx, 1, c.browse_only);
      for (const auto& e : ctx.calls.active.entries) statuses.push_back(e.status);
      date = ctx.calls.active.entry(1).date_column;
    });
    EXPECT_EQ(statuses, c.statuses) << c.keys;
    if (std::string(c.keys) == "C") {
      EXPECT_EQ(date, "12/22/26") << "called today";
    }
  }
}

TEST_F(CallListsTest, ZoomOfAClientNoLongerInTheFile) {
  WriteLists("DAY", {{"DAY", {"GONE", "A1"}}});
  // The first Enter zooms GONE and brings the notice, which "x" ends; Down moves to A1, whose zoom
  // is taken next, closed by "x", and Esc leaves the window.
  const auto snaps = RunLists("<Enter><snap>x<Down><Enter><snap>x<Esc>",
                              [&](ContactContext& ctx) { BrowseList(ctx, nullptr); });
  ASSERT_GE(snaps.size(), 2u);
  EXPECT_NE(Row(snaps[0], 25).find("Highlighted Record is not in the Client file--"),
            std::string::npos)
      << snaps[0];
  EXPECT_NE(Row(snaps[1], 10).find("BAKER;ANNA"), std::string::npos) << snaps[1];
  EXPECT_NE(Row(snaps[1], 25).find("Recall Date: 12/24/26"), std::string::npos) << snaps[1];
}

TEST_F(CallListsTest, CommandsSwitchedOffDoNothing) {
  WriteLists("DAY", {{"DAY", {"A1"}}});
  bool returned = false;
  // No keys: a command that asked or waited would end the run first.
  RunLists("", [&](ContactContext& ctx) {
    // Each of these settings turns off one of the three commands that follow; there is a list with
    // an entry, so an empty list is not what stops them.
    ctx.config.switches.Set(10, "N");
    ctx.config.switches.Set(11, "N");
    ctx.config.control.SetLine(31, "N");
    EditList(ctx);
    DeleteList(ctx);
    SetGeneralObjective(ctx);
    ctx.calls.active = CallList{};
    FillList(ctx);  // no active list
    // The default master holds no lists, so SelectList has nothing to offer and must return
    // without asking.
    ctx.calls.master = DefaultMasterList();
    SelectList(ctx);  // no lists
    // Reached only if none of the commands waited for a key, which the check after the run relies
    // on.
    returned = true;
  });
  EXPECT_TRUE(returned);
}

}  // namespace
}  // namespace orv
