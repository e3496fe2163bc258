/*
 * Runs a key loop that moves a bar over items already on the screen and returns the current item
 * with the key that ended it. The bar exists only as the colour of the current item's cells, so a
 * move recolours the old item before `item` changes and the new one after. Keys are upper-cased
 * first, then tested in a fixed order: Esc, page keys, arrows, clicks, Enter, letters.
 */
#include "ui/picklist.h"

#include "ui/messageline.h"

namespace orv {

PickResult RunPickList(Station& station, const PickListLayout& layout, int start_item) {
  const int n = layout.items;
  int item = start_item >= 1 && start_item <= n ? start_item : 1;
  auto paint = [&](uint8_t attr) {
    if (n > 0) station.kit.Recolour(PickListRow(layout, item), layout.column, layout.width, attr);
  };
  auto move_to = [&](int next) {
    paint(layout.other_attr);
    item = next;
    paint(layout.current_attr);
  };
  // Enter: the item under the bar, by its letter.
  auto enter = [&] {
    const size_t at = static_cast<size_t>(item - 1);
    const char letter = at < layout.letters.size() ? layout.letters[at] : 0;
    return PickResult{item, Key::Char(static_cast<uint8_t>(letter))};
  };
  station.video.SetCursorVisible(false);
  paint(layout.current_attr);
  for (;;) {
    const Key k = UpperKey(station.keys.ReadKey());
    if (k == Key::Char(kEscChar)) return PickResult{item, k};
    if (layout.paged && (k == Key::Extended(scan::kPgUp) || k == Key::Extended(scan::kPgDn))) {
      return PickResult{item, k};
    }
    // With no items only Esc, or a page key in a paged list, ends the loop; the wrapping below
    // relies on n being at least 1.
    if (n <= 0) continue;
    if (k == Key::Extended(scan::kUp) || k == Key::Extended(scan::kDown)) {
      paint(layout.other_attr);
      if (k.scan == scan::kUp) {
        item = item == 1 ? n : item - 1;
      } else {
        item = item == n ? 1 : item + 1;
      }
      paint(layout.current_attr);
      continue;
    }
    if (k.IsClick()) {
      // A click on an item's bar moves there; the second press of a double
      // click chooses it as Enter does.
      int hit = 0;
      for (int i = 1; i <= n && hit == 0; ++i) {
        if (k.ClickedIn(PickListRow(layout, i), layout.column, layout.width)) hit = i;
      }
      if (hit == 0) continue;
      move_to(hit);
      if (k.IsDoubleClick()) return enter();
      continue;
    }
    if (k == Key::Char(kEnterChar)) return enter();
    if (!k.IsExtended() && k.ch != 0) {
      const size_t at = layout.letters.find(static_cast<char>(k.ch));
      // Letters past the items are ignored: with two items and "FCM", M is found at 2 and does not
      // choose.
      if (at != std::string_view::npos && static_cast<int>(at) < n) {
        move_to(static_cast<int>(at) + 1);
        return PickResult{item, k};
      }
    }
  }
}

}  // namespace orv
