#include "contact/clientcall.h"

#include "common/text.h"
#include "contact/clientadd.h"
#include "contact/clientedit.h"
#include "contact/clientpage.h"
#include "contact/dailylog.h"
#include "contact/frame.h"
#include "contact/history.h"
#include "contact/keysearch.h"
#include "contact/scriptview.h"
#include "contact/windows.h"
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
}

// The call menu: 'S' or 'E' ends the call; 0 goes on editing at `*field`.
char CallMenu(ContactContext& ctx, int* field_no) {
  HighlightMenuSpec spec;
  spec.rows = {5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 17, 18};
  spec.column = 55;
  spec.width = 20;
  spec.hot_keys = "HMCLVNY12TSEU";
  spec.menu_number = help_menu::kCall;
  const int start = DefaultItem(ctx, 11, {1, 6, 11});
  for (;;) {
    const MenuChoice c = WindowMenu(ctx.station, win::kCallMenu, spec, start);
    if (c.Left()) return 0;
    const char key = c.Letter();
    ctx.call.last_call_menu_key = key;
    if (const int to = MenuCursorField(key); to != 0 && key != 'O') {
      *field_no = to;
      return 0;
    }
    switch (key) {
      case 'H':
        HistoryWindow(ctx);
        return 0;
      case 'M':
      case 'C':
      case 'L':
      case 'U':
        EditClientPage(ctx, EditMode::kCall, key);
        return 0;
      case 'V':
        BulletinBoard(ctx, true);
        return 0;
      case 'S':
      case 'E':
        return key;
      default:
        return 0;
    }
  }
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

int DefaultItem(ContactContext& ctx, int line, std::initializer_list<int> items) {
  const int code = static_cast<int>(LeadingValue(ctx.Control(line)));
  int i = 1;
  for (int item : items) {
    if (code == i++) return item;
  }
  return *items.begin();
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

void SaveCall(ContactContext& ctx, CallKind kind) {
  ctx.call.in_call = false;
  if (kind == CallKind::kCold) {
    if (!SaveNewClient(ctx)) return;
  } else {
    ShowSavingTitle(ctx, "Saving Updated Record");
    if (ctx.file->SaveEdited(site::kSaveEdited) != rm::kOk) return;
  }
  if (!ctx.call.no_log && ctx.call.entry_made) AppendDailyLog(ctx);
}

void CallSingle(ContactContext& ctx) {
  ClientFile& f = *ctx.file;
  if (f.client_count() == 0) return;
  ctx.title = "Search and Call    ";
  ShowClientPage(ctx, ctx.title);
  if (!ChooseClientByKey(ctx)) return;
  ctx.line.Say("Press [Any Key] to begin the call or [ESC] to abort ");
  if (ctx.keys.ReadKey() == Key::Char(kEscChar)) {
    ctx.line.ClearMessageLine();
    return;
  }
  ctx.line.ClearMessageLine();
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
  ctx.title = "Cold Call to Client";
  SetHistoryCount(f.record(), 0);
  ShowClientPage(ctx, ctx.title);
  if (TalkToClient(ctx) == 'E') ctx.call.no_log = true;
  WrapUp(ctx, CallKind::kCold);
  SaveCall(ctx, CallKind::kCold);
}

}  // namespace orv
