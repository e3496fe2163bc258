#include "ui/highlightmenu.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/clock.h"
#include "platform/keyscript.h"
#include "platform/terminal_headless.h"

namespace orv {
namespace {

// A menu of three items on rows 5 to 7 and an exit key: A runs and opens
// the menu again, B runs and leaves, X has no item.
struct Counts {
  std::string ran;
};

MenuNext Again(Counts& c, char key) {
  c.ran += key;
  return MenuNext::kMenu;
}

MenuNext Leave(Counts& c, char key) {
  c.ran += key;
  return MenuNext::kLeave;
}

constexpr auto kRows = ConsecutiveRows<5, 3>();
constexpr MenuItem<Counts> kItems[] = {{'A', Again}, {'B', Leave}, {'C', Again}};
constexpr Menu<Counts> kMenu = {
    .layout = {.rows = kRows, .column = 10, .width = 6, .hot_keys = "ABCX"},
    .items = kItems,
};

struct RunResult {
  MenuResult result;
  std::string ran;
  int item;
};

RunResult RunKeys(const Menu<Counts>& menu, std::string_view keys, int item) {
  auto clock = MakeFixedClock(DateTime{2026, 12, 22, 10, 0, 0});
  HeadlessTerminal terminal(ParseKeyScript(keys, "test"), *clock);
  Station station(terminal, kContactManagerScreen);
  Counts counts;
  const MenuResult r = RunMenu(station, menu, counts, &item);
  return {r, counts.ran, item};
}

TEST(RunMenuTest, ItemsRunUntilOneLeavesAndTheItemChosenIsKept) {
  const struct {
    std::string_view keys;
    int start;
    bool left;
    char key;
    std::string ran;
    int item;
  } cases[] = {
      {"ACb", 1, false, 'B', "ACB", 2},  // hot keys, lower case too
      {"<Enter><Down><Enter>", 1, false, 'B', "AB", 2},
      {"<Up><Enter><Esc>", 1, true, 0, "C", 3},  // the bar wraps; Esc leaves
      {"x", 3, false, 'X', "", 3},               // an exit key without an item
      {"A/", 2, true, 0, "A", 1},                // "/" leaves like Esc
  };
  for (const auto& c : cases) {
    const RunResult r = RunKeys(kMenu, c.keys, c.start);
    EXPECT_EQ(r.result.left, c.left) << c.keys;
    EXPECT_EQ(r.result.key, c.key) << c.keys;
    EXPECT_EQ(r.ran, c.ran) << c.keys;
    EXPECT_EQ(r.item, c.item) << c.keys;
  }
}

TEST(RunMenuTest, AClickMovesTheBarAndADoubleClickChoosesTheItem) {
  // The bars: rows 5 to 7, columns 10 to 15.
  const struct {
    std::string_view keys;
    std::string ran;
    int item;
  } cases[] = {
      {"<click 6 10><Enter>", "B", 2},             // moved by the click, chosen by Enter
      {"<click 7 15><dclick 7 15><Esc>", "C", 3},  // a double click chooses
      {"<click 5 12><click 5 12><Esc>", "", 1},    // a second plain click does not
      // Beside the bars, and below the last item: the bar stays on item 2.
      {"<click 6 9><click 6 16><dclick 8 10><Enter>", "B", 2},
  };
  for (const auto& c : cases) {
    const RunResult r = RunKeys(kMenu, c.keys, 2);
    EXPECT_EQ(r.ran, c.ran) << c.keys;
    EXPECT_EQ(r.item, c.item) << c.keys;
  }
}

TEST(RunMenuTest, AMenuThatIgnoresEscOrReopensAtTheFirstItem) {
  Menu<Counts> stays = kMenu;
  stays.stay_on_esc = true;
  // Esc on item 3 opens the menu again at the item chosen last (2).
  RunResult r = RunKeys(stays, "<Down><Esc><Enter>", 2);
  EXPECT_EQ(r.ran, "B");
  EXPECT_FALSE(r.result.left);

  Menu<Counts> first = kMenu;
  first.reopen_at_first = true;
  r = RunKeys(first, "C<Enter><Esc>", 2);
  EXPECT_EQ(r.ran, "CA");
  EXPECT_TRUE(r.result.left);
}

}  // namespace
}  // namespace orv
