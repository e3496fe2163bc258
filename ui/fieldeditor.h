#pragma once
// The field editor: the one engine every data-entry screen of both programs
// is edited with, and the line input for questions asked on the message
// line.
//
// A screen is a field table (entries numbered from 1; entry 0 belongs to
// LineInput) of (width, cell, class) triples, the values of its fields
// indexed by field number, and a few options. EditFields moves the cursor
// from field to field with Enter and the cursor keys and edits one field at
// a time with a single-line editor that only takes the characters of the
// field's class. A mouse click on a field moves the cursor into it at the
// clicked column (never past the end of its text); a click beside the
// fields does nothing. LineInput is the same engine on field 0 alone,
// quiet.
//
// The editor reads keys only through the station's key reader, so that
// keystroke macros see every key, and a screen that takes the program's
// global keys in its fields (EditOptions::global_keys) never sees them: the
// reader runs them on the way up. It is a handful of plain routines over these records:
//
//   FieldEditor   what lasts for the run: screen kit, key reader, the
//                 program's character classes, the two clipboards and the
//                 saved values;
//   EditScreen    what one screen loads: field table, values, the values as
//                 read from the file (F9) and the options with the hooks
//                 through which a screen takes part in the editing;
//   EditState     the field being edited, handed to every hook.
//
// The system menu's editor and the contact manager's differ by the
// EditorVariant the program passes in (and the status indicator of its
// screen kit's variant):
//
//   system menu       "*** BOUNDARY LIMIT ***" / "*** ILLEGAL CHARACTER ***"
//                     flashed with the beep, type-ahead dropped; the rest of
//                     a field shown as "_"; F1, F2, F7, F8, F10 give
//                     "FUNCTION KEY = Fn"; Tab sets the field to its saved
//                     value; the status indicator is redrawn whenever the
//                     keyboard flags have changed when the editor is about
//                     to wait for a key. (Inside Keyboard::ReadKey the editor
//                     cannot see a lock key; the program redraws the
//                     indicator from its keyboard's flag hook, see
//                     Console::AddFlagsHook, and ScreenKit honours the
//                     editor's quiet mode there.)
//   contact manager   "Boundary Limit" / "Illegal Character" with the error
//                     tone, type-ahead kept; typed characters upper-cased
//                     outside class 3; class 0 protected (typing ignored
//                     without a message); the rest of a field filled with
//                     C4h in the fill colour; F8 asks "Field Number ";
//                     Ctrl-G cuts the field to its width; Tab stores what
//                     was typed. Everything else of its record screen (Esc
//                     menus, F1, F2, F7, F10, PgUp/PgDn, Shift-Tab, Ctrl
//                     keys) comes through EditOptions::key_hook.
//
// A field whose class accepts no printable character is read-only in both
// programs: no key changes its value (Del, Backspace, Ins, Tab, F3, F4, F6
// and F9 included), so a screen that writes back the values of a choice
// list never writes back anything the user could not see being typed.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "platform/key.h"
#include "ui/keyreader.h"
#include "ui/screen.h"

namespace orv {

// --- Field tables ------------------------------------------------------------

// One entry of a field table.
struct FieldSpec {
  int width = 0;  // maximum number of characters
  int cell = 0;   // screen cell of the first character: (row - 1) x 80 + column - 1
  int cls = 0;    // character class number of the program (CharacterClasses)

