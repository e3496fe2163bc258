/*
 * Runs a menu already drawn on the screen: a bar moves over its rows by recolouring cells, and a
 * loop reads keys until one of them ends the menu. Items count from 1 throughout, and a choice of
 * 0 means the user backed out. The returned choice carries the item, the key that ended the menu
 * and the row the bar was on. The station's help place follows the bar and is put back on return.
 */
#include "ui/highlightmenu.h"

#include "ui/helpline.h"

namespace orv {

// Leaving first keeps saved_ to the cells of one bar; the old attributes must be read before
// Recolour overwrites them.
void HighlightBar::Paint(int row, int column, int width, uint8_t attr) {
  Leave();
  row_ = row;
  column_ = column;
  for (int i = 0; i < width; ++i) saved_.push_back(kit_.video().CellAt(row, column + i).attr);
  kit_.Recolour(row, column, width, attr);
}

// Each cell gets back its own attribute, so a row of mixed colours survives the bar. Emptying
// saved_ makes a second call do nothing.
void HighlightBar::Leave() {
  for (size_t i = 0; i < saved_.size(); ++i) {
    kit_.Recolour(row_, column_ + static_cast<int>(i), 1, saved_[i]);
  }
  saved_.clear();
}

int ClickedItem(Key k, std::span<const int> rows, int column, int width) {
  for (size_t i = 0; i < rows.size(); ++i) {
    if (k.ClickedIn(rows[i], column, width)) return static_cast<int>(i) + 1;
  }
  return 0;
}

MenuChoice HighlightMenu(Station& station, const MenuLayout& spec, int initial, bool keep_message) {
  const int n = static_cast<int>(spec.rows.size());
  int s = initial >= 1 && initial <= n ? initial : 1;
  const HelpPlace saved_place = station.help_place;
  auto leave = [&](MenuChoice choice) {
    station.help_place = saved_place;
    return choice;
  };
  std::optional<QuietMenus> quiet;
  if (spec.quiet) quiet.emplace(station);
  HighlightBar bar(station.kit);
  // Any attribute but bar_attr only takes the bar off: the saved colours return, and normal_attr
  // itself is not drawn.
  auto paint = [&](uint8_t attr) {
    if (attr != spec.bar_attr) {
      bar.Leave();
    } else if (n > 0) {
      bar.Paint(spec.rows[static_cast<size_t>(s - 1)], spec.column, spec.width, attr);
    }
  };
  auto help = [&] {
    station.help_place = {spec.help_menu, s};
    if (station.HelpInMenus()) ShowHelpLine(station, spec.help_menu, s);
  };
  auto move_to = [&](int item) {
    paint(spec.normal_attr);
    s = item;
    paint(spec.bar_attr);
  };
  // Enter: the item under the bar, by the first item of its letter.
  auto choose_current = [&] {
    // Rows that share a letter give the same choice: with hot keys "ABA" and the bar on row 3, the
    // choice is 1 while the returned row stays 3. hot_keys needs a letter for every row.
    const char letter = spec.hot_keys[static_cast<size_t>(s - 1)];
    return leave(MenuChoice{static_cast<int>(spec.hot_keys.find(letter)) + 1,
                            Key::Char(static_cast<uint8_t>(letter)), s});
  };
  // Set here as well because help() is skipped when the message is kept.
  station.help_place = {spec.help_menu, s};
  station.video.SetCursorVisible(false);
  paint(spec.bar_attr);
  if (!keep_message) help();
  for (;;) {
    const Key k = UpperKey(station.reader.ReadKeyAt(KeyPlace::kMenu, help));
    if (k == Key::Extended(scan::kUp) || k == Key::Extended(scan::kDown)) {
      paint(spec.normal_attr);
      if (k.scan == scan::kUp) {
        s = s == 1 ? n : s - 1;
      } else {
        s = s == n ? 1 : s + 1;
      }
      paint(spec.bar_attr);
      help();
      continue;
    }
    if (k.IsClick()) {
      // A click on an item's line moves the bar there; the second press
      // of a double click chooses it as Enter does.
      const int hit = ClickedItem(k, spec.rows, spec.column, spec.width);
      if (hit == 0) continue;
      if (hit != s) {
        move_to(hit);
        help();
      }
      if (!k.IsDoubleClick()) continue;
      return choose_current();
    }
    if (!k.IsExtended() && k.ch != 0) {
      // Keys arrive upper-cased, so a lower-case letter in hot_keys would not match. This test
      // precedes Enter, Esc and '/', so a hot key of '/' is chosen rather than backing out.
      const size_t at = spec.hot_keys.find(static_cast<char>(k.ch));
      if (at != std::string::npos) {
        station.line.ClearMessageLine();
        const int p = static_cast<int>(at) + 1;
        // Hot keys may outnumber rows: with 3 rows, the fifth key returns 5 and the bar stays put.
        if (p <= n) move_to(p);
        return leave(MenuChoice{p, k, s});
      }
    }
    if (k == Key::Char(kEnterChar) && n > 0) return choose_current();
    if (spec.pages && (k == Key::Extended(scan::kPgUp) || k == Key::Extended(scan::kPgDn))) {
      // One past the last hot key, so paging can't be mistaken for an item; the key tells up from
      // down.
      return leave(MenuChoice{static_cast<int>(spec.hot_keys.size()) + 1, k, s});
    }
    if (k == Key::Char(kEscChar) || k == Key::Char('/')) {
      station.line.ClearMessageLine();
      return leave(MenuChoice{0, k, s});
    }
    help();
  }
}

MenuChoice WindowMenu(Station& station, const MenuLayout& layout, int initial, bool keep_message) {
  // Declared before the menu runs so that it stays in scope until the choice is made.
  ShownWindow window(station.kit, layout.window);  // window 0 shows nothing
  return HighlightMenu(station, layout, initial, keep_message);
}

}  // namespace orv
