/*
 * Runs the client page: adding, updating, deleting, finding and browsing clients, and printing the
 * mailing label. Apart from the search value, edits go through EditRange, which hands a range of
 * field numbers to the field editor and plugs in OnEnter for defaults and hints, KeyHook for the
 * special keys, and the recall date checks. A key can open another window that calls EditRange
 * again, so edits nest, and one EditSession carries the flags that bound the nesting. The values
 * are in the file's edit copy, which LoadEditCopy or NewClient prepares before a client is edited;
 * Q in the add/update menu returns without the save call.
 */
#include "contact/cliententry.h"

#include <array>

#include "common/datesub.h"
#include "common/errors.h"
#include "common/fieldeditor.h"
#include "common/text.h"
#include "contact/asciidump.h"
#include "contact/calllists.h"
#include "contact/highlightmenu.h"
#include "contact/history.h"
#include "contact/lineedit.h"
#include "contact/main.h"
#include "contact/scriptview.h"
#include "contact/windows.h"
#include "platform/printer.h"

namespace orv {
namespace {

constexpr uint8_t kCustomAttr = 14;
constexpr int kPrinterStatement = 1750;

const std::string kHelpSuffix = std::string(kEnterGlyph) + " for more Help, [ESC] to return";

// Both ends count: In(n, 26, 30) holds for 26 and for 30. The field ranges below are all written
// that way.
bool In(int n, int lo, int hi) { return n >= lo && n <= hi; }

// State of one client edit, shared by its hooks.
struct EditSession {
  ContactContext& ctx;
  EditMode mode;
  FieldValues record_view;                // the record as read, recall date in display form (F9)
  // Indexed directly by field number. The slots start empty and live as long as the session, so in
  // ClientEdit they survive trips through the add/update menu, while EditClientPage starts with a
  // fresh set on each call.
  std::array<std::string, 96> restore{};  // values when editing was last left with Esc (F7)
  bool objective_help = false;            // window 29 is up
  int memo_pair = 0;                      // 1: pages 1 and 2 shown, 2: pages 3 and 4
  // This flag and in_label keep nested edits finite: F2 is ignored while in_custom is set and
  // Ctrl-L while in_label is set, so the label can be opened over the custom window, or the
  // reverse, but neither a second time.
  bool in_custom = false;                 // the custom window is being edited
  bool in_label = false;
  bool in_letter_page = false;
};

// Builds a fresh table for each edit, so changes of the configuration or of control 31 take effect
// at the next EditRange. Configured numbers outside 1 to kFieldTableSize - 1 are skipped, since
// they would index past the table or hit the unused entry 0. FindByKey takes the unmodified table
// instead, so these settings don't reach the search field.
FieldTable ClientTable(ContactContext& ctx) {
  FieldTable t = ClientFieldTable();
  for (int n : ctx.config.protected_fields) {
    if (n >= 1 && n < kFieldTableSize) t[static_cast<size_t>(n)].cls = 0;
  }
  if (ctx.Control(31) == "N") {
    t[35].cls = 0;
    t[36].cls = 0;
  }
  return t;
}

void ShowFields(ContactContext& ctx, const FieldValues& v, int first, int last, uint8_t attr) {
  for (int n = first; n <= last; ++n) {
    const FieldDef& f = Field(n);
    // A field with row 0 has no place on the screen; skipping it lets callers pass a whole range
    // such as 1 to 38 without knowing its gaps.
    if (f.row == 0) continue;
    ctx.kit.WriteAt(FitWidth(v[n], static_cast<size_t>(f.width)), f.row, f.col, attr);
  }
}

void Hint(ContactContext& ctx, std::string_view text) {
  ctx.line.ClearMessageLine();
  ctx.line.ShowMessage(text);
}

// The memo pages k of fields 61 + 4k: pages 1 and 2 side by side, or 3 and 4.
int MemoPageOf(int field) { return (field - 61) / 4; }

void ShowMemoPair(EditSession& s, int pair) {
  ContactContext& ctx = s.ctx;
  // A pair already on the screen is taken down first, so there is one memo window up at a time and
  // the single HideWindow in EditMemoPages is enough. Pair 1 then shows fields 65 to 72 and pair 2
  // fields 73 to 80. For pair 2 the page numbers 3 and 4 are written over the window's own text.
  if (s.memo_pair != 0) ctx.kit.HideWindow(win::kMemoPages);
  ctx.kit.ShowWindow(win::kMemoPages);
  s.memo_pair = pair;
  const int first = pair == 1 ? 65 : 73;
  ShowFields(ctx, ctx.file->edit(), first, first + 7, ctx.highlight_colour);
  if (pair == 2) {
    ctx.kit.WriteAt(" 3 ", 2, 36, ctx.highlight_colour);
    ctx.kit.WriteAt(" 4 ", 2, 73, ctx.highlight_colour);
  }
}

// Outside the objectives step the screens go round in a ring: the ones that fit the current field
// come first, then the two general ones, and after the last the first again. Esc is the one key
// that ends it; any other key moves on. In the objectives step there is a single screen and any
// key closes it.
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
  for (size_t i = 0;; i = (i + 1) % sequence.size()) {
    ShownWindow w(ctx.kit, sequence[i]);
    ctx.line.ClearMessageLine();
    ctx.line.ShowMessage(kHelpSuffix);
    const Key k = ctx.keys.ReadKey();
    if (k == Key::Char(kEscChar)) break;
  }
  ctx.line.ClearMessageLine();
}

ClientEditResult EditRange(EditSession& s, int first, int last, int start, uint8_t attr);

// A page behind the client page: its window, its fields, then back.
void EditPage(EditSession& s, int window, int first, int last, uint8_t attr) {
  ContactContext& ctx = s.ctx;
  ShownWindow w(ctx.kit, window);
  ShowFields(ctx, ctx.file->edit(), first, last, attr);
  // In view mode nothing is editable: the page stays up until one key is pressed, and that key is
  // thrown away.
  if (s.mode == EditMode::kView) {
    ctx.keys.ReadKey();
    return;
  }
  // Set only for the letter page and cleared as soon as its edit returns, so that F1 puts the
  // letter page's help first just while the cursor is there.
  s.in_letter_page = window == win::kLetterPage;
  EditRange(s, first, last, first, attr);
  s.in_letter_page = false;
}

void EditMemoPages(EditSession& s, int start) {
  ContactContext& ctx = s.ctx;
  // The starting field picks the pair: 65 is on page 1 and gives pair 1, 73 is on page 3 and gives
  // pair 2. From then on the page check in EditRange swaps the pair as the cursor crosses between
  // fields 72 and 73.
  ShowMemoPair(s, MemoPageOf(start) <= 2 ? 1 : 2);
  if (s.mode == EditMode::kView) {
    ctx.keys.ReadKey();
  } else {
    EditRange(s, 65, 80, start, ctx.highlight_colour);
  }
  ctx.kit.HideWindow(win::kMemoPages);
  // Zero tells KeyHook and the page check that no memo window is up. Without it PgUp and PgDn
  // would be taken as memo keys, and the next ShowMemoPair would hide a window that is already
  // gone.
  s.memo_pair = 0;
}

void PrintLabel(ContactContext& ctx, const FieldValues& v);

void EditLabel(EditSession& s) {
  ContactContext& ctx = s.ctx;
  ShownWindow w(ctx.kit, win::kLabel);
  FieldValues& v = ctx.file->edit();
  for (int n = 81; n <= 85; ++n) v[n] = TrimRight(v[n]);
  ShowFields(ctx, v, 81, 85, ctx.highlight_colour);
  if (s.mode == EditMode::kView) {
    ctx.keys.ReadKey();
    return;
  }
  const bool was = s.in_label;
  s.in_label = true;
  EditRange(s, 81, 85, 81, ctx.highlight_colour);
  s.in_label = was;
}

void EditCustomWindow(EditSession& s) {
  ContactContext& ctx = s.ctx;
  ShownWindow w(ctx.kit, win::kCustom);
  ShowFields(ctx, ctx.file->edit(), 86, 90, kCustomAttr);
  const bool was = s.in_custom;
  s.in_custom = true;
  EditRange(s, 86, 90, 86, kCustomAttr);
  s.in_custom = was;
}

void EditCountry(EditSession& s, int country) {
  // A range of one field, nested inside the edit of the address. When it ends, the outer edit goes
  // on at the address field where Ctrl-C was pressed.
  EditRange(s, country, country, country, s.ctx.data_colour);
}

void ShowLetterList(ContactContext& ctx) {
  ShownWindow w(ctx.kit, win::kLetterList);
  const auto& names = ctx.config.form_list;
  for (int i = 0; i < 9; ++i) {
    const std::string name =
        i < static_cast<int>(names.size()) ? names[static_cast<size_t>(i)] : "";
    ctx.kit.WriteAt(FitWidth(std::to_string(i + 1) + " " + name, 34), 8 + i, 23, 0x70);
  }
  ctx.keys.ReadKey();
}

// Looks at each key before the field editor acts on it. Branches that write v[n] directly or put a
// window over the page return kHandled; those that work through TypeText or MoveToField return
// kIgnore; keys without a meaning here return kDefault. The order of the tests matters, because
// the custom window's test for blocked keys has to come before the F7 branch.
KeyHookResult KeyHook(EditSession& s, EditState& st, Key k) {
  ContactContext& ctx = s.ctx;
  FieldValues& v = ctx.file->edit();
  const int n = st.field;
  if (k == Key::Char(kTabChar)) {
    if (n == field::kLetterNumber) {
      ShowLetterList(ctx);
    } else if (In(n, 26, 30)) {
      // The second address lies five fields after the first, so Tab copies line by line: on field
      // 26 it takes field 21, on field 30 it takes field 25.
      v[n] = v[n - 5];
    } else if (In(n, 81, 85)) {
      // LabelLineFill has no value for field 85 when the address has no second line; what was
      // typed there is then kept.
      if (auto fill = LabelLineFill(v, n)) v[n] = *fill;
    } else {
      return KeyHookResult::kDefault;
    }
    // The source can be wider than the field it is copied into, so the text is cut to the width of
    // the current field before the trailing blanks are dropped.
    v[n] = FitWidth(v[n], static_cast<size_t>(st.width)).substr(0, static_cast<size_t>(st.width));
    v[n] = TrimRight(v[n]);
    return KeyHookResult::kHandled;
  }
  if (k == Key::Char(CtrlChar('L'))) {
    if (In(n, 31, 41) || In(n, 51, 64) || s.in_label) return KeyHookResult::kIgnore;
    EditLabel(s);
    return KeyHookResult::kHandled;
  }
  if (k == Key::Char(CtrlChar('P'))) {
    if (s.in_label) PrintLabel(ctx, v);
    return KeyHookResult::kHandled;
  }
  if (k == Key::Char(CtrlChar('C'))) {
    if (In(n, 21, 25)) {
      EditCountry(s, field::kCountry1);
    } else if (In(n, 26, 30)) {
      EditCountry(s, field::kCountry2);
    } else {
      return KeyHookResult::kIgnore;
    }
    return KeyHookResult::kHandled;
  }
  if (k == Key::Char(CtrlChar('Y'))) {
    TypeText(st, ctx.today_display);
    return KeyHookResult::kIgnore;
  }
  if (k == Key::Char(CtrlChar('A'))) {
    WriteAsciiDump(ctx);
    return KeyHookResult::kIgnore;
  }
  if (k == Key::Char(CtrlChar('D'))) {
    AppendRecordDump(ctx);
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
  // F3, F4, F7, F8 and F9 do nothing while the custom window is being edited. The flag stays set
  // when the label is opened from there, so they are ignored in that label too.
  if (s.in_custom && (k == Key::Extended(scan::kF1 + 2) || k == Key::Extended(scan::kF1 + 3) ||
                      k == Key::Extended(scan::kF1 + 6) || k == Key::Extended(scan::kF1 + 7) ||
                      k == Key::Extended(scan::kF1 + 8))) {
    return KeyHookResult::kIgnore;
  }
  if (k == Key::Extended(scan::kF1 + 6)) {  // F7: the restore copy
    // Brings back the current field alone. Before any edit covering this field has been left with
    // Esc, the copy is empty and so the field becomes empty.
    v[n] = s.restore[static_cast<size_t>(n)];
    return KeyHookResult::kHandled;
  }
  if (k == Key::Extended(scan::kPgUp) || k == Key::Extended(scan::kPgDn)) {
    if (s.memo_pair == 0 || !In(n, 65, 80)) return KeyHookResult::kIgnore;
    int page = MemoPageOf(n);
    // The pages form a ring: PgDn on page 4 goes to page 1 and PgUp on page 1 to page 4. From
    // field 70, page 2, PgDn gives page 3 and the cursor goes to 61 + 12 = 73. Only the cursor is
    // moved here; the page check in EditRange then swaps the window to pages 3 and 4.
    page = k.scan == scan::kPgDn ? (page == 4 ? 1 : page + 1) : (page == 1 ? 4 : page - 1);
    MoveToField(st, 61 + 4 * page);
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
    // The keystroke-macro menu comes with the keystroke macros.
    return KeyHookResult::kIgnore;
  }
  if (k == Key::Char(kEscChar)) {
    // Only the range being left is copied. Esc in the label refreshes slots 81 to 85 and leaves
    // those of the client page as they were.
    for (int f = st.first; f <= st.last; ++f) s.restore[static_cast<size_t>(f)] = v[f];
    return KeyHookResult::kLeave;
  }
  return KeyHookResult::kDefault;
}

void OnEnter(EditSession& s, EditState& st) {
  ContactContext& ctx = s.ctx;
  FieldValues& v = ctx.file->edit();
  const int n = st.field;
  // Fields 37 and 38 are left out on purpose of the window: moving onto them takes the help window
  // down. Between the other objective fields it stays up, and the flag keeps it from being shown
  // twice.
  const bool objective = In(n, 31, 36) || In(n, 39, 41);
  if (objective && !s.objective_help) {
    ctx.kit.ShowWindow(win::kObjectiveHelp);
    s.objective_help = true;
  } else if (!objective && s.objective_help) {
    ctx.kit.HideWindow(win::kObjectiveHelp);
    s.objective_help = false;
  }
  // Setting the next call's objectives starts from empty key words.
  if ((n == 32 || n == 34 || n == 36) && ctx.call.objectives_step) {
    // Fields 32, 34 and 36 own the bits 1, 2 and 4. The bit is set on the first visit, so each key
    // word is emptied once, and text typed into it is still there when the cursor comes back.
    const int bit = 1 << ((n - 32) / 2);
    if (!(ctx.call.key_words_emptied & bit)) v[n].clear();
    ctx.call.key_words_emptied |= bit;
  }
  if ((n == 32 || n == 34 || n == 36) && TrimRight(v[n]).empty()) {
    // An empty key word gets the default of the objective number just before it: with 3 in field
    // 31, field 32 takes the first 15 characters of control 46. A number outside 1 to 9 leaves it
    // empty. This has to follow the clearing above, so that a key word just emptied gets its
    // default in the same visit.
    const int number = static_cast<int>(LeadingValue(v[n - 1]));
    if (number >= 1 && number <= 9) {
      v[n] = FitWidth(ctx.Control(43 + number), 15).substr(0, 15);
      v[n] = TrimRight(v[n]);
    }
  }
  if (In(n, 15, 20) && ctx.Control(30) == "Y") {
    // The prompts for fields 15 to 20 are in every second control from 19: field 15 uses 19, field
    // 16 uses 21 and field 20 uses 29. They are shown only when control 30 is Y; otherwise the
    // message line is cleared.
    Hint(ctx, ctx.Control(19 + 2 * (n - 15)));
  } else if (In(n, 21, 30)) {
    Hint(ctx, "Press [Ctrl] [C] for Country Name Field");
  } else if (In(n, 65, 80)) {
    Hint(ctx, "[PgUp] [PgDn] moves between pages [F2] for Your Custom Window");
  } else if (In(n, 86, 90)) {
    Hint(ctx, ctx.Control(68 + n - 86));
  } else if (In(n, 45, 50)) {
    Hint(ctx, "Press [Ctrl] [L] to see Address Label");
  } else if (In(n, 81, 85)) {
    Hint(ctx, "Press [Ctrl] [P] to Print Label Now");
  } else {
    ctx.line.ClearMessageLine();
  }
}

// The recall date is checked whenever it is left; a refused one becomes
// today's date and the cursor goes back to it.
bool RecallDateRefused(ContactContext& ctx) {
  FieldValues& v = ctx.file->edit();
  const DateCheck c = CheckEnteredDate(ctx, v[field::kRecallDate], DateForm::kDisplay);
  v[field::kRecallDate] = c.text;
  return c.bad;
}

// Sets up the field editor for one range and runs it to the end. KeyHook can call it again for the
// label, the custom window or a country, so everything particular to one range is in the local
// screen, while the hooks share the session by reference and must not outlive it.
ClientEditResult EditRange(EditSession& s, int first, int last, int start, uint8_t attr) {
  ContactContext& ctx = s.ctx;
  EditScreen screen;
  screen.table = ClientTable(ctx);
  screen.values = ctx.file->edit();
  screen.record_fields = s.record_view;
  screen.options.text_attribute = attr;
  screen.options.fill_attribute = ctx.fill_colour;
  screen.options.on_enter = [&s](EditState& st) { OnEnter(s, st); };
  screen.options.key_hook = [&s](EditState& st, Key k) { return KeyHook(s, st, k); };
  screen.options.page_check = [&s](EditState& st) {
    // Checks the recall date only when the cursor has just left it, and sends the cursor back if
    // it was refused. This comes before the memo test, which then works with the corrected field.
    if (st.previous_field == field::kRecallDate && st.field != field::kRecallDate &&
        RecallDateRefused(s.ctx)) {
      st.field = field::kRecallDate;
    }
    if (s.memo_pair != 0 && In(st.field, 65, 80)) {
      const int pair = MemoPageOf(st.field) <= 2 ? 1 : 2;
      if (pair != s.memo_pair) ShowMemoPair(s, pair);
    }
  };
  screen.options.check_on_exit = [&s](EditState& st) -> std::optional<int> {
    // Ending the edit while the cursor is still on the recall date involves no move to another
    // field, so the page check can't catch it. Returning the field number keeps the cursor there;
    // nullopt lets the edit end.
    if (st.field == field::kRecallDate && RecallDateRefused(s.ctx)) return field::kRecallDate;
    return std::nullopt;
  };
  ClientEditResult result;
  result.last_key = EditFields(*ctx.editor, screen, first, last, start);
  // No further OnEnter follows to take the objective help down, so it is removed here, before the
  // menu or the caller draws over the page.
  if (s.objective_help) {
    ctx.kit.HideWindow(win::kObjectiveHelp);
    s.objective_help = false;
  }
  ctx.line.ClearMessageLine();
  return result;
}

// The pages of the add/update and call menus: M memo pages, C recall page,
// L letter page, U field 94.
void RunPage(EditSession& s, char page) {
  ContactContext& ctx = s.ctx;
  switch (page) {
    case 'M':
      EditMemoPages(s, 65);
      break;
    case 'C':
      EditPage(s, win::kRecallPage, 42, 44, ctx.data_colour);
      break;
    case 'L':
      EditPage(s, win::kLetterPage, 45, 50, ctx.data_colour);
      break;
    case 'U':
      EditRange(s, field::kChangeNumber, field::kChangeNumber, field::kChangeNumber,
                ctx.highlight_colour);
      // Field 94 is edited inside the header, so the header is written again with the new value.
      WriteScreenHeader(ctx);
      break;
    default:
      break;
  }
}

int EditMenuStart(ContactContext& ctx) {
  const int code = static_cast<int>(LeadingValue(ctx.Control(12)));
  // Positions count from 1 in the menu's hot keys: 1 is H, 5 is N and 11 is S. Control 12 thus
  // chooses whether the bar starts on the history, the first cursor item or the save item; any
  // other value gives the history.
  return code == 2 ? 5 : code == 3 ? 11 : 1;
}

// The add/update menu. Returns 'S', 'Q', or 0 to go on editing at `*field`.
char EditMenu(EditSession& s, int* field) {
  ContactContext& ctx = s.ctx;
  HighlightMenuSpec spec;
  spec.rows = {5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 17, 18};
  spec.column = 55;
  spec.width = 20;
  // There are thirteen letters for twelve rows: U, the last, has no row of its own.
  spec.hot_keys = "HMCLNY12TOSQU";
  spec.menu_number = help_menu::kEdit;
  MenuChoice c;
  {
    ShownWindow w(ctx.kit, win::kEditMenu);
    ctx.kit.WriteAt(s.mode == EditMode::kAdding ? "    Add Clients   " : " Updating Client ", 3, 56,
                    0x70);
    c = HighlightMenu(ctx, spec, EditMenuStart(ctx));
  }
  if (c.Left()) return 0;
  const char letter = c.Letter();
  if (const int to = MenuCursorField(letter); to != 0) {
    *field = to;
    return 0;
  }
  switch (letter) {
    case 'H':
      HistoryWindow(ctx);
      return 0;
    case 'M':
    case 'C':
    case 'L':
    case 'U':
      // The page is edited, then editing of the client page goes on.
      RunPage(s, letter);
      return 0;
    case 'S':
    case 'Q':
      return letter;
    default:
      return 0;
  }
}

}  // namespace

// Turns a name stored as "Last;First" into "First Last". Only the first semicolon splits, a name
// without one comes back with just its trailing blanks removed, and the final Trim takes care of
// an empty part on either side.
std::string SwappedName(std::string_view name) {
  const std::string n = TrimRight(name);
  const size_t semi = n.find(';');
  if (semi == std::string::npos) return n;
  return Trim(n.substr(semi + 1) + " " + n.substr(0, semi));
}

// Reads the city, state and zip code at offsets 2, 3 and 4 from the first address field, so 21 and
// 26 both work as a base. A zip code of exactly nine characters gets a hyphen, 123456789 becoming
// 12345-6789; any other length is left as it is.
std::string CityLine(const FieldValues& v, int first_field, std::string_view between) {
  std::string zip = TrimRight(v[first_field + 4]);
  if (zip.size() == 9) zip = zip.substr(0, 5) + "-" + zip.substr(5);
  return TrimRight(v[first_field + 2]) + ", " + FitWidth(v[first_field + 3], 2) +
         std::string(between) + zip;
}

// Gives three to five lines, because an empty second address line or country is dropped and the
// lines below move up. A country of 0 means the caller wants none. The name and the first address
// line are kept even when empty, so the order stays fixed.
std::vector<std::string> BuildLabelLines(const FieldValues& v, int first_field, int country) {
  std::vector<std::string> lines;
  lines.push_back(SwappedName(v[field::kName]));
  lines.push_back(TrimRight(v[first_field]));
  if (!TrimRight(v[first_field + 1]).empty()) lines.push_back(TrimRight(v[first_field + 1]));
  lines.push_back(CityLine(v, first_field));
  if (country != 0 && !TrimRight(v[country]).empty()) lines.push_back(TrimRight(v[country]));
  return lines;
}

std::optional<std::string> LabelLineFill(const FieldValues& v, int n) {
  // A second address line pushes the city line from field 84 to 85. Without one, 84 takes the city
  // line and 85 has nothing to offer.
  const bool line2 = !TrimRight(v[22]).empty();
  switch (n) {
    case 81:
      return TrimRight(v[4]);
    case 82:
      return SwappedName(v[field::kName]);
    case 83:
      return TrimRight(v[21]);
    case 84:
      return line2 ? TrimRight(v[22]) : CityLine(v, 21, "  ");
    case 85:
      if (line2) return CityLine(v, 21, "  ");
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

void ShowClientPage(ContactContext& ctx, const std::string& title) {
  // Callers also pass ctx.title itself; assigning a std::string to itself is harmless.
  ctx.title = title;
  ctx.kit.ShowWindow(win::kClientTop);
  ctx.kit.ShowWindow(win::kClientBottom);
  ctx.kit.ShowWindow(win::kClientMiddle);
  WriteScreenHeader(ctx);
  const FieldValues& v = ctx.file->edit();
  ShowFields(ctx, v, 1, 38, ctx.data_colour);
  ShowFields(ctx, v, field::kCountry1, field::kCountry2, ctx.data_colour);
  ctx.video.SetCursorVisible(false);
}

void ShowClient(ContactContext& ctx) {
  // The order counts: the edit copy is filled from the current record before the page is drawn
  // from it, and the position is remembered last, for the later RereadRemembered calls of update,
  // delete and browse.
  ctx.file->LoadEditCopy();
  ShowClientPage(ctx, ctx.title);
  ctx.file->RememberPosition();
}

ClientEditResult ClientEdit(ContactContext& ctx, EditMode mode, int first, int last, int start) {
  EditSession s{ctx, mode};
  s.record_view = ctx.file->as_read();
  for (auto& value : s.record_view) value = TrimRight(value);
  // The recall date is converted from its key form; a value that can't be converted is kept as it
  // is.
  s.record_view[field::kRecallDate] =
      KeyToDisplay(s.record_view[field::kRecallDate]).value_or(s.record_view[field::kRecallDate]);
  int field_no = start;
  for (;;) {
    ClientEditResult r = EditRange(s, first, last, field_no, ctx.data_colour);
    if (mode != EditMode::kAdding && mode != EditMode::kUpdating) return r;
    // Reached only when adding or updating; a call or a view returns above with the last key.
    // field_no keeps the last cursor choice, so leaving a later menu without a choice resumes
    // there and not at the start.
    const char choice = EditMenu(s, &field_no);
    if (choice != 0) {
      r.menu_choice = choice;
      return r;
    }
  }
}

bool SaveNewClient(ContactContext& ctx) {
  ClientFile& f = *ctx.file;
  FieldValues& v = f.edit();
  // A client without a name is not saved. The test comes first, so in that case no default is
  // filled in and no saving message appears.
  if (TrimRight(v[field::kName]).empty()) return false;
  if (TrimRight(v[field::kAddressChoice]).empty()) {
    v[field::kAddressChoice] = ctx.Control(35).substr(0, 1);
  }
  // An empty field 82 stands for a label not yet filled in; a label with text there is left alone.
  // Country 0 limits BuildLabelLines to four lines, which fit fields 82 to 85, and unused ones are
  // emptied. The country is then added to the end of field 85, after the city line if there is a
  // second address line.
  if (TrimRight(v[82]).empty()) {
    const std::vector<std::string> lines = BuildLabelLines(v, 21, 0);
    for (int i = 0; i < 4; ++i) {
      v[82 + i] = i < static_cast<int>(lines.size()) ? lines[static_cast<size_t>(i)] : "";
    }
    v[81] = TrimRight(v[4]);
    if (!TrimRight(v[field::kCountry1]).empty()) {
      v[85] = FitWidth(TrimRight(v[85]) + " " + TrimRight(v[field::kCountry1]), 30);
    }
  }
  ctx.kit.WriteAt(FitWidth("Saving New Record", 26), 3, 53,
                  static_cast<uint8_t>(ctx.highlight_colour | 0x80));
  if (f.SaveNew() != rm::kOk) return false;
  // Shown again after the save, from the edit copy. The position is remembered only once the save
  // has succeeded.
  ShowFields(ctx, v, field::kAccountNumber, field::kAccountNumber, ctx.data_colour);
  f.RememberPosition();
  return true;
}

void EditClientPage(ContactContext& ctx, EditMode mode, char page) {
  EditSession s{ctx, mode};
  s.record_view = ctx.file->as_read();
  RunPage(s, page);
}

int MenuCursorField(char letter) {
  static constexpr struct {
    char letter;
    int field;
  } kCursorFields[] = {{'N', 1}, {'Y', 15}, {'1', 21}, {'2', 26}, {'T', 37}, {'O', 31}};
  for (const auto& c : kCursorFields) {
    if (c.letter == letter) return c.field;
  }
  return 0;
}

ClientEditResult EditClientFields(ContactContext& ctx, EditMode mode, int first, int last,
                                  int start, uint8_t attr) {
  EditSession s{ctx, mode};
  s.record_view = ctx.file->as_read();
  return EditRange(s, first, last, start, attr);
}

void AddClient(ContactContext& ctx) {
  ClientFile& f = *ctx.file;
  f.NewClient();
  ctx.title = "Add a New Client";
  ShowClientPage(ctx, ctx.title);
  const ClientEditResult r = ClientEdit(ctx, EditMode::kAdding, 1, 38, 1);
  if (r.menu_choice == 'Q') return;
  SaveNewClient(ctx);
}

void UpdateClient(ContactContext& ctx) {
  ClientFile& f = *ctx.file;
  if (f.client_count() == 0) return;
  ctx.title = "Update Displayed Record";
  // The record is read again before it is copied, so the edit starts from what the file holds now.
  // If that fails, nothing is shown or edited.
  if (f.RereadRemembered(site::kRereadBeforeEdit) != rm::kOk) return;
  f.LoadEditCopy();
  FieldValues& v = f.edit();
  for (int n : {31, 33, 35}) {
    // An objective number of 0 is shown as blank. The change is made in the edit copy, so it is
    // saved with the record too.
    if (Trim(v[n]) == "0") v[n] = " ";
  }
  ShowClientPage(ctx, ctx.title);
  const ClientEditResult r = ClientEdit(ctx, EditMode::kUpdating, 1, 38, 1);
  if (r.menu_choice == 'Q') return;
  ctx.kit.WriteAt(FitWidth("Saving Updated Record", 26), 3, 53,
                  static_cast<uint8_t>(ctx.highlight_colour | 0x80));
  f.SaveEdited(site::kSaveEdited);
}

void DeleteClient(ContactContext& ctx) {
  ClientFile& f = *ctx.file;
  if (ctx.Switch(5) == "N" || f.client_count() == 0) return;
  if (f.RereadRemembered(site::kRereadBeforeShow) == rm::kOk) f.LoadEditCopy();
  ShowClientPage(ctx, "Delete a Record");
  for (;;) {
    ctx.line.ClearMessageLine();
    ctx.line.Show("Delete Record Shown - ", ctx.highlight_colour);
    ctx.line.Show("Are you sure (Y/N)? ", ctx.highlight_colour);
    // Only Y and N are answers. Any other key, Esc included, asks again.
    const Key k = UpperKey(ctx.keys.ReadKey());
    if (k == Key::Char('N')) {
      ctx.line.ClearMessageLine();
      return;
    }
    if (k == Key::Char('Y')) break;
  }
  ctx.line.Say("Deleting Record");
  const int st = f.DeleteShown();
  if (st == rm::kOk) {
    if (f.client_count() > 0) ShowClient(ctx);
  } else if (st == rm::kConflict) {
    // Another station changed the client meanwhile: its version is shown
    // and nothing is deleted.
    ShowClient(ctx);
    ctx.line.Notice("Client was changed at another station - not deleted-- ");
  }
  ctx.line.ClearMessageLine();
}

namespace {

// Find by key: the key menu, the search value, the first client at or
// after it.
bool FindByKey(ContactContext& ctx);

}  // namespace

bool ChooseClientByKey(ContactContext& ctx) { return FindByKey(ctx); }

namespace {

// Returns false only when the key menu is left without a choice; true means a key was chosen, even
// if the search found nothing. The edit copy is emptied on every round because it serves as the
// blank page for the search value, and ShowClient fills it again from the record found.
bool FindByKey(ContactContext& ctx) {
  ClientFile& f = *ctx.file;
  for (;;) {
    for (auto& v : f.edit()) v.clear();
    HighlightMenuSpec spec;
    spec.rows = ConsecutiveRows(16, 8);
    spec.column = 65;
    spec.width = 12;
    spec.hot_keys = std::string(kKeyLetters);
    spec.menu_number = help_menu::kKeys;
    MenuChoice c;
    {
      ShownWindow w(ctx.kit, win::kKeyMenu);
      ctx.suppress_menu_help = true;
      c = HighlightMenu(ctx, spec, f.key_number() + 1);
      ctx.suppress_menu_help = false;
    }
    if (c.Left()) {
      if (f.First() == rm::kOk) ShowClient(ctx);
      return false;
    }
    const int key = c.position - 1;
    f.set_key_number(key);
    const int search_field = kKeySearchField[static_cast<size_t>(key)];
    ShowClientPage(ctx, ctx.title);
    const bool date_key = key == KeyNumberOfLetter('D');
    std::optional<ShownWindow> recall;
    // The recall date isn't on the client page, so its own window is put up for the search. The
    // optional lets it be taken down before the date is checked and the result shown.
    if (date_key) recall.emplace(ctx.kit, win::kRecallPage);
    EditScreen screen;
    screen.table = ClientFieldTable();
    screen.table[static_cast<size_t>(search_field)].cls = 3;
    screen.values = f.edit();
    screen.options.text_attribute = ctx.data_colour;
    screen.options.fill_attribute = ctx.fill_colour;
    screen.options.check_classes = false;
    screen.options.quiet = true;
    EditFields(*ctx.editor, screen, search_field, search_field, search_field);
    std::string value = TrimRight(f.edit()[search_field]);
    if (date_key) {
      recall.reset();
      if (!value.empty()) {
        const DateCheck d = CheckEnteredDate(ctx, value, DateForm::kKey);
        // A refused date starts over at the key menu, with the fields emptied again.
        if (d.bad) continue;
        value = d.text;
      }
    }
    if (value.empty()) {
      if (f.First() == rm::kOk) ShowClient(ctx);
      return true;
    }
    if (f.Find(value) == rm::kOk) ShowClient(ctx);
    return true;
  }
}

}  // namespace

// The client's pages, read-only.
void ViewClientPages(ContactContext& ctx) {
  // The view mode of this one session makes EditPage and EditMemoPages show their page and wait
  // for a key, with no editing.
  EditSession s{ctx, EditMode::kView};
  HighlightMenuSpec spec;
  spec.rows = ConsecutiveRows(20, 4);
  spec.column = 65;
  spec.width = 12;
  spec.hot_keys = "HLCM";
  spec.menu_number = help_menu::kView;
  for (;;) {
    const MenuChoice c = WindowMenu(ctx, win::kViewMenu, spec, 1);
    if (c.Left()) return;
    switch (c.Letter()) {
      case 'H':
        HistoryWindow(ctx);
        break;
      case 'L':
        EditPage(s, win::kLetterPage, 45, 50, ctx.data_colour);
        break;
      case 'C':
        EditPage(s, win::kRecallPage, 42, 44, ctx.data_colour);
        break;
      case 'M':
        EditMemoPages(s, 65);
        break;
      default:
        break;
    }
  }
}

namespace {
void BrowseClientsIn(ContactContext& ctx, bool list_mode);
}  // namespace

void BrowseClients(ContactContext& ctx) { BrowseClientsIn(ctx, false); }

void BrowseClientsForList(ContactContext& ctx) { BrowseClientsIn(ctx, true); }

namespace {

void BrowseClientsIn(ContactContext& ctx, bool list_mode) {
  ClientFile& f = *ctx.file;
  if (f.client_count() == 0) return;
  // Goes back to the client shown last; if it can't be read again, browsing starts at the first
  // one.
  if (f.RereadRemembered(site::kRereadBeforeShow) != rm::kOk) f.First();
  ShowClient(ctx);
  HighlightMenuSpec spec;
  spec.rows = ConsecutiveRows(4, 5);
  spec.column = 6;
  spec.width = 15;
  // Eight letters for five rows: A, H and L have no row of their own.
  spec.hot_keys = "SDNPCAHL";
  spec.menu_number = help_menu::kBrowse;
  for (;;) {
    MenuChoice c;
    {
      ShownWindow w(ctx.kit, win::kBrowseMenu);
      // After a move past the end of the file the message line is kept, and the call list prompt
      // doesn't replace it. Otherwise list mode writes its prompt and keeps it through the menu.
      spec.keep_message = f.last_status() == rm::kEndOfFile;
      if (list_mode && !spec.keep_message) {
        ctx.line.Say("Press [A] to Add client to Active Call List  [Esc] to exit ");
        spec.keep_message = true;
      }
      c = HighlightMenu(ctx, spec, ctx.browse_item);
    }
    ctx.browse_item = c.selection;
    if (c.Left()) return;
    switch (c.Letter()) {
      case 'S':
        FindByKey(ctx);
        break;
      case 'D':
        ViewClientPages(ctx);
        ShowClient(ctx);
        break;
      case 'N':
        if (f.Next() == rm::kOk) ShowClient(ctx);
        break;
      case 'P':
        if (f.Previous() == rm::kOk) ShowClient(ctx);
        break;
      case 'H':
        if (f.Last() == rm::kOk) ShowClient(ctx);
        break;
      case 'L':
        if (f.First() == rm::kOk) ShowClient(ctx);
        break;
      case 'A':
        AddClientToList(ctx, false);
        // Moves on to the next client after adding, so pressing A repeatedly walks through the
        // file.
        if (f.Next() == rm::kOk) ShowClient(ctx);
        break;
      case 'C':
        NotAvailableYet(ctx);
        break;
      default:
        break;
    }
  }
}

// Ctrl-P on the mailing label: the five lines and the blank lines the
// label needs, on the configured printer.
void PrintLabel(ContactContext& ctx, const FieldValues& v) {
  ctx.line.ClearMessageLine();
  ctx.line.ShowMessage("Labels:  Alignment and # of Lines on Label  (Default=6) ");
  const std::string answer = LineInput(*ctx.editor, 2, 2);
  if (answer == kEscAnswer) return;
  const int lines = static_cast<int>(LeadingValue(answer));
  // Five lines are text and the rest are blank, with at least one blank: an answer of 6 gives 1, 8
  // gives 3, and anything below 6 also gives 1.
  ctx.label_blank_lines = lines >= 6 ? lines - 5 : 1;
  int port = static_cast<int>(LeadingValue(ctx.Control(62)));
  if (port < 1 || port > 3) port = 1;
  auto printer = OpenPrinter(port, ctx.devices);
  std::string text;
  for (int n = 81; n <= 85; ++n) text += TrimRight(v[n]) + "\r\n";
  for (int i = 0; i < ctx.label_blank_lines; ++i) text += " \r\n";
  int error = printer->Write(text);
  // The job is ended only if the text was written, so the error thrown is the first one that
  // occurred.
  if (error == 0) error = printer->EndJob();
  if (error != 0) throw RunError(kPrinterStatement, error, "printer");
}

}  // namespace

}  // namespace orv