  constexpr bool operator==(const FieldSpec&) const = default;
};

// The entry for a field whose first character is at (row, column).
constexpr FieldSpec FieldAt(int row, int column, int width, int cls) {
  return FieldSpec{width, CellNumber(row, column), cls};
}

// Room for field numbers 0 to 99 (the contact manager's limit; the system
// menu's screens use 0 to 75). Entry 0 is LineInput's.
inline constexpr int kFieldTableSize = 100;
inline constexpr int kSystemMenuLastField = 75;
using FieldTable = std::array<FieldSpec, kFieldTableSize>;

// Loads a screen's constant list of triples, in field order, into entries
// first, first + 1, ...; entries beyond the table are dropped.
void LoadFieldTable(FieldTable& table, int first, std::span<const FieldSpec> entries);

// The contact manager's client fields 1 to 95, read from the record layout
// (clientrecord.h): width, class, and the cell of the field's screen place
// (-1 for a field without one, which is never drawn). Protecting fields
// (class 0) is left to the caller.
FieldTable ClientFieldTable();

// --- Values, saved values, clipboards -------------------------------------

// The values of a screen are a FieldValues (clientrecord.h: one text per
// field number 0 to 95), or any array of strings indexed by field number;
// EditScreen::values views it. A value is never longer than its field's
// width once the field has been entered.

// A saved text per field number. Only entry 0 is ever set: it holds the
// answer of the previous LineInput (also one left with Esc). Tab sets a
// field to its entry, which recalls the previous answer in LineInput and
// empties the field on a multi-field screen of the system menu.
using SavedValues = std::array<std::string, kFieldTableSize>;

// The cut text (F3, F4) and the copy text (F5, F6), kept for the run.
struct Clipboards {
  std::string cut_text;
  std::string copy_text;
};

// --- Character classes -------------------------------------------------------

// The characters each class number accepts, indexed by class number. A
// number beyond the table, or an empty entry, accepts nothing.
inline constexpr int kClassCount = 18;  // system menu: 1 to 17; contact manager: 0 to 16
using CharacterClasses = std::array<std::string, kClassCount>;

// The system menu's classes 1 to 17 (class 11 is the 26 capitals of class
// 1, so lower-case letters are refused there; class 12, paths, is class 11,
// a to z, digits and "_-:/\@."; class 4 holds only the Enter character, 13
// and 14 nothing).
CharacterClasses SystemMenuClasses();
// The contact manager's classes 0 to 16 (0: protected, nothing). With
// `answer_class_restricted` (secondary switch 26 "N") class 16 is
// "Ff AaLlIipPoO", so that the answers Y, N and R cannot be typed.
CharacterClasses ContactManagerClasses(bool answer_class_restricted);

// The text of class `cls`; empty for a number outside the table.
std::string_view ClassText(const CharacterClasses& classes, int cls);

// --- Messages ------------------------------------------------------------

inline constexpr std::string_view kSystemMenuBoundaryLimit = "*** BOUNDARY LIMIT ***";
inline constexpr std::string_view kSystemMenuIllegalCharacter = "*** ILLEGAL CHARACTER ***";
inline constexpr std::string_view kContactBoundaryLimit = "Boundary Limit";
inline constexpr std::string_view kContactIllegalCharacter = "Illegal Character";
// The flash of a typed character the client file's code page cannot hold
// (the Euro sign, a Greek letter), in both programs.
inline constexpr std::string_view kNotInCodePageMessage =
    "That character cannot be stored (code page 437 has no such character)";
inline constexpr std::string_view kFieldNumberPrompt = "Field Number ";
inline constexpr std::string_view kFunctionKeyNotice = "FUNCTION KEY = F";  // + 1 to 10
// The one-character answer of a LineInput left with Esc.
inline constexpr std::string_view kEscAnswer = "\x1b";

// Where the editors of the two programs differ (see the top of this
// file). A program passes its variant to its editor.
struct EditorVariant {
  std::string_view boundary_limit;     // the flash of typing past a field
  std::string_view illegal_character;  // the flash of a character the class refuses
  bool upper_case = false;             // letters typed outside class 3 are upper-cased
  bool protected_silently = false;     // typing into a protected field says nothing
  bool fill_marks = false;             // free places: C4h in the fill colour, not "_"
  bool field_number_key = false;       // F8 asks "Field Number "; no function-key notice
  bool tab_keeps_text = false;         // Tab stores what was typed instead of the saved value
  bool ctrl_g_cuts = false;            // Ctrl-G cuts the field to its width
};
inline constexpr EditorVariant kSystemMenuEditor = {
    .boundary_limit = kSystemMenuBoundaryLimit, .illegal_character = kSystemMenuIllegalCharacter};
inline constexpr EditorVariant kContactManagerEditor = {
    .boundary_limit = kContactBoundaryLimit,
    .illegal_character = kContactIllegalCharacter,
    .upper_case = true,
    .protected_silently = true,
    .fill_marks = true,
    .field_number_key = true,
    .tab_keeps_text = true,
    .ctrl_g_cuts = true};

// --- The editor ------------------------------------------------------------

// What lasts for the whole run of a program.
struct FieldEditor {
  // `kit` and `key_reader` must outlive the editor.
  FieldEditor(ScreenKit& screen_kit, KeyReader& key_reader, CharacterClasses character_classes,
              const EditorVariant& editor_variant)
      : kit(screen_kit),
        keys(key_reader),
        variant(editor_variant),
        classes(std::move(character_classes)) {}

  ScreenKit& kit;
  KeyReader& keys;
  EditorVariant variant;
  CharacterClasses classes;
  Clipboards clipboards;
  SavedValues saved_values;
};

struct EditState;
struct EditScreen;

// What a screen's key hook did with a key.
enum class KeyHookResult {
  kDefault,  // not the hook's: the editor does its own action for the key
  kHandled,  // done: the current field is entered again (redrawn, cursor at its start)
  kIgnore,   // done or refused: editing goes on with the text and cursor as they are
  kLeave,    // the editor returns at once with this key as the last key
};

// The script page option: PgUp and PgDn turn pages, Del does nothing in
// field 1, and the page command pop-up runs when the editor finishes.
struct ScriptPageHooks {
  // PgUp (+1) or PgDn (-1), after the edit text has been stored: store the
  // page, load the next or previous one (with wrap-around) into the values
  // and show it. The current field is then entered again.
  std::function<void(EditState&, int step)> turn_page;
  // When the editor finishes (after the text is stored): the page command
  // pop-up; the letter it returns becomes the last key.
  std::function<Key(EditState&)> page_commands;
};

// The options of a screen; all off by default. Hooks that are empty do
// nothing.
struct EditOptions {
  // No boundary or illegal-character messages (the key is ignored
  // silently), no status indicator, no function-key notice.
  bool quiet = false;
  // Colour of the typed text.
  uint8_t text_attribute = kAttrFieldPage;
  // Contact manager: colour of the C4h characters that show the rest of a
  // field's width (the fill colour of the configuration).
  uint8_t fill_attribute = kAttrNormal;
  // The program's global keys (KeyReader, the field place) run when typed
  // in a field: the contact manager's client page takes its ASCII dumps
  // there. Off, they are keys like any other.
  bool global_keys = false;
  // False skips the class test (the contact manager's search-value entry);
  // control characters are still never typed and read-only fields stay so.
  bool check_classes = true;

