// The call lists as a user works them from the main menu: a new list
// filled from the client browse, viewed, edited (move, status mark,
// delete), a second list, and the first one selected again; checked on
// the screen and on the list files.

#include <gtest/gtest.h>

#include "tests/contact_fixture.h"

namespace orv {
namespace {

class CallListScreenTest : public ContactScreenTest {
 protected:
  // The entry rows of the call-list window (rows 9 to 18, columns 26 to
  // 78), trailing blanks dropped, empty rows left out.
  static std::vector<std::string> EntryRows(const std::string& snap) {
    std::vector<std::string> shown;
    for (int r = 9; r <= 18; ++r) {
      const std::string row = TrimRight(Columns(Row(snap, r), 26, 78));
      if (!row.empty()) shown.push_back(row);
    }
    return shown;
  }

  // Screen columns first..last of a snapshot line (UTF-8, one character
  // per column).
  static std::string Columns(const std::string& line, int first, int last) {
    std::string out;
    int column = 0;
    for (size_t i = 0; i < line.size();) {
      const unsigned char c = static_cast<unsigned char>(line[i]);
      const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      ++column;
      if (column >= first && column <= last) out += line.substr(i, n);
      i += n;
    }
    return out;
  }
};

TEST_F(CallListScreenTest, NewFillViewEditAndSelectAList) {
  const std::string keys =
      // Column 2 of the bar; N: a new list.
      "<Left>N<snap new prompt>prospect<Enter>"
      // P: fill it through the search form: fields 1 to 10 as they are,
      // no output, three clients at most from the one shown; begin; the end.
      "P<snap fill><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter>"
      " <Enter><Enter><Enter><Enter>3<Enter><Enter><Enter><Enter><Enter>"
      // V: view, zoom the second entry, leave.
      "V<snap view><Down><Enter><snap zoom>x<Esc>"
      // R: edit. Entry 2 moves to 3; entry 1 is marked next; entry 2 is
      // deleted after a stray key at the question; E saves and leaves.
      "R<Down><Esc><snap commands>M<snap move prompt>3<Enter><snap moved>"
      "<Esc>S<snap marks>N<snap marked>"
      "<Down><Esc>D<snap question>xY<snap deleted><Esc>E"
      // N: a second list, which becomes the active one.
      "NSECOND<Enter><snap second>"
      // A: select the first list again.
      "A<snap choose>1<snap selected>"
      // V: the first list as it was left.
      "V<snap again><Esc>"
      // Exit to DOS.
      "<Right><Right><Right>EY3";
  Run(keys);
  const std::string& new_prompt = snap("new prompt");
  EXPECT_NE(Row(new_prompt, 25).find("Name of new Call List: "), std::string::npos) << new_prompt;

  const std::string& fill = snap("fill");
  EXPECT_NE(Row(fill, 1).find("Client Search"), std::string::npos) << fill;
  EXPECT_NE(Row(fill, 10).find("Fill Call List"), std::string::npos) << fill;
  EXPECT_NE(Row(fill, 10).find("ADAMS;JOHN"), std::string::npos) << "the client shown";
  EXPECT_NE(Row(fill, 14).find("PROSPECT [0]"), std::string::npos) << "the list being filled";

  const std::string& view = snap("view");
  EXPECT_EQ(EntryRows(view), (std::vector<std::string>{
                                 "1   ADAMS;JOHN                      12/22/26n",
                                 "2   BAKER;ANNA                      12/22/26n",
                                 "3   Carter Tools Inc                12/22/26n",
                             }))
      << view;
  EXPECT_NE(Row(view, 20).find("PROSPECT"), std::string::npos) << view;
  EXPECT_NE(Row(view, 20).find("Names in list 3"), std::string::npos) << view;
  EXPECT_NE(Row(view, 25).find("to highlight Client.  "), std::string::npos) << view;

  const std::string& zoom = snap("zoom");
  EXPECT_NE(Row(zoom, 10).find("BAKER;ANNA"), std::string::npos) << zoom;
  EXPECT_NE(Row(zoom, 25).find("Recall Date: 12/24/26  Time:"), std::string::npos) << zoom;
  EXPECT_NE(Row(zoom, 25).find("Press <anykey> to continue"), std::string::npos);

  const std::string& commands = snap("commands");
  EXPECT_NE(Row(commands, 13).find("Add Clients"), std::string::npos) << commands;
  EXPECT_NE(Row(commands, 17).find("End and Save"), std::string::npos) << commands;

  const std::string& move_prompt = snap("move prompt");
  EXPECT_NE(Row(move_prompt, 25).find("Move to what ##? "), std::string::npos) << move_prompt;
  const std::string& moved = snap("moved");
  EXPECT_EQ(EntryRows(moved), (std::vector<std::string>{
                                  "1   ADAMS;JOHN                      12/22/26n",
                                  "2   Carter Tools Inc                12/22/26n",
                                  "3   BAKER;ANNA                      12/22/26n",
                              }))
      << moved;

  const std::string& marks = snap("marks");
  EXPECT_NE(Row(marks, 15).find("Called"), std::string::npos) << marks;
  EXPECT_NE(Row(marks, 18).find("Reset All Marks"), std::string::npos) << marks;
  const std::string& marked = snap("marked");
  EXPECT_EQ(EntryRows(marked)[0], "1   ADAMS;JOHN                      12/22/26n  Next") << marked;

  const std::string& question = snap("question");
  EXPECT_NE(Row(question, 25).find("Delete: Carter Tools Inc (Y/N)? "), std::string::npos)
      << question;
  const std::string& deleted = snap("deleted");
  EXPECT_EQ(EntryRows(deleted), (std::vector<std::string>{
                                    "1   ADAMS;JOHN                      12/22/26n  Next",
                                    "2   BAKER;ANNA                      12/22/26n",
                                }))
      << deleted;
  EXPECT_NE(Row(deleted, 20).find("Names in list 2"), std::string::npos) << deleted;

  const std::string& second = snap("second");
  EXPECT_NE(Row(second, 20).find("SECOND"), std::string::npos) << second;
  EXPECT_NE(Row(second, 20).find("Names in list 0"), std::string::npos) << second;

  const std::string& choose = snap("choose");
  EXPECT_NE(Row(choose, 10).find("PROSPECT  2"), std::string::npos) << choose;
  EXPECT_NE(Row(choose, 11).find("SECOND    0"), std::string::npos) << choose;
  EXPECT_NE(Row(choose, 12).find(".         0"), std::string::npos) << choose;

  const std::string& selected = snap("selected");
  EXPECT_NE(Row(selected, 20).find("PROSPECT"), std::string::npos) << selected;
  EXPECT_NE(Row(selected, 20).find("Names in list 2"), std::string::npos) << selected;

  const std::string& again = snap("again");
  EXPECT_EQ(EntryRows(again), EntryRows(deleted)) << again;
  EXPECT_NE(Row(again, 20).find("PROSPECT"), std::string::npos) << again;

  // The files as the exit left them.
  const auto list = Lines("PROSPECT.CL");
  ASSERT_EQ(list.size(), 11u);
  EXPECT_EQ(TrimRight(list[1]), "ADAMS;JOHN");
  EXPECT_EQ(list[3], "Next  ");
  EXPECT_EQ(TrimRight(list[4]), "A3");
  EXPECT_EQ(list[5], "2 ");
  EXPECT_EQ(TrimRight(list[6]), "BAKER;ANNA");
  EXPECT_EQ(list[10], "");
  EXPECT_EQ(Lines("SECOND.CL"), std::vector<std::string>{""});
  const auto master = Lines("MASTER.CLM");
  ASSERT_EQ(master.size(), 19u);
  EXPECT_EQ(master[0], "PROSPECT");
  EXPECT_EQ(master[1], "PROSPECT");
  EXPECT_EQ(master[2], "SECOND");
  EXPECT_EQ(master[3], ".");
  EXPECT_EQ(master[10], "2 ");
  EXPECT_EQ(master[11], "0 ");
}

}  // namespace
}  // namespace orv
