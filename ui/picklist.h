#pragma once
// The vertical pick list used inside the system menu's functions: a bar
// over one of a column of items already drawn on the screen, moved with
// Up and Down (wrapping round), chosen by Enter or an item's key letter,
// left with Esc. The bar is painted by recolouring the item's cells; no
// other key does anything.

#include <cstdint>
#include <string_view>

#include "platform/key.h"
#include "ui/station.h"

namespace orv {

// The constant part of a pick list, declared once as data.
struct PickListLayout {
  int items = 0;             // number of items, 1 or more
  uint8_t current_attr = 0;  // attribute of the item the bar is on
  uint8_t other_attr = 0;    // attribute the other items' bars are given back
  int column = 1;            // first column of every bar
  // Item k (1 to items) occupies screen row base_row + k + 1: a list whose
  // first item is on row 10 has base_row 8.
  int base_row = 0;
  std::string_view letters;  // one key letter per item, upper case
  int width = 1;             // cells each bar covers
};

struct PickResult {
  int item = 1;  // the item current when the list returned (1 to items)
  // Esc, or the key letter of the item chosen (by its letter or by Enter).
  Key last_key;
  bool Escaped() const { return last_key == Key::Char(kEscChar); }
  char Letter() const { return Escaped() ? 0 : static_cast<char>(last_key.ch); }
};

// Screen row of item `item` of `layout`.
constexpr int PickListRow(const PickListLayout& layout, int item) {
  return layout.base_row + item + 1;
}

// Runs the list from `start_item` (outside 1..items: item 1) until a key
// letter, Enter or Esc. The cursor is hidden. The chosen item's bar keeps
// the current-item attribute; the caller hides or redraws the list.
PickResult RunPickList(Station& station, const PickListLayout& layout, int start_item);

}  // namespace orv
