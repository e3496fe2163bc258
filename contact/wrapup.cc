/*
 * Takes a finished call through its closing menu and makes one history line of it. The menu's rows
 * edit the client's fields and the state in ctx.call; End checks that state, asks for the call
 * type, then builds and stores the line. Storing resets the follow-up marks, the memo pages and
 * the start minute, so the line must be built first. The objectives are noted when the wrap-up
 * begins, because the menu lets the user type the next call's over them.
 */
#include "contact/wrapup.h"

#include <cstdlib>

#include "client/datesub.h"
#include "contact/clientedit.h"
#include "contact/clientpage.h"
#include "contact/windows.h"
#include "exchange/demodata.h"
#include "formats/text.h"
#include "ui/highlightmenu.h"
#include "ui/lineinput.h"

namespace orv {
namespace {

// A letter's place here is its place in ctx.call.follow_up, so the order also shapes the history
// line: A is third and turns "-------" into "--A----".
constexpr std::string_view kFollowUpLetters = "CLAPNSR";

// The objectives on the call page; with `blank_evaluations` the evaluations
// are shown blank but keep what was typed, for the history line.
void ShowObjectives(ContactContext& ctx, bool blank_evaluations) {
  const FieldValues& v = ctx.file->edit();
  for (int n = field::kObjective1; n <= field::kEvaluation3; ++n) {
    const FieldDef& f = Field(n);
    const std::string shown = blank_evaluations && n >= field::kEvaluation1 ? std::string() : v[n];
    ctx.kit.WriteAt(FitWidth(shown, static_cast<size_t>(f.width)), f.row, f.col, ctx.data_colour);
  }
}

// The follow-up menu of the wrap-up: each choice marks its letter in the
// call's follow-up and opens the page it needs.
void MarkFollowUp(ContactContext& ctx, char key) {
  ctx.call.follow_up[kFollowUpLetters.find(key)] = key;
}

MenuNext FollowUpRecall(ContactContext& ctx, char key) {
  MarkFollowUp(ctx, key);
  EditClientPage(ctx, EditMode::kCall, 'C');
  return MenuNext::kMenu;
}

MenuNext FollowUpLetter(ContactContext& ctx, char key) {
  MarkFollowUp(ctx, key);
  EditClientPage(ctx, EditMode::kCall, 'L');
  return MenuNext::kMenu;
}

// The others go by the memo pages, whose numbers the history may keep.
MenuNext FollowUpMemo(ContactContext& ctx, char key) {
  MarkFollowUp(ctx, key);
  EditClientPage(ctx, EditMode::kCall, 'M');
  const std::string question = "Enter Memo Pages for History (optional): ";
  ctx.line.Say(question);
  const auto answer = EditOnMessageLine(ctx.station, static_cast<int>(question.size()) + 1, 4, 2,
                                        ctx.call.memo_pages);
  ctx.line.ClearMessageLine();
  if (answer && !Trim(*answer).empty()) ctx.call.memo_pages = FitWidth(*answer, 4);
  return MenuNext::kMenu;
}

constexpr auto kFollowUpRows = ConsecutiveRows<4, 7>();
constexpr MenuItem<ContactContext> kFollowUpItems[] = {
    {'C', FollowUpRecall}, {'L', FollowUpLetter}, {'A', FollowUpMemo}, {'P', FollowUpMemo},
    {'N', FollowUpMemo},   {'S', FollowUpMemo},   {'R', FollowUpMemo},
};
constexpr Menu<ContactContext> kFollowUpMenu = {
    .layout = {.window = win::kFollowUpMenu,
               .rows = kFollowUpRows,
               .column = 8,
               .width = 21,
               .hot_keys = kFollowUpLetters,
               .help_menu = help_menu::kFollowUp},
    .items = kFollowUpItems,
};

// The checks of E in the wrap-up; true when the call may be recorded.
bool WrapUpComplete(ContactContext& ctx) {
  const auto& c = ctx.call;
  if (ctx.Control(kControlCompleteWrapUp) == "Y" &&
      !(c.objectives_evaluated && c.results_entered)) {
    ctx.line.Notice("Must complete objectives and results--");
    return false;
  }
  // With this switch on Y the recall date is not checked at all; the other switch counts only when
  // this one is off.
  if (ctx.Switch(kSwitchCompleteFollowUp) == "Y") {
    if (!(c.follow_up_chosen && c.future_objectives_set)) {
      ctx.line.Notice("Must complete Followup & Set Future Objectives--");
      return false;
    }
  } else if (ctx.Switch(kSwitchNewRecallDate) == "Y") {
    const DateCheck key = ctx.file->EditedRecallKey();
    // The date must lie after today: today itself compares as 0 and is refused, and so is a date
    // marked bad.
    if (key.bad || CompareKeyDates(key.text, ctx.today_key) <= 0) {
      ctx.line.Notice("Must enter a new recall date--");
      return false;
    }
  }
  return true;
}

// The wrap-up's state: the objective numbers as they stood when it began.
struct WrapUpScreen {
  ContactContext& ctx;
  std::string objectives;
};

MenuNext Evaluate(WrapUpScreen& w, char) {
  ContactContext& ctx = w.ctx;
  ShowObjectives(ctx, false);
  EditClientFields(ctx, EditMode::kCall, field::kEvaluation1, field::kEvaluation3,
                   field::kEvaluation1, ctx.data_colour);
  // Set whatever was typed, even nothing: WrapUpComplete asks whether the step was taken, not what
  // it left.
  ctx.call.objectives_evaluated = true;
  return MenuNext::kMenu;
}

MenuNext Results(WrapUpScreen& w, char) {
  ContactContext& ctx = w.ctx;
  ShownWindow window(ctx.kit, win::kResults);
  ShowFields(ctx, ctx.file->edit(), field::kResult1, field::kComment, ctx.data_colour);
  EditClientFields(ctx, EditMode::kCall, field::kResult1, field::kComment, field::kResult1,
                   ctx.data_colour);
  ctx.call.results_entered = true;
  return MenuNext::kMenu;
}

MenuNext FollowUp(WrapUpScreen& w, char) {
  // Marked before the menu opens, so leaving it without a choice still counts as done.
  w.ctx.call.follow_up_chosen = true;
  int item = 1;
  RunMenu(w.ctx.station, kFollowUpMenu, w.ctx, &item);
  return MenuNext::kMenu;
}

MenuNext FutureObjectives(WrapUpScreen& w, char) {
  ContactContext& ctx = w.ctx;
  ShowObjectives(ctx, true);
  // On only for this edit, and so off while the other rows of the menu edit their fields.
  ctx.call.objectives_step = true;
  ctx.call.key_words_emptied = 0;
  EditClientFields(ctx, EditMode::kCall, field::kObjective1, field::kObjective3Words,
                   field::kObjective1, ctx.data_colour);
  ctx.call.objectives_step = false;
  ctx.call.future_objectives_set = true;
  return MenuNext::kMenu;
}

// E: the call type, once the wrap-up is complete; then the history line.
MenuNext End(WrapUpScreen& w, char) {
  ContactContext& ctx = w.ctx;
  bool done = false;
  // Any other key asks again, after the checks have run again. C or a failed check goes back to
  // the menu with nothing stored.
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
  if (!done) return MenuNext::kMenu;
  // The line is built from ctx.call before StoreHistoryLine resets it. The flags fall only
  // afterwards, so going back with C does not ask for the steps a second time.
  StoreHistoryLine(ctx, BuildCallHistoryLine(ctx, w.objectives));
  ctx.call.objectives_evaluated = ctx.call.results_entered = false;
  ctx.call.follow_up_chosen = ctx.call.future_objectives_set = false;
  return MenuNext::kLeave;
}

constexpr auto kWrapUpRows = ConsecutiveRows<4, 5>();
constexpr MenuItem<WrapUpScreen> kWrapUpItems[] = {
    {'C', Evaluate}, {'R', Results}, {'F', FollowUp}, {'A', FutureObjectives}, {'E', End},
};
constexpr Menu<WrapUpScreen> kWrapUpMenu = {
    .layout = {.window = win::kWrapUpMenu,
               .rows = kWrapUpRows,
               .column = 52,
               .width = 25,
               .hot_keys = "CRFAE",
               .help_menu = help_menu::kWrapUp},
    .items = kWrapUpItems,
    .stay_on_esc = true,  // only E leaves the wrap-up
};

}  // namespace

// The wrap-up: evaluations, results, follow-up, future objectives, the
// call type; then the history line. False when no line was made.
bool WrapUp(ContactContext& ctx, CallKind kind) {
  FieldValues& v = ctx.file->edit();
  // Each objective gives exactly one character, a blank when empty, so "3", "" and "1" become "3
  // 1" and BuildCallHistoryLine can index all three.
  WrapUpScreen screen{ctx, FitWidth(v[field::kObjective1], 1) + FitWidth(v[field::kObjective2], 1) +
                               FitWidth(v[field::kObjective3], 1)};
  // Evaluations left from an earlier call must not count for this one. They are cleared even when
  // no wrap-up follows.
  for (int n = field::kEvaluation1; n <= field::kEvaluation3; ++n) v[n].clear();
  if (kind != CallKind::kFromList && ctx.call.last_call_menu_key != 'S') return false;
  RunMenu(ctx.station, kWrapUpMenu, screen, &ctx.call.wrap_up_item);
  return true;
}

int CallMinute(const ContactContext& ctx) {
  const DateTime now = ctx.clock.Now();
  return now.hour * 60 + now.minute;
}

std::string BuildCallHistoryLine(const ContactContext& ctx, const std::string& objectives) {
  const FieldValues& v = ctx.file->edit();
  // Fitted to the field's width before the first character is taken, so an empty field gives a
  // blank and the places after it do not shift.
  auto at = [&](int n) { return FitWidth(v[n], static_cast<size_t>(Field(n).width)).substr(0, 1); };
  HistoryLineParts p;
  p.date = ctx.today_display;
  p.time = SystemTimeText(ctx.clock.Now()).substr(0, 5);
  int length = std::abs(CallMinute(ctx) - ctx.call.start_minute);
  // A call begun and ended in the same minute counts as 1; from 14:05 (minute 845) to 14:12 (852)
  // makes 7.
  p.minutes = length == 0 ? 1 : length;
  p.initials = ctx.config.initials;
  p.objectives = objectives;
  for (int i = 0; i < 3; ++i) {
    std::string e = at(field::kEvaluation1 + i);
    // An objective left without an evaluation is entered as N, and a place without an objective
    // stays blank: objectives "3 1" with only "Y" typed for the first give "Y N".
    if (e == " " && objectives[static_cast<size_t>(i)] != ' ') e = "N";
    p.evaluations += e;
  }
  p.results = at(field::kResult1) + at(field::kResult1 + 1) + at(field::kResult1 + 2);
  const std::string flag = TrimRight(ctx.file->edit()[field::kLetterFlag]);
  if (flag == "L" || flag == "N") p.letter = FitWidth(v[field::kLetterNumber], 2);
  p.follow_up = ctx.call.follow_up;
  p.memo_pages = ctx.call.memo_pages;
  p.call_type = ctx.call.call_type;
  p.comment = FitWidth(v[field::kComment], 15);
  return BuildHistoryLine(p);
}

void StoreHistoryLine(ContactContext& ctx, const std::string& line) {
  FieldValues& v = ctx.file->edit();
  std::string& rec = ctx.file->record();
  const int count = HistoryCountValue(rec) + 1;
  if (count <= kHistoryLines) {
    v[kFirstHistoryField + count - 1] = line;
    SetHistoryCount(rec, count);
  } else {
    // With every place taken the lines move up one, the oldest drops out and the new one goes
    // last. Copying from the first onward reads each line before it is overwritten.
    for (int n = kFirstHistoryField; n < kLastHistoryField; ++n) v[n] = v[n + 1];
    v[kLastHistoryField] = line;
    SetHistoryCount(rec, kHistoryLines);
  }
  ctx.call.start_minute = 0;
  ctx.call.follow_up = "-------";
  ctx.call.memo_pages = "----";
  ctx.call.entry_made = true;
}

}  // namespace orv
