/*
 * Drives the field editor with scripted keys on an in-memory screen and checks the stored values,
 * the drawn cells, the cursor and the messages. A test sets up fields in a Station, which wires
 * screen kit, key reader and editor together, and then runs EditFields or LineInput until a
 * scripted key ends the edit. A key can carry an action that runs just before the key is
 * delivered, so expectations can look at the screen in the middle of an edit and see the result of
 * the keys before it. Refused keys show up through the sound hooks, and the two programs differ by
 * the variants and character classes a Station is built with.
 */
#include "ui/fieldeditor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "client/clientrecord.h"
#include "formats/text.h"
#include "platform/keyscript.h"

namespace orv {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Keys written as a key script; each read may first run an action (a
// change of the keyboard flags while the editor waits). Running out of keys
// throws KeysExhausted, so an editor that fails to finish fails the test.
class ScriptKeyboard final : public Keyboard {
 public:
  // Queues the keys of a script and passes over items of any other kind. An action still pending
  // goes to the first key queued: after AddAction(check), Add("<Del><Del>") runs the check before
  // the first Del and not before the second.
  void Add(std::string_view script) {
    for (const ScriptItem& item : ParseKeyScript(script, "test")) {
      if (item.kind == ScriptItem::Kind::kKey) AddKey(item.key);
    }
  }
  // `action` runs while the editor waits for the next key added (it sees
  // the screen as the editor left it before that key).
  void AddAction(std::function<void()> action) { pending_action_ = std::move(action); }
  // Hands the pending action over to this key. Since there is one slot, calling AddAction twice
  // without a key in between keeps the second action and loses the first.
  void AddKey(Key key) {
    keys_.push_back({key, std::move(pending_action_)});
    // Moving from a std::function leaves it in an unspecified state, so it is emptied here;
    // otherwise the next key might carry the same action again.
    pending_action_ = nullptr;
  }

  Key ReadKey() override {
    if (keys_.empty()) throw KeysExhausted();
    // The entry is copied out before pop_front destroys it, and the action runs after the pop. An
    // action may therefore queue more keys, and empty() already counts this key as read.
    auto [key, action] = keys_.front();
    keys_.pop_front();
    if (action) action();
    return key;
  }
  // Reports no waiting key even while scripted keys remain; they are delivered through ReadKey
  // alone.
  std::optional<Key> PollKey() override { return std::nullopt; }
  bool empty() const { return keys_.empty(); }

 private:
  std::deque<std::pair<Key, std::function<void()>>> keys_;
  // Waits for the next AddKey. An action added after the last key of a test has no key to run
  // with, so its expectations would go unchecked.
  std::function<void()> pending_action_;
};

// One program's editor on a screen of its own; the flash messages seen
// are collected (the sound hooks run while the message is on row 25).
class Station {
 public:
  // The kit gets its hooks while most members are still unconstructed, which works as long as no
  // hook is called before the constructor body is reached.
  Station(const ScreenVariant& screen, const EditorVariant& editor, CharacterClasses classes)
      : kit_(video_, screen, Hooks()), editor_(kit_, reader_, std::move(classes), editor) {
    // A span on values_, not a copy: what Field() writes is what the editor reads, and what the
    // editor stores is what the tests find in values().
    screen_.values = values_;
  }
  // Returns a temporary that is built directly in the caller's variable. This matters because
  // editor_ refers to kit_ and reader_ of the same object and the hooks hold its this pointer; a
  // copied or moved Station would go on working with the members of the old one.
  static Station SystemMenu() {
    return Station(kSystemMenuScreen, kSystemMenuEditor, SystemMenuClasses());
  }
  static Station Contact(bool restricted = false) {
    return Station(kContactManagerScreen, kContactManagerEditor, ContactManagerClasses(restricted));
  }

  VideoBuffer& video() { return video_; }
  ScreenKit& kit() { return kit_; }
  FieldEditor& editor() { return editor_; }
  EditScreen& screen() { return screen_; }
  FieldValues& values() { return values_; }
  ScriptKeyboard& keyboard() { return keyboard_; }
  KeyReader& reader() { return reader_; }
  const std::vector<std::string>& messages() const { return messages_; }
  int discards() const { return discards_; }
  // Changes what the keyboard_flags hook reports from its next call on; it redraws nothing by
  // itself.
  void set_flags(uint8_t flags) { flags_ = flags; }

  // Field n at row n + 1, column 10.
  void Field(int n, int width, int cls, std::string value = "") {
    // Field 1 lands on row 2, column 10, which is cell (2 - 1) x 80 + 10 - 1 = 89. That is why the
    // drawing tests look at Row(2) and expect nine blanks before the text.
    screen_.table[n] = FieldAt(n + 1, 10, width, cls);
    values_[n] = std::move(value);
  }

  // The script must match the edit exactly. With too few keys ReadKey throws KeysExhausted; with
  // too many the expectation on empty() fails, which shows that the editor finished earlier than
  // the test assumes. The keys must include the one that ends the edit.
  Key Edit(std::string_view keys, int first, int last, int start) {
    keyboard_.Add(keys);
    const Key last_key = EditFields(editor_, screen_, first, last, start);
    EXPECT_TRUE(keyboard_.empty()) << "the editor finished before the keys ran out";
    return last_key;
  }

  // Drops trailing blanks only, so expected rows keep the blanks in front of the text.
  std::string Row(int row) { return TrimRight(video_.RowText(row)); }

 private:
  // The lambdas capture this and look at messages_, discards_ and flags_ when called. Those
  // members are constructed after the kit, so reading them here instead would be too early.
  ScreenHooks Hooks() {
    ScreenHooks h;
    h.beep = [this] { messages_.push_back(TrimRight(video_.RowText(kMessageRow))); };
    // The expectations sit in the hook itself, so a tone of another pitch or length fails any test
    // that triggers it, also one that does not compare messages.
    h.tone = [this](int frequency, int ticks) {
      EXPECT_EQ(frequency, 3000);
      EXPECT_EQ(ticks, 1);
      messages_.push_back(TrimRight(video_.RowText(kMessageRow)));
    };
    h.keyboard_flags = [this] { return flags_; };
    // Counts the request and leaves the scripted keys queued, so a script goes on after a flash
    // that drops the type-ahead.
    h.discard_keys = [this] { ++discards_; };
    return h;
  }

  // Members are constructed in declaration order, and this order follows their dependencies:
  // video_ before kit_, keyboard_ before reader_, and kit_ and reader_ before editor_. Destruction
  // runs the other way, so the users go before what they refer to.
  VideoBuffer video_;
  ScreenKit kit_;
  ScriptKeyboard keyboard_;
  KeyReader reader_{keyboard_};
  FieldEditor editor_;
  FieldValues values_;
  EditScreen screen_;
  std::vector<std::string> messages_;
  int discards_ = 0;
  uint8_t flags_ = 0;
};

// Counts up from the scan code of F1, so n runs from 1 to 10: FKey(10) is scan::kF1 + 9.
constexpr Key FKey(int n) { return Key::Extended(static_cast<uint8_t>(scan::kF1 + n - 1)); }

constexpr std::string_view kB = kSystemMenuBoundaryLimit;
constexpr std::string_view kI = kSystemMenuIllegalCharacter;

// --- Typing and the cursor keys, one field of the system menu -----------

struct TypingCase {
  // Becomes part of the test's name through the name function of the suite, so it must be unique
  // within its table and consist of letters and digits.
  const char* name;
  int cls;
  int width;
  // The value before the edit. The cursor starts on its first character, so typing overtypes it
  // unless the keys move first.
  const char* value;
  // The script without the closing Enter, which the test body appends.
  const char* keys;
  const char* expected;
  // The flashes in the order they appear, one for each refused key; an empty list demands that
  // nothing was flashed.
  std::vector<std::string_view> messages;
};

// Found by GoogleTest through the argument's namespace when it prints a parameter; without it a
// failure would show the struct as raw bytes.
void PrintTo(const TypingCase& c, std::ostream* os) { *os << c.name; }

class TypingTest : public ::testing::TestWithParam<TypingCase> {};

TEST_P(TypingTest, OneField) {
  const TypingCase& c = GetParam();
  Station s = Station::SystemMenu();
  s.Field(1, c.width, c.cls, c.value);
  // With the range 1 to 1 the field is also the last one, so Enter stores the text and ends the
  // edit.
  EXPECT_EQ(s.Edit(std::string(c.keys) + "<Enter>", 1, 1, 1), Key::Char(kEnterChar));
  EXPECT_EQ(s.values()[1], c.expected);
  // The expected texts are copied into strings because a vector of views does not compare with a
  // vector of strings.
  std::vector<std::string> expected(c.messages.begin(), c.messages.end());
  EXPECT_EQ(s.messages(), expected);
}

// Some cases traced, with the cursor starting at 0. "X<Right>Y" on ABC: X replaces A, Right passes
// B, Y replaces C, giving XBY. Three Rights on AB: the cursor goes to 1 and 2, the third is
// refused, and X is appended. "XY<C-F>Z" on AB: Ctrl-F keeps XY but puts the cursor back at the
// start, so Z replaces X. "13214" in three places of class 16: 132 fills the field, 1 is a legal
// character past the width, and 4 is refused by the class test, which comes before the width test.
INSTANTIATE_TEST_SUITE_P(
    FieldEditor, TypingTest,
    ::testing::Values(
        TypingCase{"AppendsAtTheEnd", 1, 5, "", "ab c", "ab c", {}},
        TypingCase{"FullFieldCursorInsideOvertypes", 1, 3, "ABC", "X<Right>Y", "XBY", {}},
        TypingCase{"FullFieldCursorAfterTextIsBoundary", 1, 3, "ABC", "<End>X", "ABC", {kB}},
        TypingCase{"BeyondTheWidthIsBoundary", 1, 2, "", "abc", "ab", {kB}},
        TypingCase{"IllegalCharacterKeepsText", 2, 5, "12", "<End>A3", "123", {kI}},
        TypingCase{"IllegalComesBeforeBoundary", 2, 2, "12", "<End>A", "12", {kI}},
        TypingCase{"ControlCharacterIsIllegal", 1, 5, "", "<C-A>", "", {kI}},
        TypingCase{"RightStopsOneAfterTheText", 1, 6, "AB", "<Right><Right><Right>X", "ABX", {kB}},
        TypingCase{"LeftAtTheStartIsBoundary", 1, 6, "AB", "<Left>X", "XB", {kB}},
        TypingCase{"HomeAndEnd", 1, 6, "ABC", "<End>D<Home>X", "XBCD", {}},
        TypingCase{"InsInAFullFieldIsBoundary", 1, 3, "ABC", "<Right><Ins>", "ABC", {kB}},
        TypingCase{
            "InsWithOneFreePlaceGivesABlankToOvertype", 1, 3, "AB", "<Right><Ins>X", "AXB", {}},
        TypingCase{"InsFillsTheLastPlaceThenRefuses", 1, 3, "AB", "<Ins><Ins>", " AB", {kB}},
        TypingCase{"DelRemovesUnderTheCursor", 1, 5, "ABC", "<Right><Del>", "AC", {}},
        TypingCase{"DelAtTheEndDoesNothing", 1, 5, "ABC", "<End><Del>", "ABC", {}},
        TypingCase{"BackspaceRemovesBeforeTheCursor", 1, 5, "ABC", "<End><BS><BS>", "A", {}},
        TypingCase{"BackspaceAtTheStartDoesNothing", 1, 5, "ABC", "<BS>", "ABC", {}},
        TypingCase{"BellAndCtrlWAreIgnored", 1, 5, "AB", "<C-G><C-W>", "AB", {}},
        TypingCase{"CtrlFKeepsTheTypedText", 1, 5, "AB", "XY<C-F>Z", "ZY", {}},
        TypingCase{"Class11RefusesLowerCase", 11, 3, "", "jQp", "Q", {kI, kI}},
        TypingCase{"Class12TakesPathCharacters", 12, 12, "", "C:\\ORVA_1.D", "C:\\ORVA_1.D", {}},
        TypingCase{"Class12TakesLowerCaseButNoBlank", 12, 8, "", "a b", "ab", {kI}},
        TypingCase{"Class12TakesALinuxPath",
                   12,
                   30,
                   "",
                   "../data/orva_1-2.asc",
                   "../data/orva_1-2.asc",
                   {}},
        TypingCase{"Class12RefusesOtherPunctuation",
                   12,
                   8,
                   "",
                   "~*$?;' ",
                   "",
                   {kI, kI, kI, kI, kI, kI, kI}},
        TypingCase{"Class3YesNo", 3, 1, "", "yY", "Y", {kI}},
        TypingCase{"Class4TakesNothing", 4, 3, "", "1A ", "", {kI, kI, kI}},
        TypingCase{"Class16IsTheSameSetAsClass8", 16, 3, "", "13214", "132", {kB, kI}},
        TypingCase{"UnknownClassTakesNothing", 0, 3, "", "A", "", {kI}},
        TypingCase{"ReadOnlyFieldKeepsItsValue",
                   13,
                   6,
                   "KEEP",
                   "<Del><End><BS><Ins><Tab><F3>",
                   "KEEP",
                   {}},
        TypingCase{"ReadOnlyFieldTakesNoPaste", 14, 6, "KEEP", "<F4><F6><F9>", "KEEP", {}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(FieldEditorTest, TypingOnlyChangesTheValueWhenTheFieldIsLeft) {
  Station s = Station::SystemMenu();
  s.Field(1, 5, 1, "AB");
  s.keyboard().Add("XY");
  // Runs when the editor asks for the Esc, so X and Y have been handled. They are still in the
  // editor's working copy alone, and the value array shows the old text.
  s.keyboard().AddAction([&] { EXPECT_EQ(s.values()[1], "AB"); });
  s.keyboard().AddKey(Key::Char(kEscChar));
  EXPECT_EQ(EditFields(s.editor(), s.screen(), 1, 1, 1), Key::Char(kEscChar));
  EXPECT_EQ(s.values()[1], "XY");
}

// --- Drawing ---------------------------------------------------------------

TEST(FieldEditorTest, EnteringAFieldShowsItsValueAndFreePlaces) {
  Station s = Station::SystemMenu();
  s.Field(1, 6, 1, "AB");
  s.Field(2, 4, 1, "");
  s.keyboard().Add("<Right>");
  // Right has moved the cursor from column 10 to 11, and the two characters of AB leave four of
  // the six places free.
  s.keyboard().AddAction([&] {
    EXPECT_EQ(s.Row(2), "         AB____");
    EXPECT_EQ(s.video().cursor_row(), 2);
    EXPECT_EQ(s.video().cursor_col(), 11);
    EXPECT_TRUE(s.video().cursor_visible());
    EXPECT_EQ(s.video().CellAt(2, 10).attr, kAttrFieldPage);
  });
  s.keyboard().AddKey(Key::Char('X'));
  // X has replaced the B, giving AX. Home and Del remove the A, and Enter stores X and enters
  // field 2, so the next action sees five free places on row 2 and an empty field on row 3.
  s.keyboard().Add("<Home><Del><Enter>");
  s.keyboard().AddAction([&] {
    EXPECT_EQ(s.Row(2), "         X_____");
    EXPECT_EQ(s.Row(3), "         ____");
    EXPECT_EQ(s.video().cursor_row(), 3);
    EXPECT_EQ(s.video().cursor_col(), 10);
  });
  s.keyboard().AddKey(Key::Char(kEscChar));
  EditFields(s.editor(), s.screen(), 1, 2, 1);
  EXPECT_EQ(s.values()[1], "X");
}

TEST(FieldEditorTest, InsAndDelRedrawTheTextBehindTheCursor) {
  Station s = Station::SystemMenu();
  s.Field(1, 6, 1, "ABCD");
  s.keyboard().Add("<Right><Ins>");
  s.keyboard().AddAction([&] {
    // Ins pushes BCD one place to the right: five characters, so one of the six places is left.
    EXPECT_EQ(s.Row(2), "         A BCD_");
    EXPECT_EQ(s.video().cursor_col(), 11);  // on the blank
  });
  // The first Del takes away the blank that Ins made, the second the B, which leaves ACD and three
  // free places.
  s.keyboard().Add("<Del><Del>");
  s.keyboard().AddAction([&] { EXPECT_EQ(s.Row(2), "         ACD___"); });
  s.keyboard().AddKey(Key::Char(kEnterChar));
  EditFields(s.editor(), s.screen(), 1, 1, 1);
  EXPECT_EQ(s.values()[1], "ACD");
}

TEST(FieldEditorTest, TypingEchoesInTheTypingColour) {
  Station s = Station::SystemMenu();
  s.Field(1, 4, 1, "");
  s.screen().options.text_attribute = kAttrMessage;
  s.Edit("ok<Enter>", 1, 1, 1);
  EXPECT_EQ(s.Row(2), "         ok__");
  EXPECT_EQ(s.video().CellAt(2, 10).attr, kAttrMessage);
  // The o and k take columns 10 and 11, so column 13 is a free place: the system menu draws its
  // underscores in the typing colour as well.
  EXPECT_EQ(s.video().CellAt(2, 13).attr, kAttrMessage);
}

TEST(FieldEditorTest, FlashMessagePutsTheCursorBackInTheField) {
  Station s = Station::SystemMenu();
  s.Field(1, 2, 1, "AB");
  s.keyboard().Add("<End>X");
  s.keyboard().AddAction([&] {
    EXPECT_EQ(TrimRight(s.video().Text(25, 1, 69)), "");  // the indicator stays at column 70
    EXPECT_EQ(s.video().Text(25, 70, 10), "caps EDIT ");
    EXPECT_EQ(s.video().cursor_row(), 2);
    // Two characters from column 10 on put the end of the text at column 12, where the cursor
    // stood before the X was refused.
    EXPECT_EQ(s.video().cursor_col(), 12);
  });
  s.keyboard().AddKey(Key::Char(kEnterChar));
  EditFields(s.editor(), s.screen(), 1, 1, 1);
  EXPECT_THAT(s.messages(), ElementsAre(std::string(kB)));
  EXPECT_EQ(s.discards(), 1);  // the system menu drops the type-ahead
}

// --- Moving between fields -------------------------------------------------

TEST(FieldEditorTest, EnterDownAndUpMoveAndStopAtTheEnds) {
  Station s = Station::SystemMenu();
  for (int n = 1; n <= 3; ++n) s.Field(n, 5, 1);
  std::vector<int> entered;
  s.screen().options.on_enter = [&](EditState& st) { entered.push_back(st.field); };
  // Up on field 1 is refused and leaves the cursor after the a, so b gives ab. Enter and Down lead
  // to fields 2 and 3, the second Down is refused on field 3, Up goes back to 2, and the two
  // Enters move to 3 and finish. A refused move does not enter the field again: on_enter would
  // count it, and b would replace the a.
  const Key last = s.Edit("a<Up>b<Enter>c<Down>d<Down><Up><Enter><Enter>", 1, 3, 1);
  EXPECT_EQ(last, Key::Char(kEnterChar));
  EXPECT_THAT(entered, ElementsAre(1, 2, 3, 2, 3));
  EXPECT_EQ(s.values()[1], "ab");
  EXPECT_EQ(s.values()[2], "c");
  EXPECT_EQ(s.values()[3], "d");
  EXPECT_EQ(s.messages(), (std::vector<std::string>{std::string(kB), std::string(kB)}));
}

TEST(FieldEditorTest, EscStoresTheTextAndFinishesOnAnyField) {
  Station s = Station::SystemMenu();
  for (int n = 5; n <= 7; ++n) s.Field(n, 5, 1, "old");
  // The range starts at 5, and Esc ends the edit on the middle field 6. The word new replaces old
  // letter for letter, so a text that Esc failed to store would still read old.
  EXPECT_EQ(s.Edit("<Down>new<Esc>", 5, 7, 5), Key::Char(kEscChar));
  EXPECT_EQ(s.values()[6], "new");
  EXPECT_EQ(s.values()[5], "old");
}

TEST(FieldEditorTest, StartOutsideTheRangeBeginsOnTheNearestField) {
  Station s = Station::SystemMenu();
  for (int n = 1; n <= 3; ++n) s.Field(n, 5, 1);
  // Start 9 lies above the range 2 to 3, so editing begins on field 3.
  s.Edit("x<Esc>", 2, 3, 9);
  EXPECT_EQ(s.values()[3], "x");
  // A range beyond the values returns at once.
  EXPECT_EQ(s.Edit("", 120, 130, 120), Key::Char(kEscChar));
}

// --- Tab, clipboards, F9, function keys -------------------------------------

TEST(FieldEditorTest, TabEmptiesAConfigurationFieldAndF9BringsBackTheLoadedValue) {
  Station s = Station::SystemMenu();
  s.Field(1, 8, 1, "TYPED");
  s.Field(2, 8, 1, "OTHER");
  FieldValues loaded;
  loaded[1] = "LOADED   ";
  // The screen views loaded without copying it, so loaded has to live until the edit is over.
  s.screen().record_fields = loaded;
  s.keyboard().Add("<Tab>");
  s.keyboard().AddAction([&] { EXPECT_EQ(s.Row(2), "         ________"); });
  // Enter and Up leave the field and come back, which stores the emptied text first. F9 must then
  // fetch LOADED from the record, since neither the value nor the edit text holds it any more.
  s.keyboard().Add("<Enter><Up><F9>");
  s.keyboard().AddAction([&] { EXPECT_EQ(s.Row(2), "         LOADED__"); });
  s.keyboard().AddKey(Key::Char(kEscChar));
  EditFields(s.editor(), s.screen(), 1, 2, 1);
  EXPECT_EQ(s.values()[1], "LOADED");
  EXPECT_EQ(s.values()[2], "OTHER");
}

TEST(FieldEditorTest, F3CutsAndF4PastesCutToTheWidth) {
  Station s = Station::SystemMenu();
  s.Field(1, 12, 1, "LONG TEXT  1");
  s.Field(2, 6, 1, "short");
  s.Field(3, 12, 1, "");
  // The cut text keeps its full 12 characters. Field 2 is 6 wide and takes LONG T in place of
  // short, while field 3 has room for the whole text, so pasting into a narrow field does not
  // shorten the clipboard.
  s.Edit("<F3><Down><F4><Down><F4><Esc>", 1, 3, 1);
  EXPECT_EQ(s.values()[1], "");
  EXPECT_EQ(s.values()[2], "LONG T");
  EXPECT_EQ(s.values()[3], "LONG TEXT  1");
  EXPECT_EQ(s.editor().clipboards.cut_text, "LONG TEXT  1");
}

TEST(FieldEditorTest, F4RemovesTheTrailingBlanksOfTheCut) {
  Station s = Station::SystemMenu();
  s.Field(1, 12, 1, "AB   CD");
  s.Field(2, 4, 1, "");
  s.Edit("<F3><Down><F4><Esc>", 1, 2, 1);
  // Cutting to 4 places comes first and leaves AB with two blanks, which are then removed.
  // Trimming before the cut would leave the blanks in, because the full text ends in D.
  EXPECT_EQ(s.values()[2], "AB");
}

TEST(FieldEditorTest, F5CopiesWhatIsTypedAndF6PastesOnlyAFilledCopy) {
  Station s = Station::SystemMenu();
  s.Field(1, 10, 1, "");
  s.Field(2, 4, 1, "keep");
  s.Field(3, 10, 1, "");
  // The first F6 finds an empty copy and changes nothing. F5 copies the typed text without its
  // trailing blanks, while field 1 keeps them. Field 2 then takes the 4 characters it has room
  // for, and field 3 the whole copy.
  s.Edit("<F6>COPY ME  <F5><Down><F6><Down><F6><Esc>", 1, 3, 1);
  EXPECT_EQ(s.editor().clipboards.copy_text, "COPY ME");
  EXPECT_EQ(s.values()[1], "COPY ME  ");
  EXPECT_EQ(s.values()[2], "COPY");
  EXPECT_EQ(s.values()[3], "COPY ME");

  // A second station is needed because the clipboards last as long as their editor, and the first
  // one's copy is filled by now.
  Station t = Station::SystemMenu();
  t.Field(1, 4, 1, "keep");
  t.Edit("<F6><Enter>", 1, 1, 1);
  EXPECT_EQ(t.values()[1], "keep");  // an empty copy pastes nothing
}

TEST(FieldEditorTest, OtherFunctionKeysAreNamedOnTheMessageLine) {
  for (const auto& [key, text] :
       std::vector<std::pair<std::string, std::string>>{{"<F1>", "FUNCTION KEY = F1"},
                                                        {"<F2>", "FUNCTION KEY = F2"},
                                                        {"<F7>", "FUNCTION KEY = F7"},
                                                        {"<F8>", "FUNCTION KEY = F8"},
                                                        {"<F10>", "FUNCTION KEY = F10"}}) {
    // A new station for each key keeps the notice of one key from being found on row 25 by the
    // check of the next.
    Station s = Station::SystemMenu();
    s.Field(1, 5, 1, "AB");
    s.keyboard().Add("X" + key);
    s.keyboard().AddAction([&] {
      // Compared over the length of the notice alone, because row 25 also has room for the status
      // indicator from column 70 on.
      EXPECT_EQ(s.Row(25).substr(0, text.size()), text) << key;
      EXPECT_EQ(s.video().cursor_row(), 2);
      EXPECT_EQ(s.video().cursor_col(), 10);  // the field is entered again
    });
    s.keyboard().AddKey(Key::Char(kEnterChar));
    EditFields(s.editor(), s.screen(), 1, 1, 1);
    // X replaced the A before the function key came. Entering the field again must take the typed
    // text over, or the value would be AB.
    EXPECT_EQ(s.values()[1], "XB") << key;
    EXPECT_THAT(s.messages(), IsEmpty());
  }
}

TEST(FieldEditorTest, PageKeysDoNothingOutsideTheScriptPage) {
  Station s = Station::SystemMenu();
  s.Field(1, 5, 1, "AB");
  // The C shows that the three keys left the cursor at the end. Had one of them entered the field
  // again, the cursor would be at the start and the result CB.
  s.Edit("<End><PgUp><PgDn><S-Tab>C<Enter>", 1, 1, 1);
  EXPECT_EQ(s.values()[1], "ABC");
}

// --- Status indicator --------------------------------------------------------

TEST(FieldEditorTest, ChangedKeyboardFlagsRedrawTheIndicatorBeforeTheNextWait) {
  Station s = Station::SystemMenu();
  s.Field(1, 5, 1);
  s.kit().UpdateStatusIndicator();
  s.keyboard().AddAction([&] {
    EXPECT_EQ(s.video().Text(25, 70, 10), "caps EDIT ");
    // Setting the flags draws nothing, so the changed indicator seen before the next key was drawn
    // by the editor between the two reads.
    s.set_flags(kCapsLockFlag | kNumLockFlag);  // Caps Lock and Num Lock while it waits
  });
  s.keyboard().AddKey(Key::Char('a'));
  s.keyboard().AddAction([&] {
    EXPECT_EQ(s.video().Text(25, 70, 10), "CAPS NUM  ");
    EXPECT_EQ(s.video().cursor_row(), 2);  // the cursor stays in the field
    EXPECT_EQ(s.video().cursor_col(), 11);
  });
  s.keyboard().AddKey(Key::Char(kEnterChar));
  EditFields(s.editor(), s.screen(), 1, 1, 1);
}

TEST(FieldEditorTest, QuietModeShowsNoIndicatorAndNoMessages) {
  Station s = Station::SystemMenu();
  s.Field(1, 2, 11, "");
  s.screen().options.quiet = true;
  // With Caps Lock on, an editor that was not quiet would have an indicator to draw, so the empty
  // row 25 below means something.
  s.set_flags(kCapsLockFlag);
  // Four kinds of refusal in one script: the class takes no a, D goes past the width of 2, the
  // third Left is at the start, and F1 would show its notice. BC is what remains.
  s.keyboard().Add("aBCD<Left><Left><Left><F1>");
  s.keyboard().AddAction([&] { EXPECT_EQ(s.Row(25), ""); });
  s.keyboard().AddKey(Key::Char(kEnterChar));
  EditFields(s.editor(), s.screen(), 1, 1, 1);
  EXPECT_EQ(s.values()[1], "BC");
  EXPECT_THAT(s.messages(), IsEmpty());
  EXPECT_FALSE(s.kit().quiet());  // the kit's quiet mode ends with the edit
}

// --- LineInput ---------------------------------------------------------------

class LineInputTest : public ::testing::Test {
 protected:
  void Prompt() {
    s_.kit().ClearMessageLine();
    s_.kit().WriteAt("Answer? ", 25, 1, s_.kit().message_attribute());
    // The prompt is 8 characters long, so the answer begins at column 9; LineInput takes its place
    // from the cursor.
    s_.video().SetCursor(25, 9);
  }
  // Asks one question with a fresh prompt. The keys must include the Enter or Esc that ends it.
  std::string Ask(std::string_view keys, int width, int cls) {
    Prompt();
    s_.keyboard().Add(keys);
    std::string answer = LineInput(s_.editor(), width, cls);
    EXPECT_TRUE(s_.keyboard().empty());
    return answer;
  }
  // GoogleTest builds a new fixture for each test, so the saved answer carries over between the
  // Ask calls of one test but not into another.
  Station s_ = Station::SystemMenu();
};

TEST_F(LineInputTest, ReturnsTheTypedTextAndClearsTheMessageLine) {
  Prompt();
  s_.keyboard().Add("12");
  // One free place is left of the width 3 after two digits.
  s_.keyboard().AddAction([&] { EXPECT_EQ(s_.Row(25), "Answer? 12_"); });
  s_.keyboard().AddKey(Key::Char(kEnterChar));
  EXPECT_EQ(LineInput(s_.editor(), 3, 2), "12");
  EXPECT_EQ(s_.Row(25), "");
  EXPECT_EQ(s_.video().cursor_row(), 25);
  EXPECT_EQ(s_.video().cursor_col(), 1);
}

TEST_F(LineInputTest, RefusedKeysAreIgnoredSilently) {
  // A is refused by the class, 4 and 5 are past the width, the fourth Left is at the start, and Up
  // and Down have no other field to go to. On a screen that is not quiet, such refusals flash a
  // message.
  EXPECT_EQ(Ask("1A2345<Left><Left><Left><Left><Up><Down><Enter>", 3, 2), "123");
  EXPECT_THAT(s_.messages(), IsEmpty());
  EXPECT_EQ(s_.discards(), 0);
}

TEST_F(LineInputTest, EscGivesTheEscCharacter) {
  // The digits typed before Esc are not part of the answer.
  EXPECT_EQ(Ask("99<Esc>", 2, 2), std::string(1, '\x1b'));
  EXPECT_EQ(Ask("<Esc>", 2, 2), kEscAnswer);
}

TEST_F(LineInputTest, TabRecallsThePreviousAnswerAlsoOneLeftWithEsc) {
  EXPECT_EQ(Ask("C:\\DATA<Enter>", 20, 12), "C:\\DATA");
  EXPECT_EQ(Ask("<Tab><Enter>", 20, 12), "C:\\DATA");
  // The caller gets the Esc character, but ABC is saved all the same, which is what the next Tab
  // recalls. Tab puts the cursor at the start, so End is needed before the D.
  EXPECT_EQ(Ask("ABC<Esc>", 20, 12), kEscAnswer);
  EXPECT_EQ(Ask("<Tab><End>D<Enter>", 20, 12), "ABCD");
  // The recalled text is cut to the width of the new question.
  EXPECT_EQ(Ask("<Tab><Enter>", 2, 12), "AB");
}

TEST_F(LineInputTest, AMultiFieldEditDoesNotForgetThePreviousAnswer) {
  EXPECT_EQ(Ask("42<Enter>", 2, 2), "42");
  s_.Field(1, 5, 1, "X");
  // Tab in field 1 takes entry 1 of the saved values, which is empty, and storing the field must
  // leave entry 0 with its 42 alone.
  s_.Edit("<Tab><Enter>", 1, 1, 1);
  EXPECT_EQ(s_.values()[1], "");  // Tab empties a screen field
  EXPECT_EQ(Ask("<Tab><Enter>", 2, 2), "42");
}

TEST_F(LineInputTest, LeavesTheScreensOptionsAndValuesAlone) {
  s_.Field(1, 5, 1, "SCREEN");
  int stores = 0;
  s_.screen().options.record_store = [&](EditState&) { ++stores; };
  // The hook opens a second edit inside the first with the same editor: ABC and one Enter go to
  // LineInput, and the last Enter goes to the screen. F2 is the test's own key here.
  s_.screen().options.key_hook = [&](EditState& st, Key k) {
    if (k == FKey(2)) {
      // No prompt is written, so the hook places the cursor itself.
      st.editor.kit.video().SetCursor(25, 1);
      EXPECT_EQ(LineInput(st.editor, 4, 1), "ABC");
      return KeyHookResult::kHandled;
    }
    return KeyHookResult::kDefault;
  };
  s_.Edit("<F2>ABC<Enter><Enter>", 1, 1, 1);
  EXPECT_EQ(stores, 1);  // once, for the screen's own edit
  // LineInput works on a field 0 of its own; the answer ABC must not turn up in the screen's
  // values.
  EXPECT_EQ(s_.values()[0], "");
  // SCREEN has 6 characters and the field 5 places, so the value was cut when the field was
  // entered.
  EXPECT_EQ(s_.values()[1], "SCREE");
}

// --- Options -----------------------------------------------------------------

TEST(FieldEditorOptionsTest, PageCheckRunsOnEveryChangeOfFieldAndMayRedirect) {
  Station s = Station::SystemMenu();
  for (int n = 1; n <= 4; ++n) s.Field(n, 5, 1);
  std::vector<std::pair<int, int>> changes;
  s.screen().options.page_check = [&](EditState& st) {
    changes.emplace_back(st.previous_field, st.field);
    if (st.field == 3) st.field = 4;  // field 3 is skipped
  };
  // The start on field 1 is no change, so it is not reported. The second Down aims at 3 and is
  // sent on to 4, where x is typed. Up aims at 3 again, coming from 4, and is sent back to 4. F1
  // enters the same field again without a change of field, so it adds no entry.
  s.Edit("<Down><Down>x<Up><F1><Esc>", 1, 4, 1);
  EXPECT_THAT(changes, ElementsAre(std::pair(1, 2), std::pair(2, 3), std::pair(4, 3)));
  EXPECT_EQ(s.values()[4], "x");
}

TEST(FieldEditorOptionsTest, CheckOnExitMayContinueTheEditing) {
  Station s = Station::SystemMenu();
  for (int n = 1; n <= 3; ++n) s.Field(n, 5, 1);
  int checks = 0;
  s.screen().options.check_on_exit = [&](EditState& st) -> std::optional<int> {
    // Counting the checks lets the second attempt to finish through; a check that answered 1 each
    // time would keep the editor from ending.
    ++checks;
    EXPECT_EQ(st.value(), st.field == 3 ? "c" : "a");  // the text is stored first
    if (checks == 1) return 1;                         // back to the first section
    return std::nullopt;
  };
  int stores = 0;
  s.screen().options.record_store = [&](EditState&) { ++stores; };
  // Enter on field 3 triggers the first check, which sends the editing back to field 1. There a is
  // typed, and Esc triggers the second check, which lets it finish.
  EXPECT_EQ(s.Edit("<Down><Down>c<Enter>a<Esc>", 1, 3, 1), Key::Char(kEscChar));
  EXPECT_EQ(checks, 2);
  EXPECT_EQ(stores, 0);  // Esc leaves at once after the check
  EXPECT_EQ(s.values()[1], "a");
  EXPECT_EQ(s.values()[3], "c");
}

TEST(FieldEditorOptionsTest, ScriptPageTurnsPagesProtectsFieldOneAndAsksForACommand) {
  Station s = Station::SystemMenu();
  s.Field(1, 2, 2, "7");  // the page number: class 2 here, so only the option protects it
  s.Field(2, 10, 1, "line");
  std::vector<int> steps;
  s.screen().options.script_page = ScriptPageHooks{
      .turn_page =
          [&](EditState& st, int step) {
            steps.push_back(step);
            EXPECT_EQ(st.screen.values[2], "lineX");  // stored before the page turns
            // Changes the page number in the value array; it shows on the screen because the
            // current field is entered again after the turn. The number goes from 7 to 8 and back
            // to 7.
            st.screen.values[1] = std::to_string(std::stoi(st.screen.values[1]) + step);
          },
      .page_commands = [&](EditState&) { return Key::Char('Q'); }};
  int stores = 0;
  s.screen().options.record_store = [&](EditState&) { ++stores; };
  // Both Dels fall on field 1 and do nothing. X makes field 2 lineX, PgUp and PgDn call turn_page
  // with 1 and -1, and Esc finishes on field 1, where page_commands replaces the Esc by Q.
  EXPECT_EQ(s.Edit("<Del><Down><End>X<PgUp><PgDn><Up><Del><Esc>", 1, 2, 1), Key::Char('Q'));
  EXPECT_THAT(steps, ElementsAre(1, -1));
  EXPECT_EQ(s.values()[1], "7");
  // The store runs although Esc was typed, because the last key is Q by then. With Esc left as the
  // last key the editor returns without storing.
  EXPECT_EQ(stores, 1);
}

TEST(FieldEditorOptionsTest, KeyHookAnswers) {
  Station s = Station::SystemMenu();
  s.Field(1, 6, 1, "AB");
  s.Field(2, 6, 1, "");
  std::vector<std::string> seen;
  s.screen().options.key_hook = [&](EditState& st, Key k) {
    seen.push_back(st.value());  // what was typed is stored before the hook runs
    if (k == FKey(1)) {
      // Written to the value and not to the edit text, so it needs kHandled: entering the field
      // again reads the value and cuts it to 6 characters. With kIgnore the editing would go on
      // with the old text.
      st.value() = "HOOKED TOO LONG";
      return KeyHookResult::kHandled;
    }
    if (k == FKey(2)) {
      TypeText(st, "!?");
      return KeyHookResult::kIgnore;
    }
    if (k == FKey(7)) {
      EXPECT_TRUE(MoveToField(st, 2));
      // The range of this edit is 1 to 2. The refused move leaves the editor on field 2, where the
      // x of the script lands.
      EXPECT_FALSE(MoveToField(st, 3));
      return KeyHookResult::kIgnore;
    }
    if (k == FKey(10)) return KeyHookResult::kLeave;
    return KeyHookResult::kDefault;
  };
  // F1 sees ABC and replaces it by HOOKED. F2 types two characters after a full field, and both
  // are refused. F7 moves to field 2. F3 sees x there and, left to the editor, cuts it, so F10
  // sees an empty value and ends the edit.
  EXPECT_EQ(s.Edit("<End>C<F1><End><F2><F7>x<F3><F10>", 1, 2, 1), FKey(10));
  EXPECT_THAT(seen, ElementsAre("ABC", "HOOKED", "HOOKED", "x", ""));
  EXPECT_EQ(s.values()[1], "HOOKED");  // cut to the width when entered again
  EXPECT_EQ(s.values()[2], "");        // F3 fell through to the editor
  EXPECT_EQ(s.editor().clipboards.cut_text, "x");
  // "!?" was typed into the full field after the text: boundary limits.
  EXPECT_THAT(s.messages(), ElementsAre(std::string(kB), std::string(kB)));
}

// The program's global keys run in the fields of a screen that takes them,
// on their way up from the key reader: neither the screen's hook nor the
// field sees them, and typing goes on where it stood. On other screens they
// are keys like any other.
TEST(FieldEditorOptionsTest, GlobalKeysRunOnlyWhereTheScreenTakesThem) {
  for (const bool global : {true, false}) {
    SCOPED_TRACE(global ? "taken" : "not taken");
    Station s = Station::Contact();
    int dumps = 0;
    // The reader knows Ctrl-A in both rounds; the screen's global_keys option decides whether it
    // runs there or reaches the editor as a plain key.
    s.reader().AddGlobalKey({.key = Key::Char(CtrlChar('A')), .run = [&] { ++dumps; }});
    s.Field(1, 6, 3, "");
    std::vector<Key> hooked;
    s.screen().options.global_keys = global;
    s.screen().options.key_hook = [&](EditState&, Key k) {
      hooked.push_back(k);
      return KeyHookResult::kIgnore;
    };
    EXPECT_EQ(s.Edit("AB<C-A>C<Enter>", 1, 1, 1), Key::Char(kEnterChar));
    EXPECT_EQ(s.values()[1], "ABC");
    EXPECT_EQ(dumps, global ? 1 : 0);
    // Letters and Enter are not offered to the hook, so Ctrl-A is the single key it can see.
    EXPECT_EQ(hooked.size(), global ? 0u : 1u);
  }
}

TEST(FieldEditorOptionsTest, ShowPageWritesTheValuesAtTheirCells) {
  Station s = Station::SystemMenu();
  s.Field(1, 5, 1, "ONE");
  s.Field(2, 5, 1, "TWO");
  s.Field(3, 5, 1, "THREE");
  // A count of 2 from field 1 covers fields 1 and 2, so row 4 stays empty. The values are written
  // without marks for free places, unlike a field that is entered.
  ShowPage(s.editor(), s.screen(), 1, 2, kAttrMessage);
  EXPECT_EQ(s.Row(2), "         ONE");
  EXPECT_EQ(s.Row(3), "         TWO");
  EXPECT_EQ(s.Row(4), "");
  EXPECT_EQ(s.video().CellAt(3, 10).attr, kAttrMessage);
}

// --- The contact manager's core variant ----------------------------------------

constexpr std::string_view kCB = kContactBoundaryLimit;
constexpr std::string_view kCI = kContactIllegalCharacter;

struct ContactCase {
  const char* name;
  int cls;
  int width;
  // Letters outside ASCII are written here as UTF-8, while expected holds one code page byte for
  // each: the two bytes C3 BC in the script become the single byte 9A.
  const char* keys;
  const char* expected;
  std::vector<std::string_view> messages;
  // Passed on to ContactManagerClasses. It stands last with a default so that cases without the
  // restriction can leave it out.
  bool restricted = false;
};

void PrintTo(const ContactCase& c, std::ostream* os) { *os << c.name; }

class ContactTypingTest : public ::testing::TestWithParam<ContactCase> {};

TEST_P(ContactTypingTest, OneField) {
  const ContactCase& c = GetParam();
  Station s = Station::Contact(c.restricted);
  // The field starts empty here, so the expected text consists of the typed characters alone.
  s.Field(1, c.width, c.cls, "");
  s.Edit(std::string(c.keys) + "<Enter>", 1, 1, 1);
  EXPECT_EQ(s.values()[1], c.expected);
  std::vector<std::string> expected(c.messages.begin(), c.messages.end());
  EXPECT_EQ(s.messages(), expected);
  EXPECT_EQ(s.discards(), 0);  // the contact manager keeps the type-ahead
}

// Upper-casing comes before the class test: y becomes Y and is then accepted by class 5. In the
// restricted answer class y, n and r are refused one by one, and f is stored as F. The Euro sign
// gives its own message instead of the class message and leaves no gap between a and b. Its
// literal is split in two because a hex escape takes in every hex digit that follows, so the b
// would otherwise become part of the last byte.
INSTANTIATE_TEST_SUITE_P(
    FieldEditor, ContactTypingTest,
    ::testing::Values(
        ContactCase{"UpperCasesOutsideClass3", 1, 10, "smith;j", "SMITH;J", {}},
        ContactCase{"Class3KeepsLowerCase", 3, 10, "Smith~", "Smith~", {}},
        // Accented letters of the code page in text classes, upper-cased
        // where the code page has the capital; none in a class of codes;
        // a character the code page lacks says so.
        ContactCase{
            "AccentedLettersUpperCased", 1, 10, "m\xc3\xbcller \xc3\xa1", "M\x9aLLER \xa0", {}},
        ContactCase{"Class3KeepsAccentedLetters",
                    3,
                    10,
                    "Caf\xc3\xa9 \xc3\xb1\xc3\x9f",
                    "Caf\x82 \xa4\xe1",
                    {}},
        ContactCase{"NoAccentedLettersInACodeClass", 6, 3, "\xc3\xa9", "", {kCI}},
        ContactCase{"EuroSignSaysWhy",
                    3,
                    5,
                    "a\xe2\x82\xac"
                    "b",
                    "ab",
                    {kNotInCodePageMessage}},
        ContactCase{"Class1RefusesAboveGrave", 1, 5, "a{", "A", {kCI}},
        ContactCase{"ClassTestAfterUpperCasing", 5, 1, "y", "Y", {}},
        ContactCase{"Class6Letters", 6, 3, "a1b", "AB", {kCI}},
        ContactCase{"Class0IsProtectedSilently", 0, 5, "abc<Ins><Del><F4>", "", {}},
        ContactCase{"BoundaryLimit", 14, 2, "123", "12", {kCB}},
        ContactCase{"AnswerClassFull", 16, 3, "ynr", "YNR", {}},
        ContactCase{"AnswerClassRestrictedBySwitch26", 16, 3, "ynrf", "F", {kCI, kCI, kCI}, true}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(ContactEditorTest, FillsTheRestOfTheFieldWithLinesInTheFillColour) {
  Station s = Station::Contact();
  s.Field(1, 5, 3, "ab");
  s.screen().options.text_attribute = 0x1F;
  s.screen().options.fill_attribute = 0x03;
  s.keyboard().AddAction([&] {
    EXPECT_EQ(s.video().Text(2, 10, 5), "ab\xC4\xC4\xC4");
    // Column 11 holds the b, the last typed character, and column 12 the first free place, so the
    // two checks stand on either side of the colour change.
    EXPECT_EQ(s.video().CellAt(2, 11).attr, 0x1F);
    EXPECT_EQ(s.video().CellAt(2, 12).attr, 0x03);
  });
  s.keyboard().AddKey(Key::Extended(scan::kDel));
  // Del removed the a under the cursor; b moves to the start, and the fill grows from three places
  // to four.
  s.keyboard().AddAction([&] { EXPECT_EQ(s.video().Text(2, 10, 5), "b\xC4\xC4\xC4\xC4"); });
  s.keyboard().AddKey(Key::Char(kEnterChar));
  EditFields(s.editor(), s.screen(), 1, 1, 1);
}

TEST(ContactEditorTest, F8MovesToTheNumberedFieldOrGivesBoundaryLimit) {
  Station s = Station::Contact();
  for (int n = 3; n <= 12; ++n) s.Field(n, 5, 3);
  s.keyboard().Add("a<F8>");
  s.keyboard().AddAction([&] {
    EXPECT_EQ(s.Row(25).substr(0, kFieldNumberPrompt.size()), kFieldNumberPrompt);
    // The prompt is 13 characters long, so the number is typed from column 14 on.
    EXPECT_EQ(s.video().cursor_col(), 14);
  });
  // 12 moves to field 12, where b is typed. 2 and 13 lie outside the range 3 to 12 and give the
  // two boundary messages, with the editing staying in field 12 for c and d. Esc at the prompt
  // moves nowhere and says nothing, so e follows. 5 is in range and stores bcde on the way out.
  s.keyboard().Add(
      "12<Enter><End>b<F8>2<Enter><End>c<F8>13<Enter><End>d<F8>x<Esc><End>e<F8>5<Enter><Esc>");
  EditFields(s.editor(), s.screen(), 3, 12, 3);
  EXPECT_EQ(s.values()[3], "a");
  EXPECT_EQ(s.values()[12], "bcde");
  EXPECT_EQ(s.messages(), (std::vector<std::string>{std::string(kCB), std::string(kCB)}));
}

TEST(ContactEditorTest, TabKeepsTheTextAndCtrlGCutsTheValue) {
  Station s = Station::Contact();
  s.Field(1, 6, 3, "");
  s.Field(2, 4, 3, "TOO LONG");
  s.keyboard().Add("abc<Tab>");
  s.keyboard().AddAction([&] {
    // The value is already stored although the field has not been left, and column 10 shows that
    // the field was entered again.
    EXPECT_EQ(s.values()[1], "abc");
    EXPECT_EQ(s.video().cursor_col(), 10);
  });
  s.keyboard().Add("<Down><C-G><Esc>");
  EditFields(s.editor(), s.screen(), 1, 2, 1);
  // The cut goes by the number of characters, so the blank in the fourth place stays.
  EXPECT_EQ(s.values()[2], "TOO ");
}

TEST(ContactEditorTest, RecordScreenKeysGoToTheHookAndDoNothingWithout) {
  Station s = Station::Contact();
  s.Field(1, 6, 3, "abc");
  s.Edit("<F1><F2><F7><F10><PgUp><PgDn><S-Tab><C-L><C-P><C-Y><End>d<Enter>", 1, 1, 1);
  EXPECT_EQ(s.values()[1], "abcd");
  // Ctrl keys without a hook are typed, and refused by the class.
  EXPECT_EQ(s.messages().size(), 3u);

  Station t = Station::Contact();
  t.Field(1, 8, 2, "");
  std::vector<Key> offered;
  t.screen().options.key_hook = [&](EditState& st, Key k) {
    offered.push_back(k);
    if (k == Key::Char(CtrlChar('Y'))) {
      // Eight characters for eight places: the text fits exactly, and class 2 has to accept the
      // slashes too, since TypeText applies the same rules as typing.
      TypeText(st, "12/31/88");
      return KeyHookResult::kIgnore;
    }
    if (k == Key::Char(kEscChar)) return KeyHookResult::kLeave;
    return KeyHookResult::kIgnore;
  };
  // F3 and Tab are answered with kIgnore, so the editor's own actions for them do not run. Esc is
  // answered with kLeave, which returns at once; the date is in the value because the text is
  // stored before the hook is asked.
  EXPECT_EQ(t.Edit("<F3><C-Y><Tab><Esc>", 1, 1, 1), Key::Char(kEscChar));
  EXPECT_EQ(t.values()[1], "12/31/88");
  EXPECT_THAT(offered, ElementsAre(FKey(3), Key::Char(CtrlChar('Y')), Key::Char(kTabChar),
                                   Key::Char(kEscChar)));
  EXPECT_THAT(t.editor().clipboards.cut_text, IsEmpty());  // F3 was refused by the hook
}

TEST(ContactEditorTest, F9RestoresFromTheRecordAndF3ToF6Work) {
  Station s = Station::Contact();
  s.Field(1, 10, 3, "CHANGED");
  s.Field(2, 10, 3, "");
  FieldValues record;
  record[1] = "ORIGINAL  ";
  s.screen().record_fields = record;
  // F5 takes CHANGED before F9 puts ORIGINAL in its place, without the record's trailing blanks.
  // The paste in field 2 shows that F9 leaves the copy text alone.
  s.Edit("<F5><F9><Down><F6><Esc>", 1, 2, 1);
  EXPECT_EQ(s.values()[1], "ORIGINAL");
  EXPECT_EQ(s.values()[2], "CHANGED");
}

TEST(ContactEditorTest, LineInputIsQuietAndGivesEscForEsc) {
  Station s = Station::Contact();
  s.video().SetCursor(25, 30);
  // 3 fills the single place, x is refused by the class and 8 is past the width; Esc then saves
  // the 3 as the previous answer.
  s.keyboard().Add("3x8<Esc>");
  EXPECT_EQ(LineInput(s.editor(), 1, 14), kEscAnswer);
  s.video().SetCursor(25, 30);
  s.keyboard().Add("<Tab><Enter>");
  // Tab recalls the saved 3 here, although on the contact manager's screens it stores what was
  // typed.
  EXPECT_EQ(LineInput(s.editor(), 1, 14), "3");
  EXPECT_THAT(s.messages(), IsEmpty());
}

// --- Tables ---------------------------------------------------------------------

TEST(FieldTableTest, ClientFieldsComeFromTheRecordLayout) {
  const FieldTable table = ClientFieldTable();
  EXPECT_EQ(table[1], FieldAt(10, 15, 30, 3));
  // Row 13, column 15 is cell 12 x 80 + 14 = 974.
  EXPECT_EQ(table[12], (FieldSpec{20, CellNumber(13, 15), 1}));
  // Compares the table with the record layout it is read from, so this loop follows a change of
  // the layout; the two entries written out above do not.
  for (int n = 1; n <= kFieldCount; ++n) {
    EXPECT_EQ(table[n].width, Field(n).width) << n;
    EXPECT_EQ(table[n].cls, Field(n).cls) << n;
    EXPECT_EQ(table[n].cell, Field(n).Cell()) << n;
  }
  EXPECT_EQ(table[95].cell, -1);  // the account key is never shown
}

TEST(FieldTableTest, LoadPutsTheTriplesInFieldOrderAndStaysInTheTable) {
  FieldTable table{};
  const FieldSpec page[] = {FieldAt(3, 21, 2, 0), FieldAt(4, 21, 2, 2), FieldAt(5, 21, 2, 2)};
  // Entries 98 and 99 take the first two triples. The third would be entry 100 of a table that
  // ends at 99, and it is dropped instead of written past the end.
  LoadFieldTable(table, 98, page);
  EXPECT_EQ(table[98], page[0]);
  EXPECT_EQ(table[99], page[1]);
  LoadFieldTable(table, 1, page);
  // Loaded from entry 1, the third triple is field 3: row 5, column 21, cell 4 x 80 + 20 = 340.
  EXPECT_EQ(table[3].cell, CellNumber(5, 21));
}

TEST(FieldTableTest, SystemMenuClass11IsTheCapitalsOfClass1) {
  const CharacterClasses c = SystemMenuClasses();
  EXPECT_EQ(c[11], "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  EXPECT_EQ(c[12], "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-:/\\@.");
  EXPECT_EQ(ClassText(c, 13), "");
  // Class 13 is an empty entry inside the table, and 40 lies beyond its 18 entries. Both give an
  // empty text, so a field with such a class is read-only and no entry past the end is read.
  EXPECT_EQ(ClassText(c, 40), "");
  const CharacterClasses k = ContactManagerClasses(false);
  EXPECT_EQ(k[1].size(), 0x41u);
  EXPECT_EQ(k[3].size(), 0x5Fu);
  EXPECT_EQ(k[0], "");
}

}  // namespace
}  // namespace orv
