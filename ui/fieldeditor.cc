#include "ui/fieldeditor.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "client/clientrecord.h"
#include "formats/text.h"
#include "platform/cp437.h"

namespace orv {
namespace {

constexpr uint8_t kUnderscore = '_';
constexpr uint8_t kFillChar = 0xC4;  // horizontal line: the contact manager's field fill
constexpr uint8_t kCtrlF = CtrlChar('F');
constexpr uint8_t kCtrlW = CtrlChar('W');

std::string CharRange(uint8_t from, uint8_t to) {
  std::string s;
  for (int c = from; c <= to; ++c) s += static_cast<char>(c);
  return s;
}

const EditorVariant& VariantOf(const EditState& st) { return st.editor.variant; }

// A class with no printable character makes its fields read-only.
bool ReadOnly(const EditState& st) {
  return std::none_of(st.class_text.begin(), st.class_text.end(),
                      [](char c) { return static_cast<uint8_t>(c) >= 0x20; });
}

// Keeps the screen kit's quiet mode (no status indicator) for one edit.
class QuietScope {
 public:
  QuietScope(ScreenKit& kit, bool quiet) : kit_(kit), was_(kit.quiet()) { kit_.set_quiet(quiet); }
  ~QuietScope() { kit_.set_quiet(was_); }
  QuietScope(const QuietScope&) = delete;
  QuietScope& operator=(const QuietScope&) = delete;

