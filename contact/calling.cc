/*
 * Runs telephone calls to clients: from the call list, to one client picked by key, or to a new
 * client. Each route resets the call state, lets the user go back and forth between the client
 * page and the call menu until S or E, and then saves the record. S leads through the wrap-up,
 * which turns objectives, evaluations, results and follow-up into one history line; E ends the
 * call without one. Progress flags live in ctx.call, and edited fields stay in the client file's
 * edit values until the save. The working date and time prompt stands apart from the calls.
 */
#include "contact/calling.h"

#include <cstdlib>

#include "common/datesub.h"
#include "common/demodata.h"
#include "common/errors.h"
#include "common/fieldeditor.h"
#include "common/text.h"
#include "contact/calllists.h"
#include "contact/cliententry.h"
#include "contact/dailylog.h"
#include "contact/highlightmenu.h"
#include "contact/history.h"
#include "contact/lineedit.h"
#include "contact/main.h"
#include "contact/scriptview.h"
#include "contact/windows.h"

namespace orv {
namespace {

// The place of a letter is both its row in the follow-up menu and its position in
// ctx.call.follow_up, so the order here decides how the history line reads.
constexpr std::string_view kFollowUpLetters = "CLAPNSR";
const char* const kAllCalled = "All Clients in Call List called--";

// How a call was started.
enum class CallKind { kFromList, kSingle, kCold };

// Leaves no_log alone; StartCall clears that itself. The follow-up text must keep one dash per
// follow-up letter, seven in all, because FollowUpMenu writes into it by position.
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

// The reset comes first because it clears in_call and start_minute, which are set right after it.
// The start minute is what the length in the history line is later measured from.
void StartCall(ContactContext& ctx) {
  ResetCall(ctx);
  ResetScriptPage(ctx);
  ctx.call.no_log = false;
  ctx.call.in_call = true;
  ctx.call.start_minute = CallMinute(ctx);
  ctx.call.wrap_up_item = 1;
  ctx.call.follow_up_item = 1;
}

// Maps a 1-based code from a control line to a menu item, and falls back to the first item for a
// code outside the list. With the items 1, 6, 11 a code of 3 gives 11, while 0 or 9 gives 1. The
// list must not be empty.
int DefaultItem(ContactContext& ctx, int line, std::initializer_list<int> items) {
  const int code = static_cast<int>(LeadingValue(ctx.Control(line)));
  int i = 1;
  for (int item : items) {
    if (code == i++) return item;
  }
  return *items.begin();
}

// The objectives on the call page; with `blank_evaluations` the evaluations
// are shown blank but keep what was typed, for the history line.
void ShowObjectives(ContactContext& ctx, bool blank_evaluations) {
  const FieldValues& v = ctx.file->edit();
  for (int n = 31; n <= 41; ++n) {
    const FieldDef& f = Field(n);
    const std::string shown = blank_evaluations && n >= 39 ? std::string() : v[n];
    ctx.kit.WriteAt(FitWidth(shown, static_cast<size_t>(f.width)), f.row, f.col, ctx.data_colour);
  }
}

// The follow-up menu of the wrap-up.
void FollowUpMenu(ContactContext& ctx) {
  HighlightMenuSpec spec;
  spec.rows = ConsecutiveRows(4, 7);
  spec.column = 8;
  spec.width = 21;
  spec.hot_keys = std::string(kFollowUpLetters);
  spec.menu_number = help_menu::kFollowUp;
  int start = 1;
  for (;;) {
    const MenuChoice c = WindowMenu(ctx, win::kFollowUpMenu, spec, start);
    if (c.Left()) return;
    const int p = c.position;
    start = p;
    ctx.call.follow_up[static_cast<size_t>(p - 1)] = kFollowUpLetters[static_cast<size_t>(p - 1)];
    if (p == 1) {
      EditClientPage(ctx, EditMode::kCall, 'C');
    } else if (p == 2) {
      EditClientPage(ctx, EditMode::kCall, 'L');
    } else {
      EditClientPage(ctx, EditMode::kCall, 'M');
      const std::string question = "Enter Memo Pages for History (optional): ";
      ctx.line.Say(question);
      const auto answer =
          EditOnMessageLine(ctx, static_cast<int>(question.size()) + 1, 4, 2, ctx.call.memo_pages);
      ctx.line.ClearMessageLine();
      // Esc or a blank answer keeps the memo pages entered before.
      if (answer && !Trim(*answer).empty()) ctx.call.memo_pages = FitWidth(*answer, 4);
    }
  }
}

// The checks of E in the wrap-up; true when the call may be recorded.
bool WrapUpComplete(ContactContext& ctx) {
  const auto& c = ctx.call;
  if (ctx.Control(36) == "Y" && !(c.objectives_evaluated && c.results_entered)) {
    ctx.line.Notice("Must complete objectives and results--");
    return false;
  }
  if (ctx.Switch(28) == "Y") {
    if (!(c.follow_up_chosen && c.future_objectives_set)) {
      ctx.line.Notice("Must complete Followup & Set Future Objectives--");
      return false;
    }
  } else if (ctx.Switch(34) == "Y") {
    const std::string recall = TrimRight(ctx.file->edit()[field::kRecallDate]);
    const DateCheck key = CheckDate(recall, DateForm::kKey, "");
    if (key.bad || recall.empty() || CompareKeyDates(key.text, ctx.today_key) <= 0) {
      ctx.line.Notice("Must enter a new recall date--");
      return false;
    }
  }
  return true;
}

// The wrap-up: evaluations, results, follow-up, future objectives, the
// call type; then the history line. False when no line was made.
bool WrapUp(ContactContext& ctx, CallKind kind) {
  FieldValues& v = ctx.file->edit();
  // Taken before the menu opens, because item A lets the user replace the objectives with those
  // for the next call. The history line must show the ones this call had: the first character of
  // fields 31, 33 and 35, always three characters.
  const std::string objectives = FitWidth(v[31], 1) + FitWidth(v[33], 1) + FitWidth(v[35], 1);
  for (int n = 39; n <= 41; ++n) v[n].clear();
  if (kind != CallKind::kFromList && ctx.call.last_call_menu_key != 'S') return false;
  HighlightMenuSpec spec;
  spec.rows = ConsecutiveRows(4, 5);
  spec.column = 52;
  spec.width = 25;
  spec.hot_keys = "CRFAE";
  spec.menu_number = help_menu::kWrapUp;
  for (;;) {
    const MenuChoice c = WindowMenu(ctx, win::kWrapUpMenu, spec, ctx.call.wrap_up_item);
    if (c.Left()) continue;  // only E leaves the wrap-up
    ctx.call.wrap_up_item = c.selection;
    switch (c.Letter()) {
      case 'C':
        ShowObjectives(ctx, false);
        EditClientFields(ctx, EditMode::kCall, 39, 41, 39, ctx.data_colour);
        ctx.call.objectives_evaluated = true;
        break;
      case 'R': {
        // The window stays up while the fields are edited and goes when the case ends, with the
        // scope of `w`.
        ShownWindow w(ctx.kit, win::kResults);
        for (int n = 51; n <= 54; ++n) {
          const FieldDef& f = Field(n);
          ctx.kit.WriteAt(FitWidth(v[n], static_cast<size_t>(f.width)), f.row, f.col,
                          ctx.data_colour);
        }
        EditClientFields(ctx, EditMode::kCall, 51, 54, 51, ctx.data_colour);
        ctx.call.results_entered = true;
        break;
      }
      case 'F':
        ctx.call.follow_up_chosen = true;
        FollowUpMenu(ctx);
        break;
      case 'A':
        ShowObjectives(ctx, true);
        // The step flag is on only while the new objectives are being edited, and the count of
        // emptied key words starts at 0 for each visit.
        ctx.call.objectives_step = true;
        ctx.call.key_words_emptied = 0;
        EditClientFields(ctx, EditMode::kCall, 31, 36, 31, ctx.data_colour);
        ctx.call.objectives_step = false;
        ctx.call.future_objectives_set = true;
        break;
      case 'E': {
        bool done = false;
        while (!done && WrapUpComplete(ctx)) {
          ctx.line.ClearMessageLine();
          ctx.line.ShowMessage(
              "Type of Call: [O]utgoing  [I]ncoming  [L]ive Call     or     [C] to continue ");
          const Key k = UpperKey(ctx.keys.ReadKey());
          ctx.line.ClearMessageLine();
          if (k == Key::Char('C')) break;
          if (k == Key::Char('I') || k == Key::Char('O') || k == Key::Char('L')) {
            ctx.call.call_type = static_cast<char>(k.ch);
            done = true;
          }
        }
        if (!done) break;
        StoreHistoryLine(ctx, BuildCallHistoryLine(ctx, objectives));
        // The line is stored by now, so the progress flags are cleared and a later call cannot
        // pass the checks on this one's answers.
        ctx.call.objectives_evaluated = ctx.call.results_entered = false;
        ctx.call.follow_up_chosen = ctx.call.future_objectives_set = false;
        return true;
      }
      default:
        break;
    }
  }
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
    const MenuChoice c = WindowMenu(ctx, win::kCallMenu, spec, start);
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

// The client edit in call mode until S or E in the call menu.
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

// After a call: the record saved, the call logged unless it is not to be.
void SaveCall(ContactContext& ctx, CallKind kind) {
  ctx.call.in_call = false;
  if (kind == CallKind::kCold) {
    if (!SaveNewClient(ctx)) return;
  } else {
    ctx.kit.WriteAt(FitWidth("Saving Updated Record", 26), 3, 53,
                    static_cast<uint8_t>(ctx.highlight_colour | 0x80));
    if (ctx.file->SaveEdited(site::kSaveEdited) != rm::kOk) return;
  }
  if (!ctx.call.no_log && ctx.call.entry_made) AppendDailyLog(ctx);
}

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
    // The offered time is half an hour from now, so at 10:15 it is 10:45. Esc and a blank answer
    // both take it.
    const std::string fallback = AddMinutes(SystemTimeText(ctx.clock.Now()).substr(0, 5), 30);
    const std::string question = "Call back when?  Enter time to call again: ";
    ctx.line.Say(question);
    const std::string answer =
        EditOnMessageLine(ctx, static_cast<int>(question.size()) + 1, 5, 2, fallback)
            .value_or(fallback);
    ctx.line.ClearMessageLine();
    MarkCallBack(ctx, entry, Trim(answer).empty() ? fallback : Trim(answer));
  }
  // The search comes after the entry has been marked, so that it sees the new status. The lists
  // are saved last, and also when saving the client record failed.
  next = FindNextToCall(ctx);
  SaveCall(ctx, CallKind::kFromList);
  SaveCallLists(ctx, false);
  return next;
}

}  // namespace

