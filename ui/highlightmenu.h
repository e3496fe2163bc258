#pragma once
// The vertical highlight-bar menu nearly every screen uses: a bar over one
// item of a pre-drawn window, moved with the arrows, chosen by Enter or by
// an item's hot key. The station's global keys work on the bar.

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "ui/station.h"

namespace orv {

// Where a highlight menu stands and what its keys are: the constant part
// of a menu, declared once as data.
struct MenuLayout {
  int window = 0;             // the pop-up shown while the bar is up; 0: drawn by the caller
  std::span<const int> rows;  // screen row of each item, 1-based
  int column = 1;             // the bar's first column
  int width = 20;             // cells the bar covers
  uint8_t bar_attr = 15;
  uint8_t normal_attr = 112;
  std::string_view hot_keys;  // one per item; letters after the last item are exit keys
  int help_menu = 12;         // whose help lines are shown (12: none)
  bool quiet = false;         // no help lines while this menu is up
  bool pages = false;         // PgUp and PgDn leave the menu, for the caller to turn a page
};

// Rows first, first + 1, ... of `count` items, for a MenuLayout.
template <int first, int count>
constexpr std::array<int, count> ConsecutiveRows() {
  std::array<int, count> rows{};
  for (int i = 0; i < count; ++i) rows[static_cast<size_t>(i)] = first + i;
  return rows;
}

struct MenuChoice {
  int position = 0;   // position of the key in the hot-key string; 0 for Esc and "/"
  Key key;            // Esc, "/" or the hot-key letter
  int selection = 1;  // the item the bar stands on, to reopen the menu there
  bool Left() const { return position == 0; }
  char Letter() const { return key.IsExtended() ? 0 : static_cast<char>(key.ch); }
};

// The highlight bar over one row of cells. Leaving a row gives its cells
// back the attributes they had (so a hot-key letter keeps its colour).
class HighlightBar {
 public:
  explicit HighlightBar(ScreenKit& kit) : kit_(kit) {}
  ~HighlightBar() { Leave(); }
  HighlightBar(const HighlightBar&) = delete;
  HighlightBar& operator=(const HighlightBar&) = delete;
  void Paint(int row, int column, int width, uint8_t attr);
  void Leave();

 private:
  ScreenKit& kit_;
  int row_ = 0, column_ = 0;
  std::vector<uint8_t> saved_;
};

// The item (from 1) whose bar `k` clicked on: item i's bar is the `width`
// cells of row rows[i - 1] from `column`. 0 for a key that is no click or
// a click beside every bar.
int ClickedItem(Key k, std::span<const int> rows, int column, int width);

// The bar over `layout` (its window already drawn), from item `initial`,
// until Esc, "/", Enter or a hot key. A click on an item's bar moves the
// bar there, a double click chooses the item as Enter would. With `keep_message` the message line
// keeps what it shows (a boundary message) until the first key, instead of
// showing the item's help line at once.
MenuChoice HighlightMenu(Station& station, const MenuLayout& layout, int initial,
                         bool keep_message = false);

// HighlightMenu with the layout's window shown while the bar is up and
// hidden again before the choice is carried out.
MenuChoice WindowMenu(Station& station, const MenuLayout& layout, int initial,
                      bool keep_message = false);

// What a menu does after one of its items has run.
enum class MenuNext { kMenu, kLeave };

// One item of a menu: its hot key and the function it runs on the screen's
// state (`Screen`).
template <class Screen>
struct MenuItem {
  char key;
  MenuNext (*run)(Screen& screen, char key);
};

// A menu declared as data: its layout and, for each hot key, the function
// it runs.
template <class Screen>
struct Menu {
  MenuLayout layout;
  std::span<const MenuItem<Screen>> items;
  // Esc and "/" open the menu again instead of leaving it.
  bool stay_on_esc = false;
  // Each opening starts on the first item instead of the last one chosen.
  bool reopen_at_first = false;
  // Runs each time the window is up, before the bar: a title in the window,
  // a message. True when the message line keeps what it then shows.
  bool (*prepare)(Screen& screen) = nullptr;
  // Hot keys whose items run with the menu's window still up (a question
  // about the item under it); the others run after the window is hidden.
  std::string_view window_stays_for = {};
};

// How RunMenu ended: Esc or "/" (`left`), or the key of the item that said
// kLeave.
struct MenuResult {
  bool left = false;
  char key = 0;
  int page = 0;  // -1 for PgUp, +1 for PgDn (MenuLayout::pages)
};

// The one routine every menu of the programs runs by: opens `menu` on item
// `*item`, runs the function of the key chosen and opens the menu again
// until an item says kLeave or the menu is left with Esc. `*item` keeps
// the item chosen for the next opening (not changed by an Esc the menu
// ignores). A key without an item (an exit key) leaves.
template <class Screen>
MenuResult RunMenu(Station& station, const Menu<Screen>& menu, Screen& screen, int* item) {
  for (;;) {
    ShownWindow window(station.kit, menu.layout.window);  // window 0 shows nothing
    const bool keep = menu.prepare != nullptr && menu.prepare(screen);
    const MenuChoice c =
        HighlightMenu(station, menu.layout, menu.reopen_at_first ? 1 : *item, keep);
    const char key = c.Letter();
    if (c.Left() || key == 0 || menu.window_stays_for.find(key) == std::string_view::npos) {
      window.Hide();
    }
    if (c.Left()) {
      if (menu.stay_on_esc) continue;
      *item = c.selection;
      return MenuResult{.left = true};
    }
    *item = c.selection;
    if (c.key == Key::Extended(scan::kPgUp)) return MenuResult{.page = -1};
    if (c.key == Key::Extended(scan::kPgDn)) return MenuResult{.page = 1};
    const MenuItem<Screen>* chosen = nullptr;
    for (const MenuItem<Screen>& i : menu.items) {
      if (i.key == key) {
        chosen = &i;
        break;
      }
    }
    if (chosen == nullptr || chosen->run(screen, key) == MenuNext::kLeave) {
      return MenuResult{.key = key};
    }
  }
}

}  // namespace orv