 private:
  ScreenKit& kit_;
  bool was_;
};

// --- Drawing -----------------------------------------------------------

void PutText(EditState& st, int cell, std::string_view text, uint8_t attr) {
  if (cell < 0 || cell >= kScreenCells || text.empty()) return;
  st.editor.kit.WriteAt(text, RowOf(cell), ColOf(cell), attr);
}

// The marker for `count` free places of the field: "_" in the text colour,
// or C4h in the fill colour in the contact manager.
void PutMarkers(EditState& st, int cell, int count) {
  if (count <= 0) return;
  if (VariantOf(st).fill_marks) {
    PutText(st, cell, std::string(static_cast<size_t>(count), static_cast<char>(kFillChar)),
            st.screen.options.fill_attribute);
    // Line characters, but no frame: a window shown beside them does not
    // join its edge to them.
    if (cell >= 0 && cell < kScreenCells) {
      st.editor.kit.video().MarkFieldCells(RowOf(cell), ColOf(cell), count);
    }
  } else {
    PutText(st, cell, std::string(static_cast<size_t>(count), static_cast<char>(kUnderscore)),
            st.screen.options.text_attribute);
  }
}

void PlaceCursor(EditState& st) {
  VideoBuffer& video = st.editor.kit.video();
  video.SetCursorCell(std::clamp(st.start_cell + st.position, 0, kScreenCells - 1));
  video.SetCursorVisible(true);
}

int Length(const EditState& st) { return static_cast<int>(st.text.size()); }

// Redraws the text from the cursor on, followed by `markers` free places;
// the cursor stays.
void RedrawTail(EditState& st, int markers) {
  const int pos = st.position;
  PutText(st, st.start_cell + pos, std::string_view(st.text).substr(static_cast<size_t>(pos)),
          st.screen.options.text_attribute);
  PutMarkers(st, st.start_cell + Length(st), markers);
  PlaceCursor(st);
}

void Warn(EditState& st, std::string_view message) {
  if (!st.screen.options.quiet) st.editor.kit.ShowMessage(message);
}
void BoundaryLimit(EditState& st) { Warn(st, VariantOf(st).boundary_limit); }
void IllegalCharacter(EditState& st) { Warn(st, VariantOf(st).illegal_character); }

// --- Fields ------------------------------------------------------------

void CutToWidth(std::string& value, int width) {
  if (static_cast<int>(value.size()) > width) value.resize(static_cast<size_t>(std::max(width, 0)));
}

// Enters the current field: position 0, edit text = its value, drawn
// followed by the free places, cursor on its start.
void EnterField(EditState& st) {
  const FieldSpec& entry = st.screen.table[static_cast<size_t>(st.field)];
  st.width = std::max(entry.width, 0);
  st.start_cell = entry.cell;
  st.cls = entry.cls;
  st.class_text = ClassText(st.editor.classes, entry.cls);
  if (st.screen.options.on_enter) st.screen.options.on_enter(st);
  CutToWidth(st.value(), st.width);
  st.text = st.value();
  st.position = 0;

  VideoBuffer& video = st.editor.kit.video();
  video.SetCursorVisible(false);
  PutText(st, st.start_cell, st.text, st.screen.options.text_attribute);
  PutMarkers(st, st.start_cell + Length(st), st.width - Length(st));
  PlaceCursor(st);
}

// Moves to field `n` (within first..last): the page check, then the field
// is entered.
void ChangeField(EditState& st, int n) {
  st.previous_field = st.field;
  st.field = n;
  if (st.screen.options.page_check) {
    st.screen.options.page_check(st);
    if (st.field < st.first || st.field > st.last) st.field = n;
  }
  EnterField(st);
}

// Sets the current field's value (unless it is read-only) and enters the
// field again.
void SetValueAndEnter(EditState& st, std::string value) {
  if (!ReadOnly(st)) st.value() = std::move(value);
  EnterField(st);
}

// The value of a paste: the clipboard cut to the field's width, trailing
// blanks removed.
std::string PasteText(const EditState& st, std::string_view clip) {
  return TrimRight(clip.substr(0, static_cast<size_t>(st.width)));
}

// --- Keys --------------------------------------------------------------

enum class Outcome { kContinue, kFinish, kLeave };

// A class that takes every capital letter and the blank is one of text:
// names, addresses, notes. It also takes the accented letters the code page
// holds, as the client file stores and shows them.
bool IsTextClass(std::string_view class_text) {
  for (char c = 'A'; c <= 'Z'; ++c) {
    if (class_text.find(c) == std::string_view::npos) return false;
  }
  return class_text.find(' ') != std::string_view::npos;
}

void TypeChar(EditState& st, uint8_t c) {
  const EditorVariant& variant = VariantOf(st);
  if (variant.upper_case && st.cls != 3) {
    if (c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 'a' + 'A');
    c = Cp437AccentedUpper(c);
  }
  if (ReadOnly(st)) {
    if (!variant.protected_silently) IllegalCharacter(st);
    return;
  }
  const bool accented_text = IsCp437AccentedLetter(c) && IsTextClass(st.class_text);
  if (st.screen.options.check_classes && !accented_text) {
    if (st.class_text.find(static_cast<char>(c)) == std::string_view::npos) {
      IllegalCharacter(st);
      return;
    }
  } else if (c < 0x20 || c == 0x7F) {
    return;
  }
  if (Length(st) >= st.width && st.position >= Length(st)) {
    BoundaryLimit(st);
    return;
  }
  const char ch = static_cast<char>(c);
  PutText(st, st.start_cell + st.position, std::string_view(&ch, 1),
          st.screen.options.text_attribute);
  if (st.position < Length(st)) {
    st.text[static_cast<size_t>(st.position)] = ch;
  } else {
    st.text += ch;
  }
  ++st.position;
  PlaceCursor(st);
}

void DeleteAtCursor(EditState& st) {
  if (st.position >= Length(st) || ReadOnly(st)) return;
  st.text.erase(static_cast<size_t>(st.position), 1);
  RedrawTail(st, 1);
}

void InsertBlank(EditState& st) {
  if (ReadOnly(st)) return;
  if (Length(st) >= st.width) {
    BoundaryLimit(st);
    return;
  }
  st.text.insert(static_cast<size_t>(st.position), 1, ' ');
  RedrawTail(st, st.width - Length(st));
}

// Enter and Down: the next field; Enter on the last field finishes.
Outcome NextField(EditState& st, bool enter) {
  StoreEditText(st);
  if (st.field >= st.last) {
    if (enter) return Outcome::kFinish;
    BoundaryLimit(st);
    return Outcome::kContinue;
  }
  ChangeField(st, st.field + 1);
  return Outcome::kContinue;
}

Outcome PreviousField(EditState& st) {
  StoreEditText(st);
  if (st.field <= st.first) {
    BoundaryLimit(st);
    return Outcome::kContinue;
  }
  ChangeField(st, st.field - 1);
  return Outcome::kContinue;
}

// "FUNCTION KEY = Fn" on the message line (system menu).
void FunctionKeyNotice(EditState& st, int n) {
  if (!st.screen.options.quiet) {
    ScreenKit& kit = st.editor.kit;
    kit.ClearMessageLine();
    kit.WriteAt(std::string(kFunctionKeyNotice) + NumberText(n), kMessageRow, 1,
                kit.message_attribute());
    kit.UpdateStatusIndicator();
  }
  EnterField(st);
}

// F8 of the contact manager: "Field Number " and a move to that field.
void FieldNumberQuestion(EditState& st) {
  ScreenKit& kit = st.editor.kit;
  kit.ClearMessageLine();
  kit.WriteAt(kFieldNumberPrompt, kMessageRow, 1, kit.message_attribute());
  kit.video().SetCursor(kMessageRow, static_cast<int>(kFieldNumberPrompt.size()) + 1);
  const std::string answer = LineInput(st.editor, 2, 2);
  if (answer != kEscAnswer) {
    const int n = static_cast<int>(LeadingValue(answer));
    if (n >= st.first && n <= st.last) {
      ChangeField(st, n);
      return;
    }
    BoundaryLimit(st);
  }
  EnterField(st);
}

// F1 to F10 without a hook's answer.
void FunctionKey(EditState& st, int n) {
  Clipboards& clip = st.editor.clipboards;
  switch (n) {
    case 3:
      clip.cut_text = st.value();
      SetValueAndEnter(st, "");
      return;
    case 4:
      SetValueAndEnter(st, PasteText(st, clip.cut_text));
      return;
    case 5:
      clip.copy_text = TrimRight(st.value());
      EnterField(st);
      return;
    case 6:
      if (clip.copy_text.empty()) {
        EnterField(st);
      } else {
        SetValueAndEnter(st, PasteText(st, clip.copy_text));
      }
      return;
    case 9: {
      const auto& record = st.screen.record_fields;
      if (st.field >= 1 && static_cast<size_t>(st.field) < record.size() && !ReadOnly(st)) {
        st.value() = TrimRight(record[static_cast<size_t>(st.field)]);
      }
      EnterField(st);
      return;
    }
    default:
      break;
  }
  if (!VariantOf(st).field_number_key) {
    FunctionKeyNotice(st, n);
  } else if (n == 8) {
    FieldNumberQuestion(st);
  }
  // The contact manager's F1, F2, F7 and F10 belong to its record screen.
}

// Tab: the system menu (and every LineInput) sets the field to its saved
// value; the contact manager keeps the typed text and enters the field
// again.
void Tab(EditState& st) {
  if (VariantOf(st).tab_keeps_text && st.field != 0) {
    EnterField(st);
  } else {
    SetValueAndEnter(st, st.editor.saved_values[static_cast<size_t>(st.field)]);
  }
}

// The field of first..last whose cells hold the cell `k` clicked on; when
// fields of several pages share the cell, the one nearest the current
// field (a page's fields are numbered together). Nullopt for none.
std::optional<int> ClickedField(const EditState& st, Key k) {
  std::optional<int> found;
  for (int n = st.first; n <= st.last; ++n) {
    const FieldSpec& f = st.screen.table[static_cast<size_t>(n)];
    if (f.cell < 0 || f.cell >= kScreenCells || f.width <= 0) continue;
    if (!k.ClickedIn(f.cell / kScreenCols + 1, f.cell % kScreenCols + 1, f.width)) continue;
    if (!found || std::abs(n - st.field) < std::abs(*found - st.field)) found = n;
  }
  return found;
}

// A click on a field moves the cursor there, at the clicked column but
// never past the end of the text; a click beside every field does
// nothing. Clicks never reach a screen's key hook.
void Click(EditState& st, Key k) {
  const std::optional<int> n = ClickedField(st, k);
  if (!n) return;
  if (*n != st.field) {
    StoreEditText(st);
    ChangeField(st, *n);
    if (st.field != *n) return;  // the page check sent the cursor elsewhere
  }
  const int clicked = CellNumber(k.row, k.col) - st.start_cell;
  st.position = std::clamp(clicked, 0, Length(st));
  PlaceCursor(st);
}

// The keys a screen's key hook sees first.
bool OfferedToHook(Key k) {
  if (k.IsExtended()) {
    switch (k.scan) {
      case scan::kLeft:
      case scan::kRight:
      case scan::kUp:
      case scan::kDown:
      case scan::kHome:
      case scan::kEnd:
      case scan::kIns:
      case scan::kDel:
        return false;
      default:
        return true;
    }
  }
  return k.ch < 0x20 && k.ch != kEnterChar && k.ch != kBackspaceChar;
}

Outcome Dispatch(EditState& st, Key k) {
  const EditOptions& opt = st.screen.options;
  if (k == Key::Extended(scan::kNotInCodePage)) {
    // Typed, but there is no byte of the file's code page to store it as.
    if (!ReadOnly(st)) Warn(st, kNotInCodePageMessage);
    return Outcome::kContinue;
  }
  if (k.IsClick()) {
    Click(st, k);
    return Outcome::kContinue;
  }
  if (OfferedToHook(k)) {
    StoreEditText(st);
    if (opt.key_hook) {
      switch (opt.key_hook(st, k)) {
        case KeyHookResult::kDefault:
          break;
        case KeyHookResult::kHandled:
          EnterField(st);
          return Outcome::kContinue;
        case KeyHookResult::kIgnore:
          return Outcome::kContinue;
        case KeyHookResult::kLeave:
          return Outcome::kLeave;
      }
    }
  }

  // 1. Control characters.
  if (!k.IsExtended()) {
    switch (k.ch) {
      case kEnterChar:
        return NextField(st, true);
      case kBackspaceChar:
        if (st.position > 0 && !ReadOnly(st)) {
          --st.position;
          DeleteAtCursor(st);
        }
        return Outcome::kContinue;
      case kEscChar:
        StoreEditText(st);
        return Outcome::kFinish;
      case kBelChar:  // Ctrl-G: the contact manager cuts the value to the width
        if (VariantOf(st).ctrl_g_cuts) EnterField(st);  // (entering a field does that)
        return Outcome::kContinue;
      case kCtrlW:
        return Outcome::kContinue;
      case kTabChar:
        Tab(st);
        return Outcome::kContinue;
      case kCtrlF:
        EnterField(st);
        return Outcome::kContinue;
      default:
        break;
    }
    // 3. Anything else is a character to type.
    TypeChar(st, k.ch);
    return Outcome::kContinue;
  }

  // 2. Extended keys.
  switch (k.scan) {
    case scan::kLeft:
      if (st.position == 0) {
        BoundaryLimit(st);
      } else {
        --st.position;
        PlaceCursor(st);
      }
      break;
    case scan::kRight:
      if (st.position >= Length(st)) {
        BoundaryLimit(st);
      } else {
        ++st.position;
        PlaceCursor(st);
      }
      break;
    case scan::kHome:
      st.position = 0;
      PlaceCursor(st);
      break;
    case scan::kEnd:
      st.position = Length(st);
      PlaceCursor(st);
      break;
    case scan::kDel:
      if (!(opt.script_page && st.field == 1)) DeleteAtCursor(st);
      break;
    case scan::kIns:
      InsertBlank(st);
      break;
    case scan::kDown:
      return NextField(st, false);
    case scan::kUp:
      return PreviousField(st);
    case scan::kPgUp:
    case scan::kPgDn:
      if (opt.script_page && opt.script_page->turn_page) {
        opt.script_page->turn_page(st, k.scan == scan::kPgUp ? 1 : -1);
        EnterField(st);
      }
      break;
    default:
      if (k.scan >= scan::kF1 && k.scan <= scan::kF10) FunctionKey(st, k.scan - scan::kF1 + 1);
      break;  // other extended keys do nothing
  }
  return Outcome::kContinue;
}

// Waiting for a key: the system menu's status indicator follows the
// keyboard flags.
Key WaitForKey(EditState& st) {
  ScreenKit& kit = st.editor.kit;
  if (kit.variant().status_indicator && !st.screen.options.quiet && kit.KeyboardFlagsChanged()) {
    kit.UpdateStatusIndicator();
  }
  KeyReader& keys = st.editor.keys;
  return st.screen.options.global_keys ? keys.ReadKeyAt(KeyPlace::kField) : keys.ReadKey();
}

}  // namespace

// --- Tables and classes -------------------------------------------------

void LoadFieldTable(FieldTable& table, int first, std::span<const FieldSpec> entries) {
  for (size_t i = 0; i < entries.size(); ++i) {
    const long n = static_cast<long>(first) + static_cast<long>(i);
    if (n < 0) continue;
    if (n >= kFieldTableSize) break;
    table[static_cast<size_t>(n)] = entries[i];
  }
}

FieldTable ClientFieldTable() {
  FieldTable table{};
  for (int n = 1; n <= kFieldCount; ++n) {
    const FieldDef& f = Field(n);
    table[static_cast<size_t>(n)] = FieldSpec{f.width, f.Cell(), f.cls};
  }
  return table;
}

CharacterClasses SystemMenuClasses() {
  CharacterClasses c{};
  c[1] = " abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ!#$%&'(=^)*:-<>?,./\\;+1234567890";
  c[2] = "0123456789 */:,\\+-.";
  c[3] = "YN ";
  c[4] = "\r";
  c[5] = " 123456";
  c[6] = " 12345";
  c[7] = " 1234";
  c[8] = " 123";
  c[9] = " 12L";
  c[10] = "FA";
  c[11] = c[1].substr(27, 26);  // characters 28 to 53: the capitals
  // Paths on this platform are mostly lower case: class 12 also takes
  // a to z ("/", "_", "-" and "." it has already).
  c[12] = c[11] + "abcdefghijklmnopqrstuvwxyz0123456789_-:/\\@.";
  c[15] = "CAZPTD";
  c[16] = " 132";
  c[17] = "NP";
  return c;
}

CharacterClasses ContactManagerClasses(bool answer_class_restricted) {
  const std::string capitals = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  CharacterClasses c{};
  c[1] = CharRange(0x20, 0x60);
  c[2] = "0123456789 ,*/:\\+-.@";
  c[3] = CharRange(0x20, 0x7E);
  c[4] = capitals + "0123456789 +-";
  c[5] = "ypnY PN";
  c[6] = capitals;
  c[7] = "ltLT1 2";
  c[8] = "lnL N";
  c[9] = "apA P";
  c[10] = "#><= $~";
  c[11] = "aoA O";
  c[12] = "faFA";
  c[13] = "ynY NoO";
  c[14] = "123456";
  c[15] = "cCaAzZtTpPdD12";
  c[16] = answer_class_restricted ? "Ff AaLlIipPoO" : "YNyn fFLlAaIiRrpPOo";
  return c;
}

std::string_view ClassText(const CharacterClasses& classes, int cls) {
  if (cls < 0 || cls >= kClassCount) return {};
  return classes[static_cast<size_t>(cls)];
}

// --- Editing --------------------------------------------------------------

void StoreEditText(EditState& state) { state.value() = state.text; }

bool MoveToField(EditState& state, int n) {
  if (n < state.first || n > state.last) return false;
  StoreEditText(state);
  ChangeField(state, n);
  return true;
}

void TypeText(EditState& state, std::string_view text) {
  for (char c : text) TypeChar(state, static_cast<uint8_t>(c));
}

Key EditFields(FieldEditor& editor, EditScreen& screen, int first, int last, int start) {
  const int top = std::min<int>(kFieldTableSize, static_cast<int>(screen.values.size())) - 1;
  first = std::max(first, 0);
  last = std::min(last, top);
  if (first > last) return Key::Char(kEscChar);
  start = std::clamp(start, first, last);

  QuietScope quiet(editor.kit, screen.options.quiet);
  EditState st{.editor = editor,
               .screen = screen,
               .first = first,
               .last = last,
               .field = start,
               .previous_field = start,
               .last_key = Key::Char(kEscChar)};
  EnterField(st);
  for (;;) {
    st.last_key = WaitForKey(st);
    const Outcome outcome = Dispatch(st, st.last_key);
    if (outcome == Outcome::kLeave) return st.last_key;
    if (outcome != Outcome::kFinish) continue;

    // Finishing: the text is stored already.
    const EditOptions& opt = screen.options;
    if (opt.check_on_exit) {
      if (const std::optional<int> resume = opt.check_on_exit(st)) {
        ChangeField(st, std::clamp(*resume, first, last));
        continue;
      }
      if (st.last_key == Key::Char(kEscChar)) return st.last_key;
    }
    if (opt.script_page && opt.script_page->page_commands) {
      st.last_key = opt.script_page->page_commands(st);
    }
    if (opt.record_store) opt.record_store(st);
    return st.last_key;
  }
}

std::string LineInput(FieldEditor& editor, int width, int cls) {
  std::string answer;
  EditScreen screen;
  screen.table[0] = FieldSpec{width, editor.kit.video().CursorCell(), cls};
  screen.values = std::span<std::string>(&answer, 1);
  screen.options.quiet = true;
  screen.options.text_attribute = editor.kit.message_attribute();
  screen.options.fill_attribute = editor.kit.message_attribute();
  const Key last = EditFields(editor, screen, 0, 0, 0);
  editor.saved_values[0] = answer;
  editor.kit.ClearMessageLine();
  return last == Key::Char(kEscChar) ? std::string(kEscAnswer) : answer;
}

void ShowPage(FieldEditor& editor, const EditScreen& screen, int first, int count,
              uint8_t attribute) {
  std::vector<std::string> strings;
  std::vector<int> offsets;
  for (int n = std::max(first, 0); n < first + count; ++n) {
    if (n >= kFieldTableSize || static_cast<size_t>(n) >= screen.values.size()) break;
    const int cell = screen.table[static_cast<size_t>(n)].cell;
    if (cell < 0 || cell >= kScreenCells) continue;
    strings.push_back(screen.values[static_cast<size_t>(n)]);
    offsets.push_back(2 * cell);
  }
  editor.kit.WriteStrings(strings, offsets, static_cast<int>(strings.size()), attribute);
}

}  // namespace orv
