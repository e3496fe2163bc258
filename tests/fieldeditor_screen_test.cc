// The field editor on the headless front end: a small set-up page of the
// system menu and a client page of the contact manager, driven by key
// scripts and checked on the screen text the station shows.

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "client/clientrecord.h"
#include "platform/clock.h"
#include "platform/keyscript.h"
#include "platform/terminal_headless.h"
#include "tests/snapshots.h"
#include "ui/console.h"
#include "ui/fieldeditor.h"
#include "ui/screen.h"

namespace orv {
namespace {

uint8_t FlagByte(const KeyboardFlags& f) {
  return static_cast<uint8_t>((f.caps_lock ? kCapsLockFlag : 0) | (f.num_lock ? kNumLockFlag : 0));
}

// The 25 screen lines of a snapshot, trailing blanks removed.
std::vector<std::string> Lines(const std::string& snapshot) {
  std::vector<std::string> lines;
  std::istringstream in(snapshot);
  for (std::string line; lines.size() < kScreenRows && std::getline(in, line);) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// A screen of blank rows except the ones given (row number, text).
std::vector<std::string> Screen(std::initializer_list<std::pair<int, std::string>> rows) {
  std::vector<std::string> lines(kScreenRows);
  for (const auto& [row, text] : rows) lines[static_cast<size_t>(row - 1)] = text;
  return lines;
}

// One station: screen, headless terminal fed from a key script, console,
// screen kit and field editor, wired as a program wires them.
class Station {
 public:
  Station(ProgramKind kind, std::string_view keys)
      : clock_(MakeFixedClock(DateTime{1990, 3, 14, 9, 30, 0})),
        terminal_(ParseKeyScript(keys, "demo"), *clock_),
        console_(video_.image(), terminal_),
        kit_(video_, kind == ProgramKind::kSystemMenu ? kSystemMenuScreen : kContactManagerScreen,
             Hooks()),
        editor_(
            kit_, reader_,
            kind == ProgramKind::kSystemMenu ? SystemMenuClasses() : ContactManagerClasses(false),
            kind == ProgramKind::kSystemMenu ? kSystemMenuEditor : kContactManagerEditor) {
    // The status indicator follows the lock keys at once, also while the
    // editor waits for a key.
    console_.AddFlagsHook([this](const KeyboardFlags&) {
      if (kit_.variant().status_indicator) kit_.UpdateStatusIndicator();
    });
  }

  VideoBuffer& video() { return video_; }
  Console& console() { return console_; }
  ScreenKit& kit() { return kit_; }
  FieldEditor& editor() { return editor_; }
  HeadlessTerminal& terminal() { return terminal_; }
  // The screen `<snap NAME>` took.
  std::string snap(std::string_view name) const {
    return testing::Snapshots::Of(terminal_).Named(name);
  }

 private:
  ScreenHooks Hooks() {
    ScreenHooks h;
    h.beep = [this] { console_.Beep(); };
    h.tone = [this](int, int) { console_.Beep(); };
    h.keyboard_flags = [this] { return FlagByte(console_.flags()); };
    return h;
  }

  std::unique_ptr<Clock> clock_;
  VideoBuffer video_;
  HeadlessTerminal terminal_;
  Console console_;
  KeyReader reader_{console_};
  ScreenKit kit_;
  FieldEditor editor_;
};

// --- The system menu: a set-up page and a save question --------------------

constexpr FieldSpec kSetupPage[] = {
    FieldAt(4, 24, 20, 1),   // 1 user name
    FieldAt(5, 24, 3, 11),   // 2 initials
    FieldAt(6, 24, 12, 12),  // 3 data directory
    FieldAt(7, 24, 1, 3),    // 4 print the log (Y/N)
};

// The demo: the page drawn with its loaded values, edited, then the save
// question. Returns the answer.
std::string RunSetupDemo(Station& s, FieldValues& values, const FieldValues& loaded) {
  ScreenKit& kit = s.kit();
  s.video().Clear(kAttrNormal);
  s.console().SetFlags(KeyboardFlags{.caps_lock = true});  // letters arrive in capitals
  kit.ClearMessageLine();
  kit.WriteAt("Sample Set-up", 2, 34, kAttrMessage);
  kit.WriteAt("User name", 4, 3, kAttrNormal);
  kit.WriteAt("Initials", 5, 3, kAttrNormal);
  kit.WriteAt("Data directory", 6, 3, kAttrNormal);
  kit.WriteAt("Print the log (Y/N)", 7, 3, kAttrNormal);
  kit.UpdateStatusIndicator();

  EditScreen screen;
  LoadFieldTable(screen.table, 1, kSetupPage);
  values = loaded;
  screen.values = values;
  screen.record_fields = loaded;
  ShowPage(s.editor(), screen, 1, 4, kAttrFieldPage);
  EditFields(s.editor(), screen, 1, 4, 1);

  const std::string_view question = "Save the changes (Y/N)? ";
  kit.ClearMessageLine();
  kit.WriteAt(question, kMessageRow, 1, kit.message_attribute());
  s.video().SetCursor(kMessageRow, static_cast<int>(question.size()) + 1);
  std::string answer = LineInput(s.editor(), 1, 3);
  s.console().Flush();
  return answer;
}

// The set-up page's values as read from the file.
FieldValues SampleLoaded() {
  FieldValues loaded;
  loaded[1] = "MARY JONES";
  loaded[2] = "MJ";
  loaded[3] = "C:";
  loaded[4] = "Y";
  return loaded;
}

TEST(FieldEditorScreenTest, SystemMenuSetupPage) {
  Station s(ProgramKind::kSystemMenu,
            "<Tab>john q. public<Enter>"                // Tab empties the name; Caps Lock is on
            "<End>1<snap illegal digit>"                // a digit is illegal in the initials
            "<CapsLock><snap caps lock off>"            // the indicator follows at once
            "q<Enter>"                                  // lower case is illegal too
            "<End>\\DATA<snap directory>"               // a directory
            "<F9><Down><Down>n<Enter>"                  // F9 brings back the loaded value
            "<CapsLock>y<snap save question><Enter>");  // the save question
  FieldValues values;
  EXPECT_EQ(RunSetupDemo(s, values, SampleLoaded()), "Y");
  EXPECT_EQ(values[1], "JOHN Q. PUBLIC");
  EXPECT_EQ(values[2], "MJ");
  EXPECT_EQ(values[3], "C:");          // F9 undid the typed directory
  EXPECT_EQ(values[4], "Y");           // "n" was refused: Caps Lock was off
  EXPECT_EQ(s.terminal().beeps(), 4);  // digit, lower-case q, Down on the last field, n

  const std::string title = "                                 Sample Set-up";
  const std::string name = "  User name            JOHN Q. PUBLIC______";
  const std::string initials = "  Initials             MJ_";
  const std::string print = "  Print the log (Y/N)  Y";
  const std::string before_indicator(69, ' ');
  // The illegal digit was flashed and the message line cleared again.
  EXPECT_EQ(Lines(s.snap("illegal digit")), Screen({{2, title},
                                                    {4, name},
                                                    {5, initials},
                                                    {6, "  Data directory       C:"},
                                                    {7, print},
                                                    {25, before_indicator + "CAPS EDIT"}}));
  // Caps Lock off while the editor waits: the indicator at once.
  EXPECT_EQ(Lines(s.snap("caps lock off"))[24], before_indicator + "caps EDIT");
  EXPECT_EQ(Lines(s.snap("directory"))[5], "  Data directory       C:\\DATA_____");
  // The save question; the page keeps the free places of the fields edited.
  EXPECT_EQ(Lines(s.snap("save question")), Screen({{2, title},
                                                    {4, name},
                                                    {5, initials},
                                                    {6, "  Data directory       C:__________"},
                                                    {7, print},
                                                    {25, "Save the changes (Y/N)? Y"}}));
  // The message line is cleared after the answer.
  EXPECT_EQ(Lines(SnapshotText(s.terminal().screen()))[24], "");
  EXPECT_EQ(s.video().cursor_row(), 25);
  EXPECT_EQ(s.video().cursor_col(), 1);
}

TEST(FieldEditorScreenTest, AClickMovesTheCursorIntoTheClickedField) {
  Station s(ProgramKind::kSystemMenu,
            "<click 6 30>x<snap data directory>"  // past the text of C:: at its end
            "<click 4 26>z"                       // between the A and the R of MARY
            "<click 12 40><click 5 30>w"          // beside every field: nothing moves
            "<click 7 24><dclick 7 24>n"          // a double click moves as well
            "<snap clicked><Enter>y<Enter>");
  FieldValues values;
  EXPECT_EQ(RunSetupDemo(s, values, SampleLoaded()), "Y");
  EXPECT_EQ(values[1], "MAZW JONES");  // typing writes over
  EXPECT_EQ(values[2], "MJ");
  EXPECT_EQ(values[3], "C:X");
  EXPECT_EQ(values[4], "N");
  EXPECT_EQ(Lines(s.snap("data directory"))[5], "  Data directory       C:X_________");
  EXPECT_EQ(Lines(s.snap("clicked"))[3], "  User name            MAZW JONES__________");
}

// --- The contact manager: the top of a client page -------------------------

TEST(FieldEditorScreenTest, ContactManagerClientFields) {
  Station s(ProgramKind::kContactManager,
            "Smith;John<Enter>"            // class 3 keeps lower case
            "555-1234x<Enter>"             // a letter is illegal in a phone number
            "<F8>12<Enter>"                // straight to the account number
            "ab-100<snap account number>"  // upper-cased outside class 3
            "<F8>40<Enter>"                // no such field here
            "<F10>");                      // the record screen's key: leave the editor
  ScreenKit& kit = s.kit();
  s.video().Clear(kAttrNormal);
  kit.set_message_attribute(0x1E);
  kit.WriteAt("Name", 10, 5, kAttrNormal);
  kit.WriteAt("Phone", 10, 52, kAttrNormal);
  kit.WriteAt("Account #", 13, 5, kAttrNormal);

  FieldValues values;
  EditScreen screen;
  screen.table = ClientFieldTable();
  screen.values = values;
  screen.options.text_attribute = 0x0F;
  screen.options.fill_attribute = 0x08;
  screen.options.key_hook = [](EditState&, Key k) {
    return k == Key::Extended(scan::kF10) ? KeyHookResult::kLeave : KeyHookResult::kDefault;
  };
  EXPECT_EQ(EditFields(s.editor(), screen, 1, 12, 1), Key::Extended(scan::kF10));
  s.console().Flush();
  EXPECT_EQ(values[1], "Smith;John");
  EXPECT_EQ(values[2], "555-1234");
  EXPECT_EQ(values[12], "AB-100");
  EXPECT_EQ(s.terminal().beeps(), 2);  // the letter x, field 40

  // The rest of each field entered is shown as a line in the fill colour.
  const std::vector<std::string> expected =
      Screen({{10, "    Name      Smith;John────────────────────       Phone  555-1234────   ────"},
              {13, "    Account # AB-100──────────────"}});
  EXPECT_EQ(Lines(s.snap("account number")), expected);
  EXPECT_EQ(Lines(SnapshotText(s.terminal().screen())), expected);  // row 25 cleared after F8
  EXPECT_EQ(s.video().CellAt(10, 25).attr, 0x08);
  EXPECT_EQ(s.video().CellAt(10, 24).attr, 0x0F);
}

}  // namespace
}  // namespace orv
