#include "contact/calllistcontrol.h"

#include <optional>

#include "calling/callinghours.h"
#include "client/clientrecord.h"
#include "client/datesub.h"
#include "contact/autodialer.h"
#include "contact/calllistrecycle.h"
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
#include "formats/text.h"
#include "ui/highlightmenu.h"
#include "ui/lineinput.h"

namespace orv {
namespace {

const char* const kAllCalled = "All Clients in Call List called--";

// The client's own time and zone on the client page's empty row under the
// objectives, when the folder sets calling hours.
constexpr int kClientClockRow = 7;
constexpr int kClientClockColumn = 4;

void ShowClientClock(ContactContext& ctx) {
  if (!ctx.rm) return;
  const std::string clock = calling::ClientClock(*ctx.rm, ctx.config.client_file_path,
                                                 ctx.file->record(), ctx.clock.Now());
  if (clock.empty()) return;
  ctx.kit.WriteAt(FitWidth("Client's time " + clock, 74), kClientClockRow, kClientClockColumn,
                  ctx.data_colour);
}

// The call of the client shown, from Call List Control. Returns the next
// entry to call, or nullopt when all are called.
std::optional<int> CallListClient(ContactContext& ctx, int entry) {
  // The call counts against the limits as it begins, unless the
  // autodialer counted it as it dialled; another station may have taken
  // the client's last call since the client was shown.
  const bool counted = ctx.call.attempt_counted;
  ctx.call.attempt_counted = false;
  if (!counted) {
    if (const std::string refused = ClaimCall(ctx); !refused.empty()) {
      ctx.line.LongNotice("No call: " + refused + "--");
      return entry;
    }
  }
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

// Call List Control's state: the entry to call and whether the command
// ends. Each choice but D leaves the menu, and the client of the entry is
// read again.
struct Control {
  ContactContext& ctx;
  std::optional<int>& entry;
  bool done = false;
  // The entry whose number to call was said last (when it is not phone 1).
  int offered = 0;

  // The next entry to call; when every one is called, says so and ends.
  void NextEntry() {
    entry = FindNextToCall(ctx);
    if (!entry) {
      ctx.line.Notice(kAllCalled);
      done = true;
    }
  }
};

MenuNext View(Control& c, char) {
  c.ctx.title = "View Client Information";
  WriteScreenHeader(c.ctx);
  ViewClientPages(c.ctx);
  return MenuNext::kLeave;
}

MenuNext SetObjectives(Control& c, char) {
  ContactContext& ctx = c.ctx;
  ctx.title = "Updating Objectives";
  WriteScreenHeader(ctx);
  EditClientFields(ctx, EditMode::kUpdating, field::kObjective1, field::kObjective2 + 1,
                   field::kObjective1, ctx.data_colour);
  ctx.file->SaveEdited(site::kSaveEdited);
  return MenuNext::kLeave;
}

MenuNext Bulletin(Control& c, char) {
  BulletinBoard(c.ctx, true);
  return MenuNext::kMenu;
}

MenuNext Call(Control& c, char) {
  c.entry = CallListClient(c.ctx, *c.entry);
  if (!c.entry) {
    c.ctx.line.Notice(kAllCalled);
    c.done = true;
  }
  return MenuNext::kLeave;
}

// The autodialer; once it has dialled, the call begins as with C.
MenuNext Dial(Control& c, char) {
  if (!Autodial(c.ctx)) return MenuNext::kLeave;
  return Call(c, 'C');
}

MenuNext List(Control& c, char) {
  BrowseList(c.ctx, nullptr);
  return MenuNext::kLeave;
}

MenuNext Marks(Control& c, char) {
  const int marked = BrowseList(c.ctx, nullptr);
  if (marked >= 1) StatusMarkMenu(c.ctx, marked, true);
  c.NextEntry();
  return MenuNext::kLeave;
}

// List recycling: the entries called without contact, or skipped for
// their limits, that may be called now go back on the list (as orvautil
// recycle does); then the next entry to call.
MenuNext Recycle(Control& c, char) {
  ContactContext& ctx = c.ctx;
  if (!ctx.rm) return MenuNext::kLeave;
  const std::vector<RecycledEntry> plan =
      PlanRecycle(*ctx.rm, ctx.config.client_file_path, ctx.calls.active, ctx.clock.Now());
  ApplyRecycle(ctx.calls.active, plan);
  if (!plan.empty()) SaveCallLists(ctx, false);
  ctx.line.Notice(std::to_string(plan.size()) + (plan.size() == 1 ? " client" : " clients") +
                  " back on the list--");
  c.NextEntry();
  return MenuNext::kLeave;
}

MenuNext Return(Control& c, char) {
  c.done = true;
  return MenuNext::kLeave;
}

bool ClearLine(Control& c) {
  c.ctx.line.ClearMessageLine();
  return false;
}

// What the message line offers for the client's phone `phone` (0 to 2):
// "" for phone 1 or none.
std::string NumberOffered(ContactContext& ctx, int phone) {
  static constexpr int kPhoneFields[] = {field::kPhone1, field::kPhone2, field::kPhone3};
  if (phone <= 0 || phone > 2) return "";
  return "Phone1 not to call -- call Phone" + std::to_string(phone + 1) + ": " +
         TrimRight(GetField(ctx.file->record(), kPhoneFields[phone])) + "--";
}

// Item 9 (recycling) is on row 20, between items 7 and 8, where no item
// had to move for it.
constexpr int kControlRows[] = {11, 12, 13, 15, 16, 18, 19, 21, 20};
constexpr MenuItem<Control> kControlItems[] = {
    {'V', View}, {'S', SetObjectives}, {'D', Bulletin}, {'C', Call},    {'A', Dial},
    {'L', List}, {'M', Marks},         {'R', Return},   {'P', Recycle},
};
constexpr Menu<Control> kControlMenu = {
    .layout = {.window = win::kCallListControl,
               .rows = kControlRows,
               .column = 51,
               .width = 24,
               .hot_keys = "VSDCALMRP",
               .help_menu = help_menu::kCallListControl},
    .items = kControlItems,
    .stay_on_esc = true,
    .prepare = ClearLine,
};

}  // namespace

void CallFromList(ContactContext& ctx) {
  // A client closed on an earlier day or hour is looked at again.
  ReopenClosedEntries(ctx);
  std::optional<int> entry = FindNextToCall(ctx);
  if (!entry) {
    ctx.line.Notice(kAllCalled);
    return;
  }
  ctx.call.control_item = DefaultMenuItem(ctx, kControlListControlItem, {1, 4, 6, 8});
  ClientFile& f = *ctx.file;
  Control control{ctx, entry};
  while (!control.done) {
    // Step 2: the client of the entry, by its account key.
    ctx.kit.ShowWindow(win::kMainScreen);
    f.set_key_number(1);
    const std::string& account =
        ctx.calls.active.entries[static_cast<size_t>(*entry - 1)].account_key;
    if (f.ReadByAccount(account) != rm::kOk) {
      ctx.line.Notice("Client from Call List not in Client File..");
      MarkClientMissing(ctx, *entry);
      control.NextEntry();
      continue;
    }
    // Listed since the list was made (here or at another station): the
    // client is skipped, marked so, and the list saved.
    if (const std::string refused = DoNotCallRefusal(ctx); !refused.empty()) {
      ctx.line.LongNotice("Skipped: " + refused + "--");
      MarkDoNotCall(ctx, *entry);
      SaveCallLists(ctx, false);
      control.NextEntry();
      continue;
    }
    // Outside the client's hours in its own time: skipped until then.
    std::optional<DateTime> callable;
    if (const std::string outside = HoursRefusal(ctx, &callable); !outside.empty()) {
      ctx.line.LongNotice("Skipped: " + outside + " -- callable " + CallableWhen(ctx, callable) +
                          "--");
      MarkNotBefore(ctx, *entry, callable);
      SaveCallLists(ctx, false);
      control.NextEntry();
      continue;
    }
    // Kept from a call now by its results or limits: skipped, showing
    // when it is callable again, and marked so (a call-back at that time
    // today, else "Called" with the reason in the date column).
    const calling::AttemptCheck limits = CheckCallLimits(ctx);
    if (!limits.ok()) {
      ctx.line.LongNotice("Skipped: " + limits.refusal + "--");
      MarkOverLimits(ctx, *entry, limits);
      SaveCallLists(ctx, false);
      control.NextEntry();
      continue;
    }
    ctx.call.attempt_counted = false;
    ctx.title = "Call List Control";
    ShowClient(ctx);
    ShowClientClock(ctx);
    // Once for each entry: the number to call when phone 1 is marked bad
    // or at its limits.
    if (const std::string offer = NumberOffered(ctx, limits.phone);
        !offer.empty() && control.offered != *entry) {
      control.offered = *entry;
      ctx.line.LongNotice(offer);
    }
    RunMenu(ctx.station, kControlMenu, control, &ctx.call.control_item);
  }
}

}  // namespace orv
