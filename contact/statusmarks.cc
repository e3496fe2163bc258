/*
 * Lets the user mark one entry of the active call list, or wipe the marks of the whole list.
 * StatusMarkMenu bundles the context, the entry number and the mode into Marks, and RunMenu passes
 * that to the handler of the chosen key. The handlers change the entries in place and return
 * kLeave on every path, so one choice ends the menu.
 */
#include "contact/statusmarks.h"

#include "contact/calllists.h"
#include "contact/windows.h"
#include "ui/highlightmenu.h"

namespace orv {
namespace {

struct Marks {
  ContactContext& ctx;
  int entry;
  bool browse_only;
};

// C, N and U: the mark of the entry.
MenuNext Mark(Marks& m, char key) {
  if (!ValidEntry(m.ctx, m.entry)) return MenuNext::kLeave;
  CallListEntry& e = m.ctx.calls.active.entry(m.entry);
  if (key == 'C') {
    e.status = std::string(kStatusCalled);
    e.date_column = m.ctx.today_display;
  } else {
    // Next and Unmark leave the date column as it is; Called alone writes to it.
    e.status = std::string(key == 'N' ? kStatusNext : kStatusUnmarked);
  }
  return MenuNext::kLeave;
}

// R: every mark erased, after a question.
MenuNext ResetAll(Marks& m, char) {
  if (m.browse_only) return MenuNext::kLeave;
  const Key k = m.ctx.line.Ask("Erase Status mark for every client (Y/N)? ");
  m.ctx.line.ClearMessageLine();
  if (k != Key::Char('Y')) return MenuNext::kLeave;
  // The statuses go, the date columns stay.
  for (CallListEntry& e : m.ctx.calls.active.entries) e.status = std::string(kStatusUnmarked);
  return MenuNext::kLeave;
}

constexpr auto kMarkRows = ConsecutiveRows<15, 4>();
constexpr MenuItem<Marks> kMarkItems[] = {
    {'C', Mark},
    {'N', Mark},
    {'U', Mark},
    {'R', ResetAll},
};
constexpr Menu<Marks> kMarkMenu = {
    .layout = {.window = win::kStatusMarks,
               .rows = kMarkRows,
               .column = 6,
               .width = 15,
               .hot_keys = "CNUR",
               .help_menu = help_menu::kStatusMarks},
    .items = kMarkItems,
    .window_stays_for = "CNUR",
};

}  // namespace

void StatusMarkMenu(ContactContext& ctx, int entry, bool browse_only) {
  Marks marks{ctx, entry, browse_only};
  int item = 1;
  RunMenu(ctx.station, kMarkMenu, marks, &item);
}

}  // namespace orv
