/*
 * Drives a row of pull-down windows by keys and clicks until something is chosen, and returns its
 * hot key. Column and item are references into the caller's `place`, so a move shows there at once
 * and stays after the return. The helpers that open, switch and move share that place and two
 * highlight bars; the loop turns a key into one of them, then refreshes the help line. Layout and
 * hot keys run parallel by column, so `hot_keys` needs an entry for each column.
 */
#include "ui/pulldownbar.h"

#include "ui/helpline.h"
#include "ui/highlightmenu.h"

namespace orv {

char ChoosePullDownKey(Station& station, const PullDownLayout& layout,
                       std::span<const std::string> hot_keys, PullDownPlace& place,
                       bool show_help_lines, std::span<const std::string> key_only) {
  ScreenKit& kit = station.kit;
  int& column = place.column;
  int& item = place.item;
  const int columns = layout.ColumnCount();
  auto open_column = [&]() -> const PullDownColumn& {
    return layout.columns[static_cast<size_t>(column - 1)];
  };
  auto keys = [&]() -> std::string_view { return hot_keys[static_cast<size_t>(column - 1)]; };
  auto items = [&] { return static_cast<int>(keys().size()); };
  // Only the item is corrected here; the column serves as an index as it stands, so it must lie
  // from 1 to ColumnCount().
  if (item < 1 || item > items()) item = 1;

  HighlightBar item_bar(kit);
  HighlightBar name_bar(kit);
  auto paint = [&] {
    item_bar.Paint(layout.first_item_row + item - 1, open_column().item_column, layout.bar_width,
                   layout.item_attr);
  };
  auto open = [&] {
    const PullDownColumn& c = open_column();
    if (layout.mark_open_name && c.name_width > 0)
      name_bar.Paint(layout.name_row, c.name_column, c.name_width, layout.name_attr);
    kit.ShowWindow(c.window);
    paint();
  };
  // The order matters: the bars are left while the old window still stands, and HideWindow needs
  // the old column before `column` changes.
  auto switch_to = [&](int next) {
    item_bar.Leave();
    name_bar.Leave();
    kit.HideWindow(open_column().window);
    column = next;
    item = 1;
    open();
  };
  auto move_to = [&](int next) {
    item_bar.Leave();
    item = next;
    paint();
  };
  auto choose = [&] {
    if (layout.help_lines) station.line.ClearMessageLine();
    return keys()[static_cast<size_t>(item - 1)];
  };
  // The rows of the open column's items, for ClickedItem.
  std::vector<int> rows;
  auto item_rows = [&]() -> std::span<const int> {
    rows.clear();
    for (int i = 0; i < items(); ++i) rows.push_back(layout.first_item_row + i);
    return rows;
  };
  // The column whose name `k` clicked on; 0 for none.
  auto clicked_name = [&](Key k) {
    for (int c = 1; c <= columns; ++c) {
      const PullDownColumn& p = layout.columns[static_cast<size_t>(c - 1)];
      if (p.name_width > 0 && k.ClickedIn(layout.name_row, p.name_column, p.name_width)) return c;
    }
    return 0;
  };
  auto help = [&] {
    if (!layout.help_lines) return;
    station.help_place.menu = column;
    if (show_help_lines) ShowHelpLine(station, column, item);
  };

  if (!layout.cursor_on_message_row) station.video.SetCursorVisible(false);
  open();
  help();
  for (;;) {
    if (layout.cursor_on_message_row) station.video.Locate(kMessageRow, 1, true);
    const Key k = UpperKey(station.keys.ReadKey());
    const size_t hot =
        k.IsExtended() || k.ch == 0 ? std::string_view::npos : keys().find(static_cast<char>(k.ch));
    // Tested only when the key is no row's hot key. `key_only` may have fewer entries than there
    // are columns, even none, so its size is checked before it is indexed.
    const bool only_key = hot == std::string_view::npos && !k.IsExtended() && k.ch != 0 &&
                          static_cast<size_t>(column) <= key_only.size() &&
                          key_only[static_cast<size_t>(column - 1)].find(static_cast<char>(k.ch)) !=
                              std::string_view::npos;
    if (layout.help_window != 0 && k == Key::Extended(scan::kF1)) {
      ShownWindow help_window(kit, layout.help_window);
      station.line.ClearMessageLine();
      station.line.PressAnyKey();
    } else if (k == Key::Extended(scan::kRight) || k == Key::Char('.')) {
      // Period and comma are taken before the hot keys, so neither can choose an item.
      switch_to(column == columns ? 1 : column + 1);
    } else if (k == Key::Extended(scan::kLeft) || k == Key::Char(',')) {
      switch_to(column == 1 ? columns : column - 1);
    } else if (k == Key::Extended(scan::kDown) || k == Key::Extended(scan::kUp)) {
      if (k.scan == scan::kDown) {
        move_to(item == items() ? 1 : item + 1);
      } else {
        move_to(item == 1 ? items() : item - 1);
      }
    } else if (k.IsClick()) {
      const int named = clicked_name(k);
      const int hit = ClickedItem(k, item_rows(), open_column().item_column, layout.bar_width);
      // A click on the name of the column already open falls through to the item tests.
      if (named != 0 && named != column) {
        switch_to(named);
      } else if (hit != 0 && (hit == item || k.IsDoubleClick())) {
        move_to(hit);
        if (!k.IsDoubleClick()) station.reader.DropSecondPressOf(k);
        return choose();
      } else if (hit != 0) {
        move_to(hit);
      }
    } else if (layout.help_lines && k == Key::Char(kAlt205Char)) {
      EditHelpLine(station, column, item);
    } else if (only_key) {
      if (layout.help_lines) station.line.ClearMessageLine();
      // `item` stays as it was, so the caller must find the choice by column and key, as
      // PullDownBar::Choose does.
      return static_cast<char>(k.ch);
    } else if (k == Key::Char(kEnterChar) || hot != std::string_view::npos) {
      // Positions count from 0 and items from 1: with keys "SEQ", E is found at 1 and moves the
      // bar to item 2.
      if (k != Key::Char(kEnterChar)) move_to(static_cast<int>(hot) + 1);
      return choose();
    }
    help();
  }
}

}  // namespace orv
