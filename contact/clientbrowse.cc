#include "contact/clientbrowse.h"

#include "contact/clientpage.h"
#include "contact/clientview.h"
#include "contact/frame.h"
#include "contact/keysearch.h"
#include "contact/windows.h"
#include "ui/highlightmenu.h"

namespace orv {

void BrowseClients(ContactContext& ctx, const BrowseOptions& options) {
  ClientFile& f = *ctx.file;
  if (f.client_count() == 0) return;
  if (f.RereadRemembered(site::kRereadBeforeShow) != rm::kOk) f.First();
  ShowClient(ctx);
  HighlightMenuSpec spec;
  spec.rows = ConsecutiveRows(4, 5);
  spec.column = 6;
  spec.width = 15;
  spec.hot_keys = "SDNPCAHL";
  spec.menu_number = help_menu::kBrowse;
  for (;;) {
    MenuChoice c;
    {
      ShownWindow w(ctx.kit, win::kBrowseMenu);
      spec.keep_message = f.last_status() == rm::kEndOfFile;
      if (options.add_prompt && !spec.keep_message) {
        ctx.line.Say("Press [A] to Add client to Active Call List  [Esc] to exit ");
        spec.keep_message = true;
      }
      c = HighlightMenu(ctx.station, spec, ctx.browse_item);
    }
    ctx.browse_item = c.selection;
    if (c.Left()) return;
    switch (c.Letter()) {
      case 'S':
        ChooseClientByKey(ctx);
        break;
      case 'D':
        ViewClientPages(ctx);
        ShowClient(ctx);
        break;
      case 'N':
        if (f.Next() == rm::kOk) ShowClient(ctx);
        break;
      case 'P':
        if (f.Previous() == rm::kOk) ShowClient(ctx);
        break;
      case 'H':
        if (f.Last() == rm::kOk) ShowClient(ctx);
        break;
      case 'L':
        if (f.First() == rm::kOk) ShowClient(ctx);
        break;
      case 'A':
        if (options.add) options.add(ctx);
        if (f.Next() == rm::kOk) ShowClient(ctx);
        break;
      case 'C':
        NotAvailableYet(ctx);
        break;
      default:
        break;
    }
  }
}

}  // namespace orv
