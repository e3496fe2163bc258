#include "contact/clientbrowse.h"

#include "contact/changehistory.h"
#include "contact/clientpage.h"
#include "contact/clientview.h"
#include "contact/frame.h"
#include "contact/keysearch.h"
#include "contact/search.h"
#include "contact/windows.h"
#include "contact/zonewindow.h"
#include "ui/highlightmenu.h"

namespace orv {

namespace {

struct Browse {
  ContactContext& ctx;
  const BrowseOptions& options;
};

// N, P, H and L: the client the move reaches, when there is one.
template <int (ClientFile::*move)()>
MenuNext MoveTo(Browse& b, char) {
  // A failed move redraws nothing, so the last client stays on the page while Prompt looks at the
  // file status.
  if (((*b.ctx.file).*move)() == rm::kOk) ShowClient(b.ctx);
  return MenuNext::kMenu;
}

MenuNext Search(Browse& b, char) {
  ChooseClientByKey(b.ctx);
  return MenuNext::kMenu;
}

MenuNext Pages(Browse& b, char) {
  ViewClientPages(b.ctx);
  ShowClient(b.ctx);
  return MenuNext::kMenu;
}

MenuNext Add(Browse& b, char) {
  // Without an add action, A simply moves on like N.
  if (b.options.add) b.options.add(b.ctx);
  return MoveTo<&ClientFile::Next>(b, 'N');
}

// E: the change history of the client shown, which may change it.
MenuNext Changes(Browse& b, char) {
  ChangeHistoryScreen(b.ctx);
  ShowClient(b.ctx);
  return MenuNext::kMenu;
}

// Z: the time zone the client shown is called in, typed or cleared.
MenuNext Zone(Browse& b, char) {
  ClientZoneWindow(b.ctx);
  return MenuNext::kMenu;
}

MenuNext CustomSearch(Browse& b, char) {
  RunSearch(b.ctx, false);
  // The main screen has to be back before the client's fields are drawn on it.
  b.ctx.kit.ShowWindow(win::kMainScreen);
  ShowClient(b.ctx);
  return MenuNext::kMenu;
}

// The end of the file keeps its message on the line; filling a list says
// what A does.
bool Prompt(Browse& b) {
  if (b.ctx.file->last_status() == rm::kEndOfFile) return true;
  if (!b.options.add_prompt) return false;
  b.ctx.line.Say("Press [A] to Add client to Active Call List  [Esc] to exit ");
  return true;
}

constexpr auto kRows = ConsecutiveRows<4, 5>();
constexpr MenuItem<Browse> kItems[] = {
    {'S', Search},
    {'D', Pages},
    {'N', MoveTo<&ClientFile::Next>},
    {'P', MoveTo<&ClientFile::Previous>},
    {'C', CustomSearch},
    {'A', Add},
    {'H', MoveTo<&ClientFile::Last>},
    {'L', MoveTo<&ClientFile::First>},
    {'E', Changes},
    {'Z', Zone},
};
constexpr Menu<Browse> kBrowseMenu = {
    .layout = {.window = win::kBrowseMenu,
               .rows = kRows,
               .column = 6,
               .width = 15,
               .hot_keys = "SDNPCAHLEZ",
               .help_menu = help_menu::kBrowse},
    .items = kItems,
    .prepare = Prompt,
};

}  // namespace

void BrowseClients(ContactContext& ctx, const BrowseOptions& options) {
  ClientFile& f = *ctx.file;
  if (f.client_count() == 0) return;
  // The remembered client may be gone, so the first one stands in.
  if (f.RereadRemembered(site::kRereadBeforeShow) != rm::kOk) f.First();
  ShowClient(ctx);
  Browse browse{ctx, options};
  RunMenu(ctx.station, kBrowseMenu, browse, &ctx.browse_item);
}

}  // namespace orv
