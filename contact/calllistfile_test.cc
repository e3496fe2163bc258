/*
 * Checks the list operations and both file formats with lists built in memory and with real files
 * under a TempDir. The helpers tie each entry's account key to its name, so slots that get mixed
 * up between entries show in a comparison. File tests look at the bytes or lines on disk as well
 * as at what a load returns. The table tests of deleting, moving and choosing the next call build
 * a new list for every case, so no case depends on the one before.
 */
#include "contact/calllistfile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/files.h"
#include "tests/test_support.h"

namespace orv {
namespace {

// The number stays empty because AppendEntry fills it in. The key is the name with "K" in front,
// which lets a test work out the key it expects from the name alone.
CallListEntry Entry(const std::string& name, const std::string& status = "      ") {
  return CallListEntry{.number = "",
                       .client_name = name,
                       .date_column = "12/01/26 ",
                       .status = status,
                       .account_key = "K" + name};
}

// Built through AppendEntry so that the entries carry their numbers. The name must be something
// other than "none", or SaveCallList would write no file.
CallList ListOf(const std::vector<std::string>& names) {
  CallList list;
  list.name = "TEST";
  for (const auto& n : names) AppendEntry(list, Entry(n));
  return list;
}

std::vector<std::string> Names(const CallList& list) {
  std::vector<std::string> names;
  for (const auto& e : list.entries) names.push_back(e.client_name);
  return names;
}

// Reads the stored numbers instead of working them out from the positions, so a forgotten
// renumbering makes the comparison fail.
std::vector<std::string> Numbers(const CallList& list) {
  std::vector<std::string> numbers;
  for (const auto& e : list.entries) numbers.push_back(e.number);
  return numbers;
}

// Binary mode keeps CR LF as it stands on disk; text mode could hide the CR on some platforms. A
// file that cannot be opened gives the same empty string as a file of zero length.
std::string RawFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Five slots per entry, numbered, with the numbers the entries carry.
std::vector<std::string> SlotLines(int entries) {
  std::vector<std::string> lines;
  for (int k = 1; k <= entries; ++k) {
    // The braced list needs one common element type, hence the explicit std::string around the
    // plain literals.
    for (const std::string& slot :
         {ShownCount(k), "NAME" + std::to_string(k), std::string("12/01/26 "),
          std::string("      "), "ACC" + std::to_string(k)}) {
      lines.push_back(slot);
    }
  }
  return lines;
}

TEST(CallListFileTest, EntryCountFromTheNumberOfLines) {
  const struct {
    int lines;
    int entries;
  } cases[] = {
      {0, 0},   // a zero-length file is an empty list
      {1, 0},   // the empty line an empty list's save writes
      {10, 2},  // 5n lines without the trailing empty line
      {11, 2},  // with it
      {14, 3},  // the last entry short of its account key
      {9, 2},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines = SlotLines(3);
    // Three entries make 15 lines and no case asks for more, so this only ever cuts. With (L + 1)
    // / 5, 14 lines give 15 / 5 = 3 entries and 11 lines give 12 / 5 = 2.
    lines.resize(static_cast<size_t>(c.lines));
    const CallList list = CallListFromLines("L", lines);
    EXPECT_EQ(list.count(), c.entries) << c.lines << " lines";
    EXPECT_FALSE(list.full);
  }
  const CallList short_last = CallListFromLines("L", [] {
    auto l = SlotLines(3);
    l.resize(14);
    return l;
  }());
  EXPECT_EQ(short_last.entry(3).client_name, "NAME3");
  EXPECT_EQ(short_last.entry(3).account_key, "") << "a missing slot reads as empty";
}

TEST(CallListFileTest, AtMostTheLimitIsTakenFromAFile) {
  const CallList full = CallListFromLines("L", SlotLines(99));
  EXPECT_EQ(full.count(), 99);
  EXPECT_TRUE(full.full);
  // 105 entries are 525 lines, which would give 526 / 5 = 105 entries; the limit cuts this to 99.
  // The surplus is dropped from the end, so entry 99 is still NAME99.
  const CallList over = CallListFromLines("L", SlotLines(105));
  EXPECT_EQ(over.count(), 99);
  EXPECT_TRUE(over.full);
  EXPECT_EQ(over.entry(99).client_name, "NAME99");
}

TEST(CallListFileTest, SaveWritesFiveSlotsPerEntryAndOneEmptyLineInCrLf) {
  TempDir dir;
  const std::string directory = dir.path() + "/";
  CallList list = ListOf({"BAKER;ANNA", "ADAMS;JOHN"});
  list.entry(2).status = "C14:30";
  ASSERT_TRUE(SaveCallList(directory, list));
  // The blanks belong to the format: "1 " keeps its second character and an unmarked status is a
  // line of six blanks. Trimming lines on the way out would break this.
  EXPECT_EQ(RawFile(directory + "TEST.CL"),
            "1 \r\nBAKER;ANNA\r\n12/01/26 \r\n      \r\nKBAKER;ANNA\r\n"
            "2 \r\nADAMS;JOHN\r\n12/01/26 \r\nC14:30\r\nKADAMS;JOHN\r\n"
            "\r\n");
  CallList back;
  ASSERT_TRUE(LoadCallList(directory, "TEST", back));
  EXPECT_EQ(back.name, "TEST");
  EXPECT_EQ(back.entries, list.entries) << "slots come back exactly, blanks included";

  // An empty list saves as its one empty line and loads as empty.
  CallList empty;
  empty.name = "EMPTY";
  ASSERT_TRUE(SaveCallList(directory, empty));
  EXPECT_EQ(RawFile(directory + "EMPTY.CL"), "\r\n");
  // `back` still holds the two entries of the first load, so a count of 0 also shows that loading
  // replaces the old contents.
  ASSERT_TRUE(LoadCallList(directory, "EMPTY", back));
  EXPECT_EQ(back.count(), 0);
}

TEST(CallListFileTest, MissingListFileIsCreatedEmptyAndNoListHasNoFile) {
  TempDir dir;
  const std::string directory = dir.path() + "/";
  CallList list = ListOf({"X"});
  ASSERT_TRUE(LoadCallList(directory, "NEW", list));
  EXPECT_EQ(list.count(), 0);
  EXPECT_EQ(list.name, "NEW");
  ASSERT_TRUE(FileExists(directory + "NEW.CL"));
  // A created file has no bytes, while a saved empty list has one empty line. Both must load as no
  // entries.
  EXPECT_EQ(FileSize(directory + "NEW.CL"), 0);

  CallList none;
  // Having no active list is not a failure: the save reports true although it writes nothing.
  ASSERT_TRUE(SaveCallList(directory, none));
  EXPECT_FALSE(FileExists(directory + "none.CL"));

  // A folder that does not exist can neither be read nor created.
  EXPECT_FALSE(LoadCallList(directory + "missing/", "NEW", list));
  EXPECT_FALSE(SaveCallList(directory + "missing/", ListOf({"A"})));
}

TEST(MasterListFileTest, CreatedWithItsDefaultsWhenMissing) {
  TempDir dir;
  const std::string path = dir.Path("MASTER.CLM");
  MasterList m;
  ASSERT_TRUE(LoadMasterList(path, m));
  // 19 lines in all: the current name, nine names, nine counts. A fresh count is "0" without the
  // blank that ShownCount would add.
  std::vector<std::string> expected = {"none"};
  for (int i = 0; i < 9; ++i) expected.push_back(".");
  for (int i = 0; i < 9; ++i) expected.push_back("0");
  EXPECT_EQ(ReadTextLines(path).value(), expected);
  EXPECT_EQ(m.current_name, "none");
  EXPECT_EQ(m.list_count, 0);
  EXPECT_EQ(m.current_index, 0);
  EXPECT_EQ(m.count(1), "0");
  EXPECT_FALSE(LoadMasterList(dir.Path("missing/MASTER.CLM"), m));
}

TEST(MasterListFileTest, CountAndActivePositionComeFromTheNames) {
  std::vector<std::string> lines = {"WEST", "EAST", "WEST", "NORTH", ".",  "SOUTH", ".",
                                    ".",    ".",    ".",    "7 ",    "12", "3 ",    "0 ",
                                    "5 ",   "0",    "0",    "0",     "0"};
  MasterList m = MasterListFromLines(lines);
  EXPECT_EQ(m.list_count, 3) << "names before the first \".\"";
  // WEST is the second name, so the index is worked out from the first line and is not stored in
  // the file.
  EXPECT_EQ(m.current_index, 2);
  EXPECT_EQ(m.count(2), "12");
  // SOUTH stands behind the first "." and is not counted, yet it must survive being read and
  // written again.
  EXPECT_EQ(MasterListLines(m), lines);

  // A short or damaged file: missing names are empty positions, an empty
  // first line is no active list.
  m = MasterListFromLines({"", "EAST"});
  EXPECT_EQ(m.current_name, "none");
  EXPECT_EQ(m.list_count, 1);
  EXPECT_EQ(m.name(2), ".");
  EXPECT_EQ(m.count(1), "0");

  // Fills all nine positions, so no "." ends the count and it has to stop at the end of the array.
  lines[1] = "A";
  for (int i = 2; i <= 9; ++i) lines[static_cast<size_t>(i)] = "L" + std::to_string(i);
  EXPECT_EQ(MasterListFromLines(lines).list_count, 9);
}

TEST(MasterListFileTest, RemovingANameClosesTheGap) {
  MasterList m = MasterListFromLines({"B", "A", "B", "C", ".", ".", ".", ".", ".", ".", "1 ", "2 ",
                                      "3 ", "0", "0", "0", "0", "0", "0"});
  ASSERT_TRUE(RemoveName(m, 1));
  EXPECT_EQ(m.list_count, 2);
  EXPECT_EQ(m.name(1), "B");
  EXPECT_EQ(m.name(2), "C");
  EXPECT_EQ(m.name(3), ".");
  EXPECT_EQ(m.count(1), "2 ");
  EXPECT_EQ(m.count(2), "3 ");
  // The freed position gets "0 " with its blank, unlike the "0" of positions that were never used.
  EXPECT_EQ(m.count(3), "0 ");
  // Position 3 existed before the removal; the limit is the new list_count of 2, not the size of
  // the array.
  EXPECT_FALSE(RemoveName(m, 3)) << "an empty position";
  EXPECT_FALSE(RemoveName(m, 0));
  EXPECT_EQ(PositionOfName(m, "C"), 2);
  EXPECT_EQ(PositionOfName(m, "A"), 0);
  EXPECT_TRUE(HasName(m, "B"));
}

TEST(CallListTest, TheNinetyNinthAddFillsTheListAndTheHundredthIsRefused) {
  CallList list;
  list.name = "BIG";
  for (int k = 1; k <= 98; ++k) ASSERT_TRUE(AppendEntry(list, Entry("C" + std::to_string(k))));
  EXPECT_FALSE(list.full);
  EXPECT_EQ(list.entry(98).number, "98");
  EXPECT_EQ(list.entry(7).number, "7 ");
  ASSERT_TRUE(AppendEntry(list, Entry("C99")));
  EXPECT_TRUE(list.full);
  // A copy, so that the refused add can be shown to leave every slot of every entry alone.
  const auto before = list.entries;
  EXPECT_FALSE(AppendEntry(list, Entry("C100")));
  EXPECT_EQ(list.entries, before);

  // Moving inside a full list keeps it full; deleting makes room.
  ASSERT_TRUE(MoveEntry(list, 1, 99));
  EXPECT_TRUE(list.full);
  EXPECT_FALSE(AppendEntry(list, Entry("C100")));
  // The count drops to 98, so exactly one more entry fits before the list is full again.
  DeleteEntry(list, 5);
  EXPECT_FALSE(list.full);
  EXPECT_TRUE(AppendEntry(list, Entry("C100")));
  EXPECT_TRUE(list.full);
}

TEST(CallListTest, DeleteRenumbersTheEntriesAfterIt) {
  const struct {
    int k;
    std::vector<std::string> names;
  } cases[] = {
      {1, {"B", "C", "D"}},      {3, {"A", "B", "D"}},
      {4, {"A", "B", "C"}},      {0, {"A", "B", "C", "D"}},  // outside the list: nothing happens
      {5, {"A", "B", "C", "D"}},
  };
  for (const auto& c : cases) {
    CallList list = ListOf({"A", "B", "C", "D"});
    DeleteEntry(list, c.k);
    EXPECT_EQ(Names(list), c.names) << c.k;
    // The expected numbers follow the count after the deletion: removing one of four entries
    // leaves "1 ", "2 ", "3 " without a gap.
    std::vector<std::string> numbers;
    for (int k = 1; k <= list.count(); ++k) numbers.push_back(ShownCount(k));
    EXPECT_EQ(Numbers(list), numbers) << c.k;
  }
}

TEST(CallListTest, MovePlacesTheEntryAtItsTargetAndRenumbers) {
  const struct {
    int from;
    int to;
    bool moved;
    std::vector<std::string> names;
  } cases[] = {
      {1, 4, true, {"B", "C", "D", "A"}},  // to `count`: last
      {4, 1, true, {"D", "A", "B", "C"}},  {2, 3, true, {"A", "C", "B", "D"}},
      {3, 2, true, {"A", "C", "B", "D"}},  {2, 2, true, {"A", "B", "C", "D"}},
      {2, 0, false, {"A", "B", "C", "D"}}, {2, 5, false, {"A", "B", "C", "D"}},  // count + 1
      {0, 1, false, {"A", "B", "C", "D"}},
  };
  for (const auto& c : cases) {
    CallList list = ListOf({"A", "B", "C", "D"});
    // Marks the entry about to move. Position 0 has no entry and would index outside the vector,
    // so that case marks entry 1 instead.
    list.entry(c.from >= 1 ? c.from : 1).status = "Next  ";
    EXPECT_EQ(MoveEntry(list, c.from, c.to), c.moved) << c.from << "->" << c.to;
    EXPECT_EQ(Names(list), c.names) << c.from << "->" << c.to;
    // Holds for refused moves too, since the numbers belong to the positions and not to the
    // entries.
    EXPECT_EQ(Numbers(list), (std::vector<std::string>{"1 ", "2 ", "3 ", "4 "}));
    if (c.moved) {
      EXPECT_EQ(list.entry(c.to).status, "Next  ") << "the entry's slots travel with it";
      EXPECT_EQ(list.entry(c.to).account_key, "K" + c.names[static_cast<size_t>(c.to - 1)]);
    }
  }
}

TEST(CallListTest, NextToCallTakesThreePasses) {
  const struct {
    std::vector<std::string> statuses;
    const char* now;
    std::optional<int> next;
  } cases[] = {
      // Called, call back at 14:30, unmarked.
      {{"Called", "C14:30", "      "}, "14:29", 3},
      {{"Called", "C14:30", "      "}, "14:30", 2},
      {{"Called", "C14:30", "      "}, "16:00", 2},
      // "Next" wins over everything, wherever it stands.
      {{"      ", "C09:00", "Next  "}, "14:00", 3},
      // A call-back not yet due is skipped by the third pass too.
      {{"Called", "C18:00"}, "14:29", std::nullopt},
      {{"Called", "Called"}, "14:29", std::nullopt},
      {{}, "14:29", std::nullopt},
      // The first due call-back, in list order.
      {{"C13:00", "C12:00", "      "}, "13:30", 1},
      // Plain text comparison of the call-back time.
      {{"C9:30", "      "}, "10:00", 2},
  };
  for (const auto& c : cases) {
    CallList list;
    list.name = "T";
    for (const auto& s : c.statuses) AppendEntry(list, Entry("N", s));
    // "Called" has no ":" and so is no call-back, and its "C" also keeps it out of the third pass.
    // In the last case "9:30" sorts after "10:00" because "9" is greater than "1", so the
    // call-back counts as not yet due and the unmarked entry 2 is taken.
    EXPECT_EQ(NextToCall(list, c.now), c.next)
        << c.now << " / " << ::testing::PrintToString(c.statuses);
  }
}

TEST(CallListTest, RecallTimeBecomesACallBackMark) {
  const struct {
    const char* time;
    const char* am_pm;
    const char* status;
  } cases[] = {
      {"02:15", "P", "C14:15"}, {"12:30", "P", "C12:30"}, {"", "", "      "},
      {"", "P", "      "},      {"09:05", "A", "C09:05"}, {"11:59", "P", "C23:59"},
      {"12:00", "A", "C12:00"}, {"00:00", "A", "      "}, {"01:00", " ", "C01:00"},
  };
  for (const auto& c : cases) {
    // "P" adds 12 to hours below 12, so 02:15 becomes 14:15 while 12:30 stays. An empty time gives
    // six blanks even with "P", and a blank flag leaves the hour as it is.
    EXPECT_EQ(RecallStatus(c.time, c.am_pm), c.status) << c.time << " " << c.am_pm;
  }
}

}  // namespace
}  // namespace orv
