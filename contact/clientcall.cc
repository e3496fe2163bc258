#include "contact/clientcall.h"

#include "calling/attempts.h"
#include "calling/resultmeanings.h"
#include "contact/calllists.h"
#include "contact/clientadd.h"
#include "contact/clientedit.h"
#include "contact/clientpage.h"
#include "contact/dailylog.h"
#include "contact/frame.h"
#include "contact/history.h"
#include "contact/keysearch.h"
#include "contact/letters.h"
#include "contact/scriptview.h"
#include "contact/windows.h"
#include "formats/text.h"
#include "ui/highlightmenu.h"

namespace orv {
namespace {

void ResetCall(ContactContext& ctx) {
  auto& c = ctx.call;
  c.in_call = false;
  c.on_client_page = false;
  c.start_minute = 0;
  c.objectives_evaluated = c.results_entered = c.follow_up_chosen = c.future_objectives_set = false;
  c.follow_up = "-------";
  c.memo_pages = "----";
  c.call_type = ' ';
  c.entry_made = false;
  c.cold = false;
}

// The call menu over the client page of a call; every choice leaves it:
// a page, the history or the bulletin board is shown and the talk goes
// on, a cursor letter moves editing to its field, S and E end the call.
MenuNext Bulletin(ClientPageMenu& m, char) {
  BulletinBoard(m.ctx, true);
  return MenuNext::kLeave;
}

constexpr int kCallMenuRows[] = {5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 17, 18};
constexpr MenuItem<ClientPageMenu> kCallMenuItems[] = {
    {'H', ClientMenuHistory}, {'M', ClientMenuPage},   {'C', ClientMenuPage},
    {'L', ClientMenuPage},    {'V', Bulletin},         {'N', ClientMenuCursor},
    {'Y', ClientMenuCursor},  {'1', ClientMenuCursor}, {'2', ClientMenuCursor},
    {'T', ClientMenuCursor},  {'S', ClientMenuEnd},    {'E', ClientMenuEnd},
    {'U', ClientMenuPage},
};
constexpr Menu<ClientPageMenu> kCallMenu = {
    .layout = {.window = win::kCallMenu,
               .rows = kCallMenuRows,
               .column = 55,
               .width = 20,
               .hot_keys = "HMCLVNY12TSEU",
               .help_menu = help_menu::kCall},
    .items = kCallMenuItems,
};

// The call menu: 'S' or 'E' ends the call; 0 goes on editing at `*field`.
// The key chosen is kept for the wrap-up.
char CallMenu(ContactContext& ctx, int* field_no) {
  ClientPageMenu screen{.ctx = ctx, .field = field_no, .edit_page = [&ctx](char page) {
                          EditClientPage(ctx, EditMode::kCall, page);
                        }};
  int item = DefaultMenuItem(ctx, kControlCallMenuItem, {1, 6, 11});
  const MenuResult r = RunMenu(ctx.station, kCallMenu, screen, &item);
  if (r.left) return 0;
  ctx.call.last_call_menu_key = r.key;
  return r.key == 'S' || r.key == 'E' ? r.key : 0;
}

}  // namespace

void StartCall(ContactContext& ctx) {
  ResetCall(ctx);
  ResetScriptPage(ctx);
  ctx.call.no_log = false;
  ctx.call.in_call = true;
  ctx.call.start_minute = CallMinute(ctx);
  ctx.call.wrap_up_item = 1;
  ctx.call.follow_up_item = 1;
}

char TalkToClient(ContactContext& ctx) {
  int field_no = 1;
  for (;;) {
    ctx.call.on_client_page = true;
    EditClientFields(ctx, EditMode::kCall, 1, 38, field_no, ctx.data_colour);
    ctx.call.on_client_page = false;
    const char end = CallMenu(ctx, &field_no);
    if (end != 0) return end;
  }
}

namespace {

// What the call's results mean (CALLING.DAT): a do-not-call result lists
// the client's numbers at once, as the client is stored (a cold call's
// client has its account key only now); a client without a valid phone
// is listed as a whole, and the user is told so. A list that cannot be
// written is said, with a key wait: the user must know the client is not
// listed.
void ApplyCallResults(ContactContext& ctx, const std::vector<std::string>& results) {
  if (!ctx.rm) return;
  calling::ResultListing listing;
  const int st =
      calling::ApplyResultMeanings(*ctx.rm, ctx.config.client_file_path, ctx.file->record(),
                                   results, ctx.config.initials, ctx.clock.Now(), &listing);
  if (st != rm::kOk) {
    ctx.line.LongNotice("Do-not-call list not written (" + std::to_string(st) +
                        "): add the client with orvautil dnc add --client--");
  } else if (listing.whole_client) {
    ctx.line.LongNotice("Do Not Call -- account " +
                        TrimRight(GetField(ctx.file->record(), field::kAccountKey)) +
                        " listed (no valid phone)--");
  } else if (listing.unlisted) {
    ctx.line.LongNotice("Do Not Call -- not listed: no valid phone, no account key--");
  }
}

// The call's results in the client's side record: a bad number marked,
// a final result, the retry delay of a no-contact result. A cold call is
// counted now: its client had no account key when it began.
void RecordResultsForLimits(ContactContext& ctx, const std::vector<std::string>& results,
                            CallKind kind) {
  if (!ctx.rm) return;
  const int st = RecordCallLimits(ctx, results, kind == CallKind::kCold,
                                  kind == CallKind::kCold ? -1 : ctx.call.attempt_phone);
  if (st != rm::kOk) {
    ctx.line.LongNotice("Calling record not written (" + std::to_string(st) +
                        "): the call's results do not count for its limits--");
  }
}

}  // namespace

void SaveCall(ContactContext& ctx, CallKind kind) {
  ctx.call.in_call = false;
  // The call's result codes, as the wrap-up left them in the edit copy.
  std::vector<std::string> results;
  for (int f = field::kResult1; f < field::kComment; ++f) results.push_back(ctx.file->edit()[f]);
  // A call whose record was not stored (the client-file routine has said
  // why: a server that went away, a full disk) is not dropped without a
  // word: the edit copy still holds it, and the user may save it again,
  // as often as it takes.
  for (;;) {
    bool saved = false;
    if (kind == CallKind::kCold) {
      saved = SaveNewClient(ctx);
      if (!saved && TrimRight(ctx.file->edit()[field::kName]).empty()) return;
    } else {
      ShowSavingTitle(ctx, "Saving Updated Record");
      saved = ctx.file->SaveEdited(site::kSaveEdited) == rm::kOk;
    }
    if (saved) break;
    if (ctx.file->last_status() == rm::kAccessDenied) return;
    if (ctx.line.Ask("Call Not Saved--Save it again (Y/N)? ") != Key::Char('Y')) {
      ctx.line.ClearMessageLine();
      return;
    }
    ctx.line.ClearMessageLine();
  }
  if (ctx.call.entry_made) {
    ApplyCallResults(ctx, results);
    RecordResultsForLimits(ctx, results, kind);
  }
  if (!ctx.call.no_log && ctx.call.entry_made) {
    AppendDailyLog(ctx);
    AppendCallToArchive(ctx, kind == CallKind::kFromList ? ctx.calls.active.name : "");
    ComposeRequestedLetter(ctx);
  }
}

void CallSingle(ContactContext& ctx) {
  ClientFile& f = *ctx.file;
  if (f.client_count() == 0) return;
  ctx.title = "Search and Call    ";
  ShowClientPage(ctx, ctx.title);
  if (!ChooseClientByKey(ctx)) return;
  if (const std::string refused = DoNotCallRefusal(ctx); !refused.empty()) {
    ctx.line.LongNotice("No call: " + refused + "--");
    return;
  }
  if (const calling::AttemptCheck limits = CheckCallLimits(ctx); !limits.ok()) {
    ctx.line.LongNotice("No call: " + limits.refusal + "--");
    return;
  }
  // A single call is the salesperson's own choice (the client may have
  // asked for this hour): outside the client's hours it is said, with the
  // client's time, and made only when confirmed.
  std::optional<DateTime> callable;
  if (const std::string outside = HoursRefusal(ctx, &callable); !outside.empty()) {
    ctx.line.LongNotice(outside + " -- callable " + CallableWhen(ctx, callable) + "--");
    if (ctx.line.Ask("Call outside the client's hours (Y/N)? ") != Key::Char('Y')) {
      ctx.line.ClearMessageLine();
      return;
    }
  }
  ctx.line.Say("Press [Any Key] to begin the call or [ESC] to abort ");
  if (ctx.keys.ReadKey() == Key::Char(kEscChar)) {
    ctx.line.ClearMessageLine();
    return;
  }
  ctx.line.ClearMessageLine();
  // Counted as it begins: another station may have taken the last call
  // allowed while this one waited for the key.
  if (const std::string refused = ClaimCall(ctx); !refused.empty()) {
    ctx.line.LongNotice("No call: " + refused + "--");
    return;
  }
  StartCall(ctx);
  ctx.title = "Calling the Client";
  ShowClientPage(ctx, ctx.title);
  if (TalkToClient(ctx) == 'E') ctx.call.no_log = true;
  WrapUp(ctx, CallKind::kSingle);
  SaveCall(ctx, CallKind::kSingle);
}

void ColdCall(ContactContext& ctx) {
  ClientFile& f = *ctx.file;
  f.NewClient();
  StartCall(ctx);
  ctx.call.cold = true;
  ctx.title = "Cold Call to Client";
  SetHistoryCount(f.record(), 0);
  ShowClientPage(ctx, ctx.title);
  if (TalkToClient(ctx) == 'E') ctx.call.no_log = true;
  WrapUp(ctx, CallKind::kCold);
  SaveCall(ctx, CallKind::kCold);
}

}  // namespace orv
