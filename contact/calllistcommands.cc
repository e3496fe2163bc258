#include "contact/calllistcommands.h"

#include <optional>
#include <string>

#include "common/fieldeditor.h"
#include "common/text.h"
#include "contact/calllists.h"
#include "contact/statusmarks.h"
#include "contact/windows.h"
#include "ui/highlightmenu.h"

namespace orv {
namespace {

// The menus of the window.
constexpr uint8_t kMenuBarAttr = 15;
constexpr uint8_t kMenuItemAttr = 112;

// "Delete: name (Y/N)? " until Y or N.
bool ConfirmEntryDelete(ContactContext& ctx, const CallListEntry& e) {
  for (;;) {
    ctx.line.ClearMessageLine();
    ctx.line.Show("Delete: " + TrimRight(e.client_name) + " (Y/N)? ", ctx.highlight_colour);
    const Key k = UpperKey(ctx.keys.ReadKey());
    if (k == Key::Char('Y')) return true;
    if (k == Key::Char('N')) {
      ctx.line.ClearMessageLine();
      return false;
    }
  }
}

// The main client screen in add mode over the window; the window is then
// drawn again over the main screen.
void AddClientsMode(ContactContext& ctx, void (*browse_for_list)(ContactContext&)) {
  const std::string title = ctx.title;
  ctx.title = "Add Clients to Call List";
  browse_for_list(ctx);
  ctx.title = title;
  ctx.kit.ShowWindow(win::kMainScreen);
  ctx.kit.ShowWindow(win::kStatusPanel);
  ctx.kit.ShowWindow(win::kCallList);
}

}  // namespace

AfterCommand RunCommandMenu(ContactContext& ctx, int entry, int* selection,
                            void (*browse_for_list)(ContactContext&)) {
  CallList& list = ctx.calls.active;
  std::optional<ShownWindow> menu(std::in_place, ctx.kit, win::kCallListCommands);
  HighlightMenuSpec spec;
  spec.rows = ConsecutiveRows(13, 5);
  spec.column = 4;
  spec.width = 15;
  spec.bar_attr = kMenuBarAttr;
  spec.normal_attr = kMenuItemAttr;
  spec.hot_keys = "ADMSE";
  spec.menu_number = help_menu::kCallListCommands;
  const MenuChoice c = HighlightMenu(ctx.station, spec, *selection);
  *selection = c.selection;
  if (c.Left()) return AfterCommand::kStay;
  switch (c.Letter()) {
    case 'A':
      menu.reset();
      AddClientsMode(ctx, browse_for_list);
      return AfterCommand::kFromTop;
    case 'D': {
      if (!ValidEntry(ctx, entry)) return AfterCommand::kStay;
      if (!ConfirmEntryDelete(ctx, list.entry(entry))) return AfterCommand::kStay;
      ctx.line.Say("Deleting Client from Call List");
      DeleteEntry(list, entry);
      UpdateShownCount(ctx.calls);
      ctx.line.ClearMessageLine();
      return AfterCommand::kFromTop;
    }
    case 'M': {
      if (!ValidEntry(ctx, entry)) return AfterCommand::kStay;
      ctx.line.Say("Move to what ##? ");
      const std::string answer = LineInput(*ctx.station.editor, 2, 2);
      const double target = answer == kEscAnswer ? 0 : LeadingValue(answer);
      if (target < 1 || target > list.count()) return AfterCommand::kStay;
      ctx.line.Say("Moving Client in Call List");
      MoveEntry(list, entry, static_cast<int>(target));
      UpdateShownCount(ctx.calls);
      ctx.line.ClearMessageLine();
      return AfterCommand::kFromTop;
    }
    case 'S':
      StatusMarkMenu(ctx, entry, false);
      return AfterCommand::kStay;
    case 'E':
      SaveCallLists(ctx, false);
      return AfterCommand::kLeave;
    default:
      return AfterCommand::kStay;
  }
}

}  // namespace orv