// The minute of the day, 0 to 1439; 14:05 gives 845.
int CallMinute(const ContactContext& ctx) {
  const DateTime now = ctx.clock.Now();
  return now.hour * 60 + now.minute;
}

// Must run before StoreHistoryLine, which clears the start minute, the follow-up and the memo
// pages read here. `objectives` needs at least three characters, as each is indexed.
std::string BuildCallHistoryLine(const ContactContext& ctx, const std::string& objectives) {
  const FieldValues& v = ctx.file->edit();
  auto at = [&](int n) { return FitWidth(v[n], static_cast<size_t>(Field(n).width)).substr(0, 1); };
  HistoryLineParts p;
  p.date = ctx.today_display;
  p.time = SystemTimeText(ctx.clock.Now()).substr(0, 5);
  int length = std::abs(CallMinute(ctx) - ctx.call.start_minute);
  // A call that starts and ends within the same minute counts as one minute.
  p.minutes = length == 0 ? 1 : length;
  p.initials = ctx.config.initials;
  p.objectives = objectives;
  for (int i = 0; i < 3; ++i) {
    std::string e = at(39 + i);
    // An objective that was set but not evaluated counts as N; one that was not set stays blank.
    // With the objectives "A B" and no evaluations the result is "N N".
    if (e == " " && objectives[static_cast<size_t>(i)] != ' ') e = "N";
    p.evaluations += e;
  }
  p.results = at(51) + at(52) + at(53);
  const std::string flag = TrimRight(ctx.file->edit()[field::kLetterFlag]);
  if (flag == "L" || flag == "N") p.letter = FitWidth(v[field::kLetterNumber], 2);
  p.follow_up = ctx.call.follow_up;
  p.memo_pages = ctx.call.memo_pages;
  p.call_type = ctx.call.call_type;
  p.comment = FitWidth(v[54], 15);
  return BuildHistoryLine(p);
}

