#include "contact/clientview.h"

#include "contact/clientedit.h"
#include "contact/history.h"
#include "contact/windows.h"
#include "ui/highlightmenu.h"

namespace orv {

// The client's pages, read-only.
void ViewClientPages(ContactContext& ctx) {
  HighlightMenuSpec spec;
  spec.rows = ConsecutiveRows(20, 4);
  spec.column = 65;
  spec.width = 12;
  spec.hot_keys = "HLCM";
  spec.menu_number = help_menu::kView;
  for (;;) {
    const MenuChoice c = WindowMenu(ctx.station, win::kViewMenu, spec, 1);
    if (c.Left()) return;
    switch (c.Letter()) {
      case 'H':
        HistoryWindow(ctx);
        break;
      case 'L':
      case 'C':
      case 'M':
        EditClientPage(ctx, EditMode::kView, c.Letter());
        break;
      default:
        break;
    }
  }
}

}  // namespace orv
