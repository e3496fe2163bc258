#include "contact/wrapup.h"

#include <cstdlib>

#include "common/datesub.h"
#include "common/demodata.h"
#include "common/text.h"
#include "contact/clientedit.h"
#include "contact/windows.h"
#include "ui/highlightmenu.h"
#include "ui/lineinput.h"

namespace orv {
namespace {

constexpr std::string_view kFollowUpLetters = "CLAPNSR";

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
    const MenuChoice c = WindowMenu(ctx.station, win::kFollowUpMenu, spec, start);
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
      const auto answer = EditOnMessageLine(ctx.station, static_cast<int>(question.size()) + 1, 4,
                                            2, ctx.call.memo_pages);
      ctx.line.ClearMessageLine();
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

}  // namespace

// The wrap-up: evaluations, results, follow-up, future objectives, the
// call type; then the history line. False when no line was made.
bool WrapUp(ContactContext& ctx, CallKind kind) {
  FieldValues& v = ctx.file->edit();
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
    const MenuChoice c = WindowMenu(ctx.station, win::kWrapUpMenu, spec, ctx.call.wrap_up_item);
    if (c.Left()) continue;  // only E leaves the wrap-up
    ctx.call.wrap_up_item = c.selection;
    switch (c.Letter()) {
      case 'C':
        ShowObjectives(ctx, false);
        EditClientFields(ctx, EditMode::kCall, 39, 41, 39, ctx.data_colour);
        ctx.call.objectives_evaluated = true;
        break;
      case 'R': {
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
        ctx.call.objectives_evaluated = ctx.call.results_entered = false;
        ctx.call.follow_up_chosen = ctx.call.future_objectives_set = false;
        return true;
      }
      default:
        break;
    }
  }
}

int CallMinute(const ContactContext& ctx) {
  const DateTime now = ctx.clock.Now();
  return now.hour * 60 + now.minute;
}

std::string BuildCallHistoryLine(const ContactContext& ctx, const std::string& objectives) {
  const FieldValues& v = ctx.file->edit();
  auto at = [&](int n) { return FitWidth(v[n], static_cast<size_t>(Field(n).width)).substr(0, 1); };
  HistoryLineParts p;
  p.date = ctx.today_display;
  p.time = SystemTimeText(ctx.clock.Now()).substr(0, 5);
  int length = std::abs(CallMinute(ctx) - ctx.call.start_minute);
  p.minutes = length == 0 ? 1 : length;
  p.initials = ctx.config.initials;
  p.objectives = objectives;
  for (int i = 0; i < 3; ++i) {
    std::string e = at(39 + i);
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

}  // namespace orv
