#pragma once
// The pull-down menu bar a program opens on: a row of columns (the contact
// manager's five, the system menu's seven sections), each with its
// pull-down window of items, one hot key each. The arrows (and "," and
// ".") move between columns and items, a hot key of the open column or
// Enter chooses. A program declares its bar as data: the layout of the
// columns and one table of items, each its column, its hot key and the
// function it runs; a column's hot keys are those of its items in table
// order, so the keys and the functions can never disagree.
//
// Where the two programs' bars differ, the layout says how: the contact
// manager's shows help lines and has a help window on F1, the system
// menu's marks the open section's name on the bar and waits with the
// cursor on the message row.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ui/station.h"

namespace orv {

// One column of a bar: where its items' highlight stands and its window.
struct PullDownColumn {
  int item_column = 1;  // the screen column the highlight of every item starts at
  int window = 0;       // the pull-down window, shown while the column is open
  // Where the bar names the column: these cells of the bar's name row. A
  // click there opens the column; with PullDownLayout::mark_open_name they
  // take the name colour while the column is open. Width 0: no name.
  int name_column = 0;
  int name_width = 0;
};

// The constant part of a bar.
struct PullDownLayout {
  std::span<const PullDownColumn> columns;
  int first_item_row = 1;       // screen row of item 1; item k stands k - 1 rows lower
  int bar_width = 20;           // cells the highlight covers
  uint8_t item_attr = 0x70;     // the highlighted item
  int name_row = 0;             // the row of the column names (PullDownColumn::name_*)
  bool mark_open_name = false;  // the open column's name takes name_attr
  uint8_t name_attr = 0;
  // F1 shows this window until a key is pressed (0: F1 does nothing).
  int help_window = 0;
  // Help lines: after every key that does not choose, the help line of the
  // item (menu number = column) when the run asks for them; the key with
  // code 205 edits it; choosing clears the message line.
  bool help_lines = false;
  // The cursor waits visible at the start of the message row; else it is
  // hidden while the bar is up.
  bool cursor_on_message_row = false;

  int ColumnCount() const { return static_cast<int>(columns.size()); }
  int WindowOf(int column) const { return columns[static_cast<size_t>(column - 1)].window; }
};

// Where a bar stands: the open column and its highlighted item, both from
// 1. Kept by the program between openings.
struct PullDownPlace {
  int column = 1;
  int item = 1;
};

// Opens the bar at `place` (column within the bar; an item outside the
// column becomes 1) and runs it until an item is chosen: returns its hot
// key, `place` standing on it. The mouse: a click on a column's name opens
// it, a click on an item moves the highlight there, a double click (or a
// click on the item highlighted already) chooses it; a click elsewhere
// does what Esc does there, which is nothing, since one column is always
// open. `hot_keys` holds each column's keys, one
// per item in screen order. `key_only` holds each column's keys that
// choose without an item of their own on the screen (empty: none); such a
// key leaves the highlight where it stands. The chosen column's window
// stays up.
char ChoosePullDownKey(Station& station, const PullDownLayout& layout,
                       std::span<const std::string> hot_keys, PullDownPlace& place,
                       bool show_help_lines, std::span<const std::string> key_only = {});

// One item of a bar and what it runs on the program's state.
// A key-only item has no row in the pull-down: its hot key chooses it
// while its column is open (a command the window has no room for).
template <class Context>
struct PullDownItem {
  int column;
  char key;
  void (*run)(Context&);
  bool key_only = false;
};

// A bar declared as data.
template <class Context>
struct PullDownBar {
  PullDownLayout layout;
  std::span<const PullDownItem<Context>> items;

  // The hot keys of `column`: its items' keys in table order, those with
  // a row of their own (`key_only` false) or the key-only ones.
  std::string HotKeys(int column, bool key_only = false) const {
    std::string keys;
    for (const PullDownItem<Context>& i : items) {
      if (i.column == column && i.key_only == key_only) keys += i.key;
    }
    return keys;
  }

  // Runs the bar (ChoosePullDownKey) and returns the item chosen.
  const PullDownItem<Context>& Choose(Station& station, PullDownPlace& place,
                                      bool show_help_lines) const {
    std::vector<std::string> keys, key_only;
    for (int c = 1; c <= layout.ColumnCount(); ++c) {
      keys.push_back(HotKeys(c));
      key_only.push_back(HotKeys(c, true));
    }
    const char key = ChoosePullDownKey(station, layout, keys, place, show_help_lines, key_only);
    for (const PullDownItem<Context>& i : items) {
      if (i.column == place.column && i.key == key) return i;
    }
    throw std::logic_error("a pull-down key without its item");
  }
};

// What a bar's table must hold: every item in a column of the layout, hot
// keys that are capitals or digits (keys are upper-cased before the test,
// and "," and "." move the bar), no key twice in a column, no column
// without an item. Meant for a static_assert beside each table.
template <class Context>
constexpr bool ItemsFitTheBar(const PullDownBar<Context>& bar) {
  const int columns = static_cast<int>(bar.layout.columns.size());
  for (int c = 1; c <= columns; ++c) {
    bool any = false;
    for (const PullDownItem<Context>& i : bar.items) any = any || (i.column == c && !i.key_only);
    if (!any) return false;
  }
  for (size_t n = 0; n < bar.items.size(); ++n) {
    const PullDownItem<Context>& i = bar.items[n];
    if (i.column < 1 || i.column > columns || i.run == nullptr) return false;
    if (!((i.key >= 'A' && i.key <= 'Z') || (i.key >= '0' && i.key <= '9'))) return false;
    for (size_t m = 0; m < n; ++m) {
      if (bar.items[m].column == i.column && bar.items[m].key == i.key) return false;
    }
  }
  return true;
}

}  // namespace orv
