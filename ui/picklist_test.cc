#include "ui/picklist.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/clock.h"
#include "platform/keyscript.h"
#include "platform/terminal_headless.h"

namespace orv {
namespace {

// Three items on rows 10 to 12 from column 26, bars 5 cells wide, current
// item 70h and the others 06h.
constexpr PickListLayout kList = {.items = 3,
                                  .current_attr = 0x70,
                                  .other_attr = 0x06,
                                  .column = 26,
                                  .base_row = 8,
                                  .letters = "SEQ",
                                  .width = 5};

struct PickRun {
  PickResult result;
  std::string bars;  // per item row: 'C' current attribute, 'o' other, '?' neither
  bool cursor_visible = true;
};

PickRun RunList(std::string_view keys, int start, const PickListLayout& list = kList) {
  auto clock = MakeFixedClock(DateTime{2026, 12, 22, 10, 0, 0});
  HeadlessTerminal terminal(ParseKeyScript(keys, "test"), *clock);
  Station station(terminal, kSystemMenuScreen);
  for (int k = 1; k <= list.items; ++k) {
    station.kit.Recolour(PickListRow(list, k), list.column, list.width, list.other_attr);
  }
  station.video.SetCursorVisible(true);
  PickRun run;
  run.result = RunPickList(station, list, start);
  for (int k = 1; k <= list.items; ++k) {
    const int row = PickListRow(list, k);
    char mark = 0;
    for (int c = list.column; c < list.column + list.width; ++c) {
      const uint8_t a = station.video.CellAt(row, c).attr;
      const char m = a == list.current_attr ? 'C' : a == list.other_attr ? 'o' : '?';
      mark = mark == 0 || mark == m ? m : '?';
    }
    // The cells either side of the bar are never touched.
    if (station.video.CellAt(row, list.column - 1).attr == list.current_attr ||
        station.video.CellAt(row, list.column + list.width).attr == list.current_attr) {
      mark = '!';
    }
    run.bars += mark;
  }
  run.cursor_visible = station.video.image().cursor.visible;
  return run;
}

TEST(PickListTest, KeysMoveTheBarAndChooseAnItem) {
  const struct {
    std::string_view keys;
    int start;
    int item;
    Key last;
    std::string bars;
  } cases[] = {
      {"<Enter>", 1, 1, Key::Char('S'), "Coo"},
      {"<Down><Down><Enter>", 1, 3, Key::Char('Q'), "ooC"},
      {"<Down><Down><Down><Enter>", 1, 1, Key::Char('S'), "Coo"},  // Down wraps to the first
      {"<Up><Enter>", 1, 3, Key::Char('Q'), "ooC"},                // Up wraps to the last
      {"e", 1, 2, Key::Char('E'), "oCo"},                          // letters in either case
      {"Q", 2, 3, Key::Char('Q'), "ooC"},
      {"x7<Left><F1><Enter>", 2, 2, Key::Char('E'), "oCo"},  // other keys do nothing
      {"<Down><Esc>", 1, 2, Key::Char(kEscChar), "oCo"},
      {"<Enter>", 9, 1, Key::Char('S'), "Coo"},  // a start outside the list: item 1
  };
  for (const auto& c : cases) {
    const PickRun r = RunList(c.keys, c.start);
    EXPECT_EQ(r.result.item, c.item) << c.keys;
    EXPECT_EQ(r.result.last_key, c.last) << c.keys;
    EXPECT_EQ(r.bars, c.bars) << c.keys;
    EXPECT_FALSE(r.cursor_visible) << c.keys;
  }
  EXPECT_TRUE(RunList("<Esc>", 1).result.Escaped());
  EXPECT_EQ(RunList("q", 1).result.Letter(), 'Q');
}

TEST(PickListTest, AClickMovesTheBarAndADoubleClickChooses) {
  // Items on rows 10 to 12, their bars on columns 26 to 30.
  const struct {
    std::string_view keys;
    int item;
    Key last;
    std::string bars;
  } cases[] = {
      {"<click 12 26><Enter>", 3, Key::Char('Q'), "ooC"},
      {"<click 11 30><dclick 11 30>", 2, Key::Char('E'), "oCo"},
      {"<dclick 12 28>", 3, Key::Char('Q'), "ooC"},  // the second press alone chooses too
      // Beside the bars, and on a row without an item: nothing moves.
      {"<click 11 25><click 11 31><click 13 26><dclick 9 27><Enter>", 1, Key::Char('S'), "Coo"},
  };
  for (const auto& c : cases) {
    const PickRun r = RunList(c.keys, 1);
    EXPECT_EQ(r.result.item, c.item) << c.keys;
    EXPECT_EQ(r.result.last_key, c.last) << c.keys;
    EXPECT_EQ(r.bars, c.bars) << c.keys;
  }
}

TEST(PickListTest, APagedListEndsOnThePageKeys) {
  PickListLayout paged = kList;
  paged.paged = true;
  paged.letters = "";
  const struct {
    std::string_view keys;
    int item;
    int page;
    bool chosen;
  } cases[] = {
      {"<Down><PgDn>", 2, 1, false},
      {"<PgUp>", 1, -1, false},
      {"<Up><Enter>", 3, 0, true},  // no letters: Enter chooses the item
      {"<Esc>", 1, 0, false},
  };
  for (const auto& c : cases) {
    const PickRun r = RunList(c.keys, 1, paged);
    EXPECT_EQ(r.result.item, c.item) << c.keys;
    EXPECT_EQ(r.result.Paged(), c.page) << c.keys;
    EXPECT_EQ(r.result.Chosen(), c.chosen) << c.keys;
  }
  // A list that is not paged takes no page keys.
  const PickRun plain = RunList("<PgDn><Down><Enter>", 1);
  EXPECT_EQ(plain.result.item, 2);
  EXPECT_EQ(plain.result.last_key, Key::Char('E'));
}

TEST(PickListTest, ALetterBeyondTheItemsIsIgnored) {
  // Ten letters for a list of two: only the first two choose.
  PickListLayout two = kList;
  two.items = 2;
  two.letters = "FCMNYDSOPW";
  const PickRun r = RunList("m<Down>c", 1, two);
  EXPECT_EQ(r.result.item, 2);
  EXPECT_EQ(r.result.last_key, Key::Char('C'));
  EXPECT_EQ(r.bars, "oC");
}

}  // namespace
}  // namespace orv
