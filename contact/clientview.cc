/*
 * Runs a small menu whose items open the pages behind the client page. Each handler returns kMenu,
 * so the menu comes back after a page is left.
 */
#include "contact/clientview.h"

#include "contact/clientedit.h"
#include "contact/history.h"
#include "contact/windows.h"
#include "ui/highlightmenu.h"

namespace orv {

namespace {

MenuNext History(ContactContext& ctx, char) {
  HistoryWindow(ctx);
  return MenuNext::kMenu;
}

// L, C and M: the letter page, the recall page, the memo pages.
MenuNext Page(ContactContext& ctx, char key) {
  EditClientPage(ctx, EditMode::kView, key);
  return MenuNext::kMenu;
}

constexpr auto kRows = ConsecutiveRows<20, 4>();
constexpr MenuItem<ContactContext> kItems[] = {
    {'H', History},
    {'L', Page},
    {'C', Page},
    {'M', Page},
};
constexpr Menu<ContactContext> kViewMenu = {
    .layout = {.window = win::kViewMenu,
               .rows = kRows,
               .column = 65,
               .width = 12,
               .hot_keys = "HLCM",
               .help_menu = help_menu::kView},
    .items = kItems,
    .reopen_at_first = true,
};

}  // namespace

void ViewClientPages(ContactContext& ctx) {
  // A local item makes each opening start at the first row.
  int item = 1;
  RunMenu(ctx.station, kViewMenu, ctx, &item);
}

}  // namespace orv
