#include "contact/statusmarks.h"

#include "contact/calllists.h"
#include "contact/windows.h"
#include "ui/highlightmenu.h"

namespace orv {
namespace {

constexpr uint8_t kMenuBarAttr = 15;
constexpr uint8_t kMenuItemAttr = 112;

}  // namespace

void StatusMarkMenu(ContactContext& ctx, int entry, bool browse_only) {
  CallList& list = ctx.calls.active;
  ShownWindow window(ctx.kit, win::kStatusMarks);
  HighlightMenuSpec spec;
  spec.rows = ConsecutiveRows(15, 4);
  spec.column = 6;
  spec.width = 15;
  spec.bar_attr = kMenuBarAttr;
  spec.normal_attr = kMenuItemAttr;
  spec.hot_keys = "CNUR";
  spec.menu_number = help_menu::kStatusMarks;
  const MenuChoice c = HighlightMenu(ctx.station, spec, 1);
  if (c.Left()) return;
  const char letter = c.Letter();
  if (letter == 'R') {
    if (browse_only) return;
    const Key k = ctx.line.Ask("Erase Status mark for every client (Y/N)? ");
    ctx.line.ClearMessageLine();
    if (k != Key::Char('Y')) return;
    for (CallListEntry& e : list.entries) e.status = std::string(kStatusUnmarked);
    return;
  }
  if (!ValidEntry(ctx, entry)) return;
  CallListEntry& e = list.entry(entry);
  switch (letter) {
    case 'C':
      e.status = std::string(kStatusCalled);
      e.date_column = ctx.today_display;
      break;
    case 'N':
      e.status = std::string(kStatusNext);
      break;
    case 'U':
      e.status = std::string(kStatusUnmarked);
      break;
    default:
      break;
  }
}

}  // namespace orv