// The lines go into the edit values but the count goes into the record buffer, so both reach the
// file only with the save that follows. When all places are taken, each line moves up by one, the
// oldest is dropped and the new one goes last, with the count staying at its maximum.
void StoreHistoryLine(ContactContext& ctx, const std::string& line) {
  FieldValues& v = ctx.file->edit();
  std::string& rec = ctx.file->record();
  const int count = HistoryCountValue(rec) + 1;
  if (count <= kHistoryLines) {
    v[kFirstHistoryField + count - 1] = line;
    SetHistoryCount(rec, count);
  } else {
    for (int n = kFirstHistoryField; n < kLastHistoryField; ++n) v[n] = v[n + 1];
    v[kLastHistoryField] = line;
    SetHistoryCount(rec, kHistoryLines);
  }
  ctx.call.start_minute = 0;
  ctx.call.follow_up = "-------";
  ctx.call.memo_pages = "----";
  ctx.call.entry_made = true;
}

// The outer loop reads and shows the client of the current entry, and the inner one serves the
// menu until `reread` asks for a fresh start. Entries are numbered from 1, hence the subtraction
// when the list is indexed.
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
    // An entry whose client is gone from the file is marked before the next search, so that the
    // search can pass over it.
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
      const MenuChoice c = WindowMenu(ctx, win::kCallListControl, spec, ctx.call.control_item);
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
          // The bulletin board leaves the client as it is, so the menu comes back without reading
          // the record again.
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
          BrowseList(ctx, true);
          reread = true;
          break;
        case 'M': {
          const int marked = BrowseList(ctx, true);
          if (marked >= 1) StatusMarkMenu(ctx, marked, true);
          // The marks may have changed which clients are still to be called, so the current entry
          // is looked up anew instead of being kept.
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

// Esc at the prompt comes before StartCall, so an aborted call leaves the call state and the
// record untouched. After E the wrap-up returns without a history line, yet the edited record is
// still saved.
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

// The client record is new, so its history count is set to 0 before a line can be added, and
// SaveCall stores it through SaveNewClient. Ending with E still saves the client, only without a
// history line or log entry.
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

// Switch 15 set to "N" skips the prompt. Esc at the date changes nothing, while Esc or a blank at
// the time keeps the date already accepted and leaves the clock alone.
void WorkingDateAndTime(ContactContext& ctx) {
  if (ctx.Switch(15) == "N") return;
  ShownWindow w(ctx.kit, win::kWorkingDate);
  std::array<std::string, 3> values = {"", ctx.today_display,
                                       SystemTimeText(ctx.clock.Now()).substr(0, 5)};
  EditScreen screen;
  screen.table[1] = FieldAt(20, 4, 8, 2);
  screen.table[2] = FieldAt(20, 14, 6, 2);
  screen.values = values;
  screen.options.text_attribute = ctx.data_colour;
  screen.options.fill_attribute = ctx.fill_colour;
  ctx.kit.WriteAt(values[2], 20, 14, ctx.data_colour);
  for (;;) {
    if (EditFields(*ctx.editor, screen, 1, 1, 1) == Key::Char(kEscChar)) return;
    const DateCheck d = CheckEnteredDate(ctx, values[1], DateForm::kDisplay);
    if (!d.bad) {
      ctx.today_display = d.text;
      break;
    }
    // A refused date is replaced with the current one before the field is offered again.
    values[1] = ctx.today_display;
  }
  ctx.line.ClearMessageLine();
  for (;;) {
    values[2] = SystemTimeText(ctx.clock.Now()).substr(0, 5);
    if (EditFields(*ctx.editor, screen, 2, 2, 2) == Key::Char(kEscChar)) return;
    const std::string t = Trim(values[2]);
    if (t.empty()) return;
    DateTime now = ctx.clock.Now();
    // Both start at -1 so that text without a colon, or with nothing before it, fails the range
    // test: "9:30" gives 9 and 30, while "930" is answered with "Bad Time" and asked again.
    int h = -1, m = -1;
    const size_t colon = t.find(':');
    if (colon != std::string::npos && colon > 0) {
      h = std::atoi(t.substr(0, colon).c_str());
      m = std::atoi(t.substr(colon + 1).c_str());
    }
    if (h >= 0 && h < 24 && m >= 0 && m < 60) {
      now.hour = h;
      now.minute = m;
      // The seconds are set to 0, since the user enters only hours and minutes; the date part of
      // the clock stays as it was.
      now.second = 0;
      ctx.clock.Set(now);
      return;
    }
    ctx.line.Say("Bad Time");
  }
}

}  // namespace orv
