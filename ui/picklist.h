#pragma once
// The vertical pick list used inside the system menu's functions and for
// the pages of a longer list: a bar over one of a column of items already
// drawn on the screen, moved with Up and Down (wrapping round), chosen by
// Enter or an item's key letter, left with Esc; a paged list also ends on
// PgUp and PgDn, for its caller to draw the next page (the mouse wheel
// too). A click on an item's bar moves the bar there, a double click
// chooses the item as Enter does. The bar is painted by recolouring the
// item's cells; no other key does anything.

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
  bool paged = false;        // PgUp and PgDn end the list (PickResult::Paged)
};

struct PickResult {
  int item = 1;  // the item current when the list returned (1 to items)
  // Esc, the key letter of the item chosen (by its letter or by Enter; the
  // character 0 for an item without a letter), or PgUp or PgDn.
  Key last_key;
  bool Escaped() const { return last_key == Key::Char(kEscChar); }
  // -1 for PgUp, +1 for PgDn, 0 otherwise.
  int Paged() const {
    if (last_key == Key::Extended(scan::kPgUp)) return -1;
    return last_key == Key::Extended(scan::kPgDn) ? 1 : 0;
  }
  bool Chosen() const { return !Escaped() && Paged() == 0; }
  char Letter() const { return Chosen() ? static_cast<char>(last_key.ch) : 0; }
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
