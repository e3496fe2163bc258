/*
 * Runs the command menu for one entry of the active call list and tells the window that opened it
 * what to do next. RunCommandMenu puts the entry number into a Commands object, RunMenu passes
 * that object to the handler of the chosen letter, and the handler records its outcome in `after`.
 * Each handler returns kLeave, so the menu closes after one command.
 */
#include "contact/calllistcommands.h"

#include <optional>
#include <string>

#include "contact/calllists.h"
#include "contact/statusmarks.h"
#include "contact/windows.h"
#include "formats/text.h"
#include "ui/highlightmenu.h"
#include "ui/lineinput.h"

namespace orv {
namespace {

// The main client screen in add mode over the window; the window is then
// drawn again over the main screen.
void AddClientsMode(ContactContext& ctx, void (*browse_for_list)(ContactContext&)) {
  // browse_for_list runs under a borrowed title, so the present one is kept and put back before
  // the windows are drawn.
  const std::string title = ctx.title;
  ctx.title = "Add Clients to Call List";
  browse_for_list(ctx);
  ctx.title = title;
  ctx.kit.ShowWindow(win::kMainScreen);
  ctx.kit.ShowWindow(win::kStatusPanel);
  ctx.kit.ShowWindow(win::kCallList);
}

// The menu's state: the entry the window's bar stands on and what the
// window does afterwards.
struct Commands {
  ContactContext& ctx;
  int entry;
  void (*browse_for_list)(ContactContext&);
  // A refused question, an invalid entry and the status mark leave this at kStay.
  AfterCommand after = AfterCommand::kStay;
};

MenuNext AddClients(Commands& c, char) {
  AddClientsMode(c.ctx, c.browse_for_list);
  c.after = AfterCommand::kFromTop;
  return MenuNext::kLeave;
}

MenuNext DeleteFromList(Commands& c, char) {
  ContactContext& ctx = c.ctx;
  CallList& list = ctx.calls.active;
  // The entry is checked first because the question reads its client name from the list.
  if (!ValidEntry(ctx, c.entry) ||
      !ctx.line.AskYesNo("Delete: " + TrimRight(list.entry(c.entry).client_name) + " (Y/N)? ",
                         ctx.highlight_colour)) {
    return MenuNext::kLeave;
  }
  ctx.line.Say("Deleting Client from Call List");
  // Deleting and moving change the list in memory; of these handlers, E is the one that calls
  // SaveCallLists.
  DeleteEntry(list, c.entry);
  UpdateShownCount(ctx.calls);
  ctx.line.ClearMessageLine();
  c.after = AfterCommand::kFromTop;
  return MenuNext::kLeave;
}

MenuNext MoveInList(Commands& c, char) {
  ContactContext& ctx = c.ctx;
  CallList& list = ctx.calls.active;
  if (!ValidEntry(ctx, c.entry)) return MenuNext::kLeave;
  const auto answer = AskLine(ctx.station, "Move to what ##? ", 2, 2);
  // No answer counts as 0, which the range check turns away. With 8 entries, 1 to 8 are taken, and
  // 0 or 9 changes nothing.
  const double target = answer ? LeadingValue(*answer) : 0;
  if (target < 1 || target > list.count()) return MenuNext::kLeave;
  ctx.line.Say("Moving Client in Call List");
  MoveEntry(list, c.entry, static_cast<int>(target));
  UpdateShownCount(ctx.calls);
  ctx.line.ClearMessageLine();
  c.after = AfterCommand::kFromTop;
  return MenuNext::kLeave;
}

MenuNext StatusMark(Commands& c, char) {
  StatusMarkMenu(c.ctx, c.entry, false);
  return MenuNext::kLeave;
}

MenuNext EndWithSaving(Commands& c, char) {
  SaveCallLists(c.ctx, false);
  c.after = AfterCommand::kLeave;
  return MenuNext::kLeave;
}

constexpr auto kCommandRows = ConsecutiveRows<13, 5>();
constexpr MenuItem<Commands> kCommandItems[] = {
    {'A', AddClients}, {'D', DeleteFromList}, {'M', MoveInList},
    {'S', StatusMark}, {'E', EndWithSaving},
};
// The hot keys stand in the order of kCommandItems; keep the two in step when a command is added.
constexpr Menu<Commands> kCommandMenu = {
    .layout = {.window = win::kCallListCommands,
               .rows = kCommandRows,
               .column = 4,
               .width = 15,
               .hot_keys = "ADMSE",
               .help_menu = help_menu::kCallListCommands},
    .items = kCommandItems,
    // Adding clients draws the whole screen anew; the rest ask about the
    // entry with the menu up.
    .window_stays_for = "DMSE",
};

}  // namespace

AfterCommand RunCommandMenu(ContactContext& ctx, int entry, int* selection,
                            void (*browse_for_list)(ContactContext&)) {
  Commands commands{ctx, entry, browse_for_list};
  if (RunMenu(ctx.station, kCommandMenu, commands, selection).left) return AfterCommand::kStay;
  return commands.after;
}

}  // namespace orv
