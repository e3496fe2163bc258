#include "contact/clientedit.h"

#include <array>

#include "calling/dialcheck.h"
#include "client/datesub.h"
#include "contact/clientpage.h"
#include "contact/customwindow.h"
#include "contact/frame.h"
#include "contact/history.h"
#include "contact/mailinglabel.h"
#include "contact/scriptview.h"
#include "contact/windows.h"
#include "formats/text.h"
#include "print/formletter.h"
#include "ui/fieldeditor.h"
#include "ui/highlightmenu.h"
#include "ui/lineinput.h"

namespace orv {
namespace {

const std::string kHelpSuffix = std::string(kEnterGlyph) + " for more Help, [ESC] to return";

bool In(int n, int lo, int hi) { return n >= lo && n <= hi; }

// The key words of objective 1, 2 or 3 (each after its number).
bool KeyWordsField(int n) {
  return n == field::kObjective1 + 1 || n == field::kObjective2 + 1 || n == field::kObjective3 + 1;
}

// State of one client edit, shared by its hooks.
struct EditSession {
  ContactContext& ctx;
  EditMode mode;
  FieldValues record_view;      // the record as read, recall date in display form (F9)
  // Filled when a range is left with Esc, and for that range's fields alone; it starts out empty.
  FieldValues restore{};        // values when editing was last left with Esc (F7)
  bool objective_help = false;  // window 29 is up
  // 0 while the memo window is down; ShowMemoPair and the page keys rely on that.
  int memo_pair = 0;            // 1: pages 1 and 2 shown, 2: pages 3 and 4
  bool in_custom = false;       // the custom window is being edited
  // Makes Ctrl-P print, and keeps Ctrl-L from opening the label a second time.
  bool in_label = false;
  bool in_letter_page = false;
};

// The field table with this station's restrictions, built afresh for each range. Protected fields
// get class 0, as do the general objective and its key words when the control entry says N.
FieldTable ClientTable(ContactContext& ctx) {
  FieldTable t = ClientFieldTable();
  for (int n : ctx.config.protected_fields) {
    // The numbers come from the configuration, so one outside the table is passed over instead of
    // writing beyond the array.
    if (n >= 1 && n < kFieldTableSize) t[static_cast<size_t>(n)].cls = 0;
  }
  if (ctx.Control(kControlGeneralObjective) == "N") {
    t[field::kObjective3].cls = 0;  // the general objective
    t[field::kObjective3Words].cls = 0;
  }
  return t;
}

void Hint(ContactContext& ctx, std::string_view text) {
  ctx.line.ClearMessageLine();
  ctx.line.ShowMessage(text);
}

// The memo page (1 to 4) of a memo field: pages 1 and 2 side by side, or 3
// and 4.
int MemoPageOf(int n) { return (n - field::kMemoFirst) / field::kMemoPageLines + 1; }

// Puts up pages 1 and 2 or pages 3 and 4. A window already up is hidden first, so that one show
// always answers one hide and EditMemoPages can close with a single HideWindow.
void ShowMemoPair(EditSession& s, int pair) {
  ContactContext& ctx = s.ctx;
  if (s.memo_pair != 0) ctx.kit.HideWindow(win::kMemoPages);
  ctx.kit.ShowWindow(win::kMemoPages);
  s.memo_pair = pair;
  // Eight fields make a pair: 65 to 72 for pages 1 and 2, 73 to 80 for pages 3 and 4.
  const int first = pair == 1 ? 65 : 73;
  ShowFields(ctx, ctx.file->edit(), first, first + 7, ctx.highlight_colour);
  if (pair == 2) {
    ctx.kit.WriteAt(" 3 ", 2, 36, ctx.highlight_colour);
    ctx.kit.WriteAt(" 4 ", 2, 73, ctx.highlight_colour);
  }
}

// F1 help. Outside the objectives step, the screens that suit the cursor's place are put in a list
// and shown in turn, going round until Esc.
void HelpWindows(EditSession& s, const EditState& st) {
  ContactContext& ctx = s.ctx;
  if (ctx.call.objectives_step) {
    // The objectives step has one help screen of its own.
    ShownWindow w(ctx.kit, win::kHelpObjectives);
    ctx.line.ClearMessageLine();
    ctx.line.ShowMessage(kHelpSuffix);
    ctx.keys.ReadKey();
    ctx.line.ClearMessageLine();
    return;
  }
  std::vector<int> sequence;
  if (s.in_letter_page) sequence.push_back(win::kHelpLetterPage);
  if (In(st.field, 60, 76)) {
    sequence.push_back(win::kHelpSearch);
    sequence.push_back(win::kHelpSearchMore);
  }
  sequence.push_back(win::kHelpKeys);
  sequence.push_back(win::kHelpLast);
  // The remainder takes the last screen back to the first: with four screens, index 3 is followed
  // by 0. Each window closes at the end of its pass, before the next one opens.
  for (size_t i = 0;; i = (i + 1) % sequence.size()) {
    ShownWindow w(ctx.kit, sequence[i]);
    ctx.line.ClearMessageLine();
    ctx.line.ShowMessage(kHelpSuffix);
    const Key k = ctx.keys.ReadKey();
    if (k == Key::Char(kEscChar)) break;
  }
  ctx.line.ClearMessageLine();
}

// Declared ahead because the pages below run EditRange, whose key hook in turn opens those pages.
ClientEditResult EditRange(EditSession& s, int first, int last, int start, uint8_t attr);

// A page behind the client page: its window, its fields, then back.
void EditPage(EditSession& s, int window, int first, int last, uint8_t attr) {
  ContactContext& ctx = s.ctx;
  ShownWindow w(ctx.kit, window);
  ShowFields(ctx, ctx.file->edit(), first, last, attr);
  // When only viewing, any key closes the page and no editor is started.
  if (s.mode == EditMode::kView) {
    ctx.keys.ReadKey();
    return;
  }
  // Set just for this edit, so that F1 puts the letter page's help first.
  s.in_letter_page = window == win::kLetterPage;
  EditRange(s, first, last, first, attr);
  s.in_letter_page = false;
}

void EditMemoPages(EditSession& s, int start) {
  ContactContext& ctx = s.ctx;
  // A start on page 1 or 2 opens the first pair, one on page 3 or 4 the second.
  ShowMemoPair(s, MemoPageOf(start) <= 2 ? 1 : 2);
  if (s.mode == EditMode::kView) {
    ctx.keys.ReadKey();
  } else {
    // The range spans all four pages; the page check in EditRange swaps the pair as the cursor
    // crosses over.
    EditRange(s, field::kMemoFirst, field::kMemoLast, start, ctx.highlight_colour);
  }
  ctx.kit.HideWindow(win::kMemoPages);
  // Has to go with the hide: a pair left set would make the next ShowMemoPair hide a window that
  // is not up.
  s.memo_pair = 0;
}

void EditLabel(EditSession& s) {
  ContactContext& ctx = s.ctx;
  // MailingLabel puts up the label and calls back for the editing, which runs as a range of its
  // own with in_label set.
  MailingLabel(ctx, s.mode == EditMode::kView, [&] {
    const bool was = s.in_label;
    s.in_label = true;
    EditRange(s, field::kLabelFirst, field::kLabelLast, field::kLabelFirst, ctx.highlight_colour);
    s.in_label = was;
  });
}

void EditCustomWindow(EditSession& s) {
  CustomWindow(s.ctx, [&](uint8_t attr) {
    const bool was = s.in_custom;
    // While this is set, KeyHook ignores F2, so the custom window cannot be opened over itself.
    s.in_custom = true;
    EditRange(s, field::kCustomWindowFirst, field::kCustomWindowLast, field::kCustomWindowFirst,
              attr);
    s.in_custom = was;
  });
}

void EditCountry(EditSession& s, int country) {
  // A range of one field, run from the key hook while the address edit waits underneath.
  EditRange(s, country, country, country, s.ctx.data_colour);
}

void ShowLetterList(ContactContext& ctx) {
  ShownWindow w(ctx.kit, win::kLetterList);
  const auto& names = ctx.config.form_list;
  // Nine rows, 8 to 16; those past the end of the list are written blank.
  for (int i = 0; i < 9; ++i) {
    const std::string name =
        i < static_cast<int>(names.size()) ? names[static_cast<size_t>(i)] : "";
    ctx.kit.WriteAt(FitWidth(name, kFormLetterNameWidth), 8 + i, 23, 0x70);
  }
  ctx.keys.ReadKey();
}

KeyHookResult KeyHook(EditSession& s, EditState& st, Key k) {
  ContactContext& ctx = s.ctx;
  FieldValues& v = ctx.file->edit();
  const int n = st.field;
  if (k == Key::Char(kTabChar)) {
    if (n == field::kLetterNumber) {
      ShowLetterList(ctx);
    } else if (In(n, field::kAddress2, field::kAddress2Last)) {
      v[n] = v[n - (field::kAddress2 - field::kAddress1)];
    } else if (In(n, field::kLabelFirst, field::kLabelLast)) {
      if (auto fill = LabelLineFill(v, n)) v[n] = *fill;
    } else {
      return KeyHookResult::kDefault;
    }
    v[n] = FitWidth(v[n], static_cast<size_t>(st.width)).substr(0, static_cast<size_t>(st.width));
    v[n] = TrimRight(v[n]);
    return KeyHookResult::kHandled;
  }
  if (k == Key::Char(CtrlChar('L'))) {
    if (In(n, field::kObjective1, field::kEvaluation3) ||
        In(n, field::kResult1, kLastHistoryField) || s.in_label) {
      return KeyHookResult::kIgnore;
    }
    EditLabel(s);
    return KeyHookResult::kHandled;
  }
  if (k == Key::Char(CtrlChar('P'))) {
    if (s.in_label) PrintLabel(ctx, v);
    return KeyHookResult::kHandled;
  }
  if (k == Key::Char(CtrlChar('C'))) {
    if (In(n, field::kAddress1, field::kAddress1Last)) {
      EditCountry(s, field::kCountry1);
    } else if (In(n, field::kAddress2, field::kAddress2Last)) {
      EditCountry(s, field::kCountry2);
    } else {
      return KeyHookResult::kIgnore;
    }
    return KeyHookResult::kHandled;
  }
  if (k == Key::Char(CtrlChar('Y'))) {
    // Today's date is typed through the key reader, so a macro that
    // records Ctrl-Y types the date of the day it is played.
    ctx.station.reader.QueueKeys(ctx.today_display);
    return KeyHookResult::kIgnore;
  }
  if (k == Key::Extended(scan::kF1)) {
    HelpWindows(s, st);
    return KeyHookResult::kHandled;
  }
  if (k == Key::Extended(scan::kF1 + 1)) {  // F2
    if (s.in_custom) return KeyHookResult::kIgnore;
    EditCustomWindow(s);
    return KeyHookResult::kHandled;
  }
  if (s.in_custom && (k == Key::Extended(scan::kF1 + 2) || k == Key::Extended(scan::kF1 + 3) ||
                      k == Key::Extended(scan::kF1 + 6) || k == Key::Extended(scan::kF1 + 7) ||
                      k == Key::Extended(scan::kF1 + 8))) {
    return KeyHookResult::kIgnore;
  }
  if (k == Key::Extended(scan::kF1 + 6)) {  // F7: the restore copy
    v[n] = s.restore[static_cast<size_t>(n)];
    return KeyHookResult::kHandled;
  }
  if (k == Key::Extended(scan::kPgUp) || k == Key::Extended(scan::kPgDn)) {
    if (s.memo_pair == 0 || !In(n, field::kMemoFirst, field::kMemoLast))
      return KeyHookResult::kIgnore;
    int page = MemoPageOf(n);
    page = k.scan == scan::kPgDn ? (page == 4 ? 1 : page + 1) : (page == 1 ? 4 : page - 1);
    MoveToField(st, MemoPageField(page));
    return KeyHookResult::kIgnore;
  }
  if (k == Key::Extended(scan::kF10)) {
    // The script viewer belongs to the client page of a call; over the
    // label or the custom window its saved background would overlap theirs.
    if (!ctx.call.in_call || !ctx.call.on_client_page || s.in_label || s.in_custom) {
      return KeyHookResult::kIgnore;
    }
    ScriptViewer(ctx);
    return KeyHookResult::kHandled;
  }
  if (k == Key::Extended(scan::kShiftTab)) {
    return KeyHookResult::kIgnore;  // the key reader's macro key, never a field's
  }
  if (k == Key::Char(kEscChar)) {
    for (int f = st.first; f <= st.last; ++f) s.restore[static_cast<size_t>(f)] = v[f];
    return KeyHookResult::kLeave;
  }
  return KeyHookResult::kDefault;
}

// Runs as the cursor enters a field: shows or hides the objective help, prepares the key words,
// then sets the hint. The emptying comes before the filling, so cleared words can be filled at
// once from the objective's number.
void OnEnter(EditSession& s, EditState& st) {
  ContactContext& ctx = s.ctx;
  FieldValues& v = ctx.file->edit();
  const int n = st.field;
  const bool objective = In(n, field::kObjective1, field::kObjective3Words) ||
                         In(n, field::kEvaluation1, field::kEvaluation3);
  // The flag keeps the window up while the cursor moves among objective fields, with one show and
  // one hide for the whole visit.
  if (objective && !s.objective_help) {
    ctx.kit.ShowWindow(win::kObjectiveHelp);
    s.objective_help = true;
  } else if (!objective && s.objective_help) {
    ctx.kit.HideWindow(win::kObjectiveHelp);
    s.objective_help = false;
  }
  // Setting the next call's objectives starts from empty key words.
  if (KeyWordsField(n) && ctx.call.objectives_step) {
    // One bit per objective: offsets 1, 3 and 5 from kObjective1 give bits 1, 2 and 4. The bits
    // live in the call state, so words typed after the first visit survive a return to the field,
    // even in a new session.
    const int bit = 1 << ((n - field::kObjective1) / 2);
    if (!(ctx.call.key_words_emptied & bit)) v[n].clear();
    ctx.call.key_words_emptied |= bit;
  }
  if (KeyWordsField(n) && TrimRight(v[n]).empty()) {
    // The number sits in the field just before the key words. One from 1 to 9 brings in that
    // objective's control text, cut to 15 characters; any other leaves the words empty.
    const int number = static_cast<int>(LeadingValue(v[n - 1]));
    if (number >= 1 && number <= 9) {
      v[n] = FitWidth(ctx.Control(ControlObjectiveText(number)), 15).substr(0, 15);
      v[n] = TrimRight(v[n]);
    }
  }
  if (In(n, field::kCustomFirst, field::kCustomLast) &&
      ctx.Control(kControlCustomFieldHints) == "Y") {
    // The hints of neighbouring custom fields lie two control entries apart, so the third field's
    // is at +4; those of the custom window below follow one by one.
    Hint(ctx, ctx.Control(kControlCustomFieldHint + 2 * (n - field::kCustomFirst)));
  } else if (In(n, field::kAddress1, field::kAddress2Last)) {
    Hint(ctx, "Press [Ctrl] [C] for Country Name Field");
  } else if (In(n, field::kMemoFirst, field::kMemoLast)) {
    Hint(ctx, "[PgUp] [PgDn] moves between pages [F2] for Your Custom Window");
  } else if (In(n, field::kCustomWindowFirst, field::kCustomWindowLast)) {
    Hint(ctx, ctx.Control(kControlCustomWindowHint + n - field::kCustomWindowFirst));
  } else if (In(n, field::kLetterNumber, field::kAddressChoice)) {
    Hint(ctx, "Press [Ctrl] [L] to see Address Label");
  } else if (In(n, field::kLabelFirst, field::kLabelLast)) {
    Hint(ctx, "Press [Ctrl] [P] to Print Label Now");
  } else {
    ctx.line.ClearMessageLine();
  }
}

// The recall date is checked whenever it is left; a refused one becomes
// today's date and the cursor goes back to it.
bool RecallDateRefused(ContactContext& ctx) {
  FieldValues& v = ctx.file->edit();
  const DateCheck c =
      CheckEnteredDate(ctx.station, v[field::kRecallDate], DateForm::kDisplay, ctx.today_display);
  // Written back for an accepted date too, so the field holds the text the check returned.
  v[field::kRecallDate] = c.text;
  return c.bad;
}

// A cold call's number is typed in during the call and dialled by hand:
// once its field is left, it is checked against the do-not-call list, so
// the user learns before dialling that the number may not be called.
void CheckColdCallNumber(ContactContext& ctx, int field_no) {
  if (!ctx.call.cold || !ctx.rm) return;
  if (field_no != field::kPhone1 && field_no != field::kPhone2 && field_no != field::kPhone3) {
    return;
  }
  const std::string written = TrimRight(ctx.file->edit()[field_no]);
  if (written.empty()) return;
  const std::string refused =
      calling::DialRefusal(*ctx.rm, ctx.config.client_file_path, ctx.file->record(), written);
  if (!refused.empty()) ctx.line.LongNotice(refused + "--");
}

ClientEditResult EditRange(EditSession& s, int first, int last, int start, uint8_t attr) {
  ContactContext& ctx = s.ctx;
  // A range opened from another one (F2's custom window over an objective)
  // lies over the other's objective help: it is the other range's to hide,
  // after the window above it has gone.
  const bool outer_objective_help = s.objective_help;
  s.objective_help = false;
  EditScreen screen;
  screen.table = ClientTable(ctx);
  screen.values = ctx.file->edit();
  screen.record_fields = s.record_view;
  screen.options.text_attribute = attr;
  screen.options.fill_attribute = ctx.station.fill_colour;
  screen.options.on_enter = [&s](EditState& st) { OnEnter(s, st); };
  screen.options.key_hook = [&s](EditState& st, Key k) { return KeyHook(s, st, k); };
  screen.options.global_keys = true;  // Ctrl-A and Ctrl-D dump the client from any field
  screen.options.page_check = [&s](EditState& st) {
    if (st.previous_field != st.field) CheckColdCallNumber(s.ctx, st.previous_field);
    if (st.previous_field == field::kRecallDate && st.field != field::kRecallDate &&
        RecallDateRefused(s.ctx)) {
      st.field = field::kRecallDate;
    }
    if (s.memo_pair != 0 && In(st.field, field::kMemoFirst, field::kMemoLast)) {
      const int pair = MemoPageOf(st.field) <= 2 ? 1 : 2;
      if (pair != s.memo_pair) ShowMemoPair(s, pair);
    }
  };
  screen.options.check_on_exit = [&s](EditState& st) -> std::optional<int> {
    CheckColdCallNumber(s.ctx, st.field);
    if (st.field == field::kRecallDate && RecallDateRefused(s.ctx)) return field::kRecallDate;
    return std::nullopt;
  };
  ClientEditResult result;
  result.last_key = EditFields(*ctx.station.editor, screen, first, last, start);
  if (s.objective_help) ctx.kit.HideWindow(win::kObjectiveHelp);
  s.objective_help = outer_objective_help;
  ctx.line.ClearMessageLine();
  return result;
}

// The pages of the add/update and call menus: M memo pages, C recall page,
// L letter page, U field 94.
void RunPage(EditSession& s, char page) {
  ContactContext& ctx = s.ctx;
  switch (page) {
    case 'M':
      EditMemoPages(s, field::kMemoFirst);
      break;
    case 'C':
      EditPage(s, win::kRecallPage, field::kRecallDate, field::kRecallAmPm, ctx.data_colour);
      break;
    case 'L':
      EditPage(s, win::kLetterPage, field::kLetterNumber, field::kAddressChoice, ctx.data_colour);
      break;
    case 'U':
      // Edited without a window of its own; the screen header is written again afterwards.
      EditRange(s, field::kChangeNumber, field::kChangeNumber, field::kChangeNumber,
                ctx.highlight_colour);
      WriteScreenHeader(ctx);
      break;
    default:
      break;
  }
}

// The add/update menu over the client page being edited; every choice
// leaves it: a page or the history is shown and editing goes on, a cursor
// letter moves editing to its field, S and Q end the editing. Its window
// says whether a client is added or updated.
bool EditMenuTitle(ClientPageMenu& m) {
  m.ctx.kit.WriteAt(m.title, 3, 56, 0x70);
  return false;
}

// Twelve rows for thirteen items: U comes last and has no row, so a new item with a row must go
// before it.
constexpr int kEditMenuRows[] = {5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 17, 18};
constexpr MenuItem<ClientPageMenu> kEditMenuItems[] = {
    {'H', ClientMenuHistory}, {'M', ClientMenuPage},   {'C', ClientMenuPage},
    {'L', ClientMenuPage},    {'N', ClientMenuCursor}, {'Y', ClientMenuCursor},
    {'1', ClientMenuCursor},  {'2', ClientMenuCursor}, {'T', ClientMenuCursor},
    {'O', ClientMenuCursor},  {'S', ClientMenuEnd},    {'Q', ClientMenuEnd},
    {'U', ClientMenuPage},
};
constexpr Menu<ClientPageMenu> kEditMenu = {
    .layout = {.window = win::kEditMenu,
               .rows = kEditMenuRows,
               .column = 55,
               .width = 20,
               .hot_keys = "HMCLNY12TOSQU",
               .help_menu = help_menu::kEdit},
    .items = kEditMenuItems,
    .prepare = EditMenuTitle,
};

// The add/update menu. Returns 'S', 'Q', or 0 to go on editing at `*field`.
char EditMenu(EditSession& s, int* field) {
  // The page callback keeps the caller's session, so the F7 copy lasts from one page to the next.
  // The field pointer lets a cursor letter choose where ClientEdit resumes.
  ClientPageMenu screen{
      .ctx = s.ctx,
      .field = field,
      .edit_page = [&s](char page) { RunPage(s, page); },
      .title = s.mode == EditMode::kAdding ? "    Add Clients   " : " Updating Client "};
  int item = DefaultMenuItem(s.ctx, kControlEditMenuItem, {1, 5, 11});
  const MenuResult r = RunMenu(s.ctx.station, kEditMenu, screen, &item);
  // Any other outcome gives 0, which sends ClientEdit back to the client page.
  return r.key == 'S' || r.key == 'Q' ? r.key : 0;
}

}  // namespace

// Edits the client page and, when adding or updating, opens the menu each time the page is left,
// until S or Q. In the other modes it returns after one pass, without a menu choice.
ClientEditResult ClientEdit(ContactContext& ctx, EditMode mode, int first, int last, int start) {
  EditSession s{ctx, mode};
  // Taken once, before any editing, so each range and page of the session compares with the same
  // record.
  s.record_view = ctx.file->AsReadForDisplay();
  int field_no = start;
  for (;;) {
    // Only a cursor letter changes field_no. Starting at 1, a visit to the memo pages resumes at
    // 1; after T it resumes at kCode1, and does so again until another letter is chosen.
    ClientEditResult r = EditRange(s, first, last, field_no, ctx.data_colour);
    if (mode != EditMode::kAdding && mode != EditMode::kUpdating) return r;
    const char choice = EditMenu(s, &field_no);
    if (choice != 0) {
      r.menu_choice = choice;
      return r;
    }
  }
}

// One page on a session of its own, for a menu outside ClientEdit such as the call menu. Its F7
// copy starts empty and ends with the page.
void EditClientPage(ContactContext& ctx, EditMode mode, char page) {
  EditSession s{ctx, mode};
  s.record_view = ctx.file->AsReadForDisplay();
  RunPage(s, page);
}

MenuNext ClientMenuHistory(ClientPageMenu& m, char) {
  HistoryWindow(m.ctx);
  return MenuNext::kLeave;
}

// The page is opened through the callback the menu's owner supplied, so the call menu and the
// add/update menu can share this action.
MenuNext ClientMenuPage(ClientPageMenu& m, char key) {
  m.edit_page(key);
  return MenuNext::kLeave;
}

MenuNext ClientMenuCursor(ClientPageMenu& m, char key) {
  *m.field = MenuCursorField(key);
  return MenuNext::kLeave;
}

// Does nothing but leave; the menu's owner reads the key from the menu result to tell an end from
// a return to editing.
MenuNext ClientMenuEnd(ClientPageMenu&, char) { return MenuNext::kLeave; }

int MenuCursorField(char letter) {
  static constexpr struct {
    char letter;
    int field;
  } kCursorFields[] = {{'N', field::kName},     {'Y', field::kCustomFirst},
                       {'1', field::kAddress1}, {'2', field::kAddress2},
                       {'T', field::kCode1},    {'O', field::kObjective1}};
  for (const auto& c : kCursorFields) {
    if (c.letter == letter) return c.field;
  }
  // Letters outside the table give 0, which is no field to start at; a menu should use
  // ClientMenuCursor only for letters listed here.
  return 0;
}

// A single range with no menu after it, for callers such as TalkToClient that loop with their own.
// Every call starts a new session, so F7 values do not carry over.
ClientEditResult EditClientFields(ContactContext& ctx, EditMode mode, int first, int last,
                                  int start, uint8_t attr) {
  EditSession s{ctx, mode};
  s.record_view = ctx.file->AsReadForDisplay();
  return EditRange(s, first, last, start, attr);
}

}  // namespace orv
