#include "contact/calllistcontrol.h"

#include <optional>

#include "common/datesub.h"
#include "common/text.h"
#include "contact/calllists.h"
#include "contact/calllistwindow.h"
#include "contact/clientcall.h"
#include "contact/clientedit.h"
#include "contact/clientpage.h"
#include "contact/clientview.h"
#include "contact/frame.h"
#include "contact/scriptview.h"
#include "contact/statusmarks.h"
#include "contact/windows.h"
#include "ui/highlightmenu.h"
#include "ui/lineinput.h"

namespace orv {
namespace {

const char* const kAllCalled = "All Clients in Call List called--";

// The call of the client shown, from Call List Control. Returns the next
// entry to call, or nullopt when all are called.
std::optional<int> CallListClient(ContactContext& ctx, int entry) {
  StartCall(ctx);
  ShowClientPage(ctx, "Calling the Client");
  std::optional<int> next;
  if (TalkToClient(ctx) == 'S') {
    WrapUp(ctx, CallKind::kFromList);
    MarkCalled(ctx, entry);
  } else {
    ctx.call.no_log = true;
    const std::string fallback = AddMinutes(SystemTimeText(ctx.clock.Now()).substr(0, 5), 30);
    const std::string question = "Call back when?  Enter time to call again: ";
    ctx.line.Say(question);
    const std::string answer =
        EditOnMessageLine(ctx.station, static_cast<int>(question.size()) + 1, 5, 2, fallback)
            .value_or(fallback);
    ctx.line.ClearMessageLine();
    MarkCallBack(ctx, entry, Trim(answer).empty() ? fallback : Trim(answer));
  }
  next = FindNextToCall(ctx);
  SaveCall(ctx, CallKind::kFromList);
  SaveCallLists(ctx, false);
  return next;
}

}  // namespace

void CallFromList(ContactContext& ctx) {
  std::optional<int> entry = FindNextToCall(ctx);
  if (!entry) {
    ctx.line.Notice(kAllCalled);
    return;
  }
  ctx.call.control_item = DefaultItem(ctx, 10, {1, 4, 6, 8});
  HighlightMenuSpec spec;
  spec.rows = {11, 12, 13, 15, 16, 18, 19, 21};
  spec.column = 51;
  spec.width = 24;
  spec.hot_keys = "VSDCALMR";
  spec.menu_number = help_menu::kCallListControl;
  ClientFile& f = *ctx.file;
  for (;;) {
    // Step 2: the client of the entry, by its account key.
    ctx.kit.ShowWindow(win::kMainScreen);
    f.set_key_number(1);
    const std::string& account =
        ctx.calls.active.entries[static_cast<size_t>(*entry - 1)].account_key;
    if (f.ReadByAccount(account) != rm::kOk) {
      ctx.line.Notice("Client from Call List not in Client File..");
      MarkClientMissing(ctx, *entry);
      entry = FindNextToCall(ctx);
      if (!entry) {
        ctx.line.Notice(kAllCalled);
        return;
      }
      continue;
    }
    ctx.title = "Call List Control";
    ShowClient(ctx);
    bool reread = false;
    while (!reread) {
      ctx.line.ClearMessageLine();
      const MenuChoice c =
          WindowMenu(ctx.station, win::kCallListControl, spec, ctx.call.control_item);
      if (c.Left()) continue;
      ctx.call.control_item = c.selection;
      switch (c.Letter()) {
        case 'V':
          ctx.title = "View Client Information";
          WriteScreenHeader(ctx);
          ViewClientPages(ctx);
          reread = true;
          break;
        case 'S':
          ctx.title = "Updating Objectives";
          WriteScreenHeader(ctx);
          EditClientFields(ctx, EditMode::kUpdating, 31, 34, 31, ctx.data_colour);
          f.SaveEdited(site::kSaveEdited);
          reread = true;
          break;
        case 'D':
          BulletinBoard(ctx, true);
          break;
        case 'C':
          entry = CallListClient(ctx, *entry);
          if (!entry) {
            ctx.line.Notice(kAllCalled);
            return;
          }
          reread = true;
          break;
        case 'A':
          NotAvailableYet(ctx);
          reread = true;
          break;
        case 'L':
          BrowseList(ctx, nullptr);
          reread = true;
          break;
        case 'M': {
          const int marked = BrowseList(ctx, nullptr);
          if (marked >= 1) StatusMarkMenu(ctx, marked, true);
          entry = FindNextToCall(ctx);
          if (!entry) {
            ctx.line.Notice(kAllCalled);
            return;
          }
          reread = true;
          break;
        }
        case 'R':
          return;
        default:
          break;
      }
    }
  }
}

}  // namespace orv
