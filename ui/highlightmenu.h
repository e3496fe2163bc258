#pragma once
// The vertical highlight-bar menu nearly every screen uses: a bar over one
// item of a pre-drawn window, moved with the arrows, chosen by Enter or by
// an item's hot key. The station's global keys work on the bar.

#include <string>
#include <vector>

#include "ui/station.h"

namespace orv {

struct HighlightMenuSpec {
  std::vector<int> rows;  // screen row of each item, 1-based
  int column = 1;         // the bar's first column
  int width = 20;         // cells the bar covers
  uint8_t bar_attr = 15;
  uint8_t normal_attr = 112;
  std::string hot_keys;  // one per item; letters after the last item are exit keys
  int menu_number = 12;  // whose help lines are shown (12: none)
  // The message line keeps what it shows (a boundary message) until the
  // first key, instead of showing the item's help line at once.
  bool keep_message = false;
};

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

// Rows first_row, first_row + 1, ... for `count` items.
std::vector<int> ConsecutiveRows(int first_row, int count);

MenuChoice HighlightMenu(Station& station, const HighlightMenuSpec& spec, int initial);

// HighlightMenu over pop-up window `window`, shown for the menu and hidden
// again before the choice is carried out.
MenuChoice WindowMenu(Station& station, int window, const HighlightMenuSpec& spec, int initial);

}  // namespace orv
