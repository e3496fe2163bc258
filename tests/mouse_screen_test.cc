// The mouse in the contact manager, walked as a user would on the
// headless front end: the menu bar's names and items, a call list's
// entries and its command menu clicked and double-clicked, and clicks
// beside all of them that change nothing.

#include <gtest/gtest.h>

#include "tests/contact_fixture.h"

namespace orv {
namespace {

// The bar names on row 4 ("Call Lists" from column 15, "Exit" from 58);
// item k of a pull-down on row 5 + k; the call-list window's entries on
// rows 9 to 18; the revising window's command menu items on rows 13 to 17 from column 4.
constexpr const char* kMouseWalk =
    // Column 2 by its name, item 3 (View) by a click: the bar moves there.
    "<click 4 15><snap column 2><click 8 20><snap item 3>"
    // A click beside the pull-down and one on the open column's name
    // change nothing.
    "<click 14 70><click 4 16><snap beside>"
    // N: a new list, filled with three clients as in the call-list test.
    "NPROSPECT<Enter>"
    "P<Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter>"
    " <Enter><Enter><Enter><Enter>3<Enter><Enter><Enter><Enter><Enter>"
    // The bar stands on P: a click on View moves there, a second click on
    // the highlighted item runs it.
    "<click 8 20><click 8 20><snap view>"
    // Entry 2 clicked, Enter zooms it.
    "<click 10 40><Enter><snap zoom 2>x"
    // Entry 3 double-clicked: zoomed at once.
    "<click 11 40><dclick 11 40><snap zoom 3>x"
    // A click on a blank row and one left of the entries: the bar stays on
    // entry 3, which Enter zooms.
    "<click 14 40><click 10 10><Enter><snap still 3>x"
    // Esc leaves the view; Revise (item 4) by a double click, Esc there
    // opens the command menu; a double click on End and Save leaves.
    "<Esc><click 9 20><dclick 9 20><Esc><snap commands><click 17 8><dclick 17 8><snap left list>"
    // The Exit column by its name, its item double-clicked; exit to DOS.
    // (The first press chooses the only item, highlighted already; the
    // second press of the double click is dropped, not taken as the
    // answer to the question the item asks.)
    "<click 4 58><click 6 60><dclick 6 60><snap exit question>Y3";

TEST_F(ContactScreenTest, TheMouseOpensColumnsMovesBarsAndChooses) {
  Run(kMouseWalk);
  EXPECT_NE(Row(snap("column 2"), 25).find("Choose which call list is the active one"),
            std::string::npos)
      << snap("column 2");
  EXPECT_NE(Row(snap("item 3"), 25).find("View the active call list"), std::string::npos)
      << snap("item 3");
  EXPECT_EQ(snap("beside"), snap("item 3"));

  const std::string& view = snap("view");
  EXPECT_NE(Row(view, 25).find("to highlight Client.  "), std::string::npos) << view;
  EXPECT_NE(Row(view, 9).find("ADAMS;JOHN"), std::string::npos) << view;

  EXPECT_NE(Row(snap("zoom 2"), 10).find("BAKER;ANNA"), std::string::npos) << snap("zoom 2");
  EXPECT_NE(Row(snap("zoom 3"), 10).find("Carter Tools Inc"), std::string::npos) << snap("zoom 3");
  EXPECT_EQ(snap("still 3"), snap("zoom 3"));

  EXPECT_NE(Row(snap("commands"), 17).find("End and Save"), std::string::npos) << snap("commands");
  // End and Save: back on the main menu, on Revise.
  EXPECT_NE(Row(snap("left list"), 25).find("Edit the active call list"), std::string::npos)
      << snap("left list");
  EXPECT_NE(Row(snap("exit question"), 25).find("Are you sure (Y/N)?"), std::string::npos)
      << snap("exit question");
  EXPECT_EQ(status_, 0) << "the exit menu ended the program";
}

}  // namespace
}  // namespace orv