  // Pages: runs whenever the current field number changes, before the new
  // field is entered (state.field is the new one, state.previous_field the
  // old). It may show another page, or set state.field to another field of
  // first..last to be entered instead.
  std::function<void(EditState&)> page_check;
  // Runs every time a field is entered (at the start, after every field
  // change and after the keys that redraw the field), with the field's
  // width, cell and class already taken from the table but before its value
  // is taken and drawn; it may change values and show hints.
  std::function<void(EditState&)> on_enter;
  // Check on exit: runs when the editor finishes (Esc, Enter on the last
  // field) after the text is stored. A field number continues the editing
  // there; nullopt finishes. If the last key is then Esc the editor returns
  // at once.
  std::function<std::optional<int>(EditState&)> check_on_exit;
  // Script page (see ScriptPageHooks); on when set.
  std::optional<ScriptPageHooks> script_page;
  // Record store: runs when the editor finishes, after the page commands;
  // the screen stores the values into its record and writes it.
  std::function<void(EditState&)> record_store;
  // Offered first, after the edit text has been stored as the field's
  // value: Esc, Tab and every other control character below 20h except
  // Enter and Backspace, and every extended key except Left, Right, Up,
  // Down, Home, End, Ins and Del (so F1 to F10, PgUp, PgDn, Shift-Tab). The
  // hook may change values, move with MoveToField or type with TypeText.
  // Without a hook, or for kDefault, the key does what the editor's own
  // table says (a control character it does not know is typed, and
  // refused by the class).
  std::function<KeyHookResult(EditState&, Key)> key_hook;
};

// One screen loaded into the editor.
struct EditScreen {
  FieldTable table{};
  // The values, indexed by field number; must cover the fields edited.
  std::span<std::string> values;
  // The values as read from the file, indexed by field number; F9 brings a
  // field back to its entry (trailing blanks removed). Field numbers 1 and
  // up within the span; empty: F9 does nothing.
  std::span<const std::string> record_fields;
  EditOptions options;
};

// The field being edited. Hooks read it; they change it only as their
// contracts say (page_check may set `field`; everything else through the
// functions below).
struct EditState {
  FieldEditor& editor;
  EditScreen& screen;
  int first;  // the range of fields of this edit
  int last;
  int field;           // the current field
  int previous_field;  // the field before the last change of field
  std::string text;    // working copy of the field's value
  int position = 0;    // characters before the cursor, 0 to text length
  int start_cell = 0;  // from the field table, on entering the field
  int width = 0;
  int cls = 0;
  std::string_view class_text;
  Key last_key;  // the key being handled; after the editor returns, the one that ended it

  std::string& value() { return screen.values[static_cast<size_t>(field)]; }
};

// Edits fields first..last of `screen` from field `start` (moved into the
// range) until Esc, Enter on the last field, or a key hook's kLeave; the
// values are updated as the user goes. Returns the last key: Esc, Enter,
// the hook's key, or the page command letter of a script page. A range
// outside the table or the values is cut to fit; if nothing is left, Esc is
// returned at once. Keyboard exceptions (KeysExhausted) pass through.
Key EditFields(FieldEditor& editor, EditScreen& screen, int first, int last, int start);

// Reads an answer on the message line: field 0 of `width` characters of
// class `cls`, starting at the cursor (placed after the prompt), quiet
// (refused keys are ignored silently; Enter finishes). Tab brings back the
// previous answer. Returns the typed text, or kEscAnswer when Esc was
// pressed; the answer (also one left with Esc) is kept as the saved value
// of field 0, and the message line is cleared afterwards. No screen's
// options or hooks apply.
std::string LineInput(FieldEditor& editor, int width, int cls);

// Writes the values of fields first .. first + count - 1 at their cells
// (WriteStrings) in `attribute`: 0Fh for configuration pages, 70h for
// script pages. Fields without a place are skipped.
void ShowPage(FieldEditor& editor, const EditScreen& screen, int first, int count,
              uint8_t attribute);

// For hooks. Stores the edit text as the current field's value.
void StoreEditText(EditState& state);
// Stores the edit text and moves to field `n` of first..last (the page
// check runs, the field is entered). False, and nothing changes, when `n`
// is outside the range. A key hook that moves returns kIgnore.
bool MoveToField(EditState& state, int n);
// Types the characters of `text` at the cursor as if keyed, with the
// class and boundary rules (the contact manager's "type today's date").
void TypeText(EditState& state, std::string_view text);

}  // namespace orv
