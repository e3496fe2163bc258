#pragma once
// The station: what a screen of either program is drawn on and reads its
// keys from. It holds the video buffer, the screen kit, the console, the
// one key reader with its global keys, the message line, the help lines
// and the field editor. A program builds one station and passes its
// variants in (its screen kit's and field editor's, the editor's character
// classes); nothing here knows which program runs it.

#include <memory>
#include <string_view>

#include "client/datesub.h"
#include "formats/helplines.h"
#include "platform/terminal.h"
#include "ui/console.h"
#include "ui/fieldeditor.h"
#include "ui/keyreader.h"
#include "ui/messageline.h"
#include "ui/screen.h"

namespace orv {

// Where the help lines stand: the menu that is up and its item.
struct HelpPlace {
  int menu = 0;  // the menu whose help lines are in use
  int item = 1;  // the item the bar stands on
};

// How the program checks a typed date and says that it refused one.
struct DateEntryRules {
  // The check of `typed` against today (MM/DD/YY); null: the free-form
  // check with today as the old value.
  DateCheck (*check)(std::string_view typed, DateForm form, std::string_view today) = nullptr;
  std::string_view refusal;  // shown on the message line
  int tones = 0;             // error tones after it
};

class Station {
 public:
  // `variant` is the program's screen variant (window layout, message
  // colour, status indicator). The terminal must outlive the station.
  Station(Terminal& terminal, const ScreenVariant& variant);
  Station(const Station&) = delete;
  Station& operator=(const Station&) = delete;

  // Makes the field editor with the program's character classes and
  // editor variant; screens that edit fields need it, so a program makes it
  // during its start-up.
  void MakeEditor(CharacterClasses classes, const EditorVariant& variant);

  // Help lines in the highlight menus: on when the program's settings say
  // so and no screen has turned them off for the time being.
  bool HelpInMenus() const { return help_in_menus && !suppress_menu_help; }

  Terminal& terminal;
  VideoBuffer video;
  Console console;
  KeyReader reader;
  Keyboard& keys;  // the key reader, as every screen reads it
  ScreenKit kit;
  MessageLine line;
  HelpImage help;
  std::unique_ptr<FieldEditor> editor;

  // The attribute of the empty places of a field being edited.
  uint8_t fill_colour = 8;
  // Help lines in menus (a setting of the program) and the screens' switch
  // that turns them off while a pick list is up.
  bool help_in_menus = false;
  bool suppress_menu_help = false;
  // The menu whose help lines are in use and its item, for the help-line
  // authoring key and the program's error report.
  HelpPlace help_place;
  // The program's date entry (ui/lineinput.h).
  DateEntryRules date_entry;
  // The character class of paths, whose answers on the message line are
  // typed with Caps Lock off (CaseAsTyped): a path on this platform keeps
  // the case of its letters. 0: none.
  int case_as_typed_class = 0;
};

// Caps Lock off while it lives, so that the letters typed keep their case;
// the lock state is given back after.
class CaseAsTyped {
 public:
  explicit CaseAsTyped(Console& console) : console_(console), was_(console.flags()) {
    KeyboardFlags off = was_;
    off.caps_lock = false;
    console_.SetFlags(off);
  }
  ~CaseAsTyped() { console_.SetFlags(was_); }
  CaseAsTyped(const CaseAsTyped&) = delete;
  CaseAsTyped& operator=(const CaseAsTyped&) = delete;

 private:
  Console& console_;
  KeyboardFlags was_;
};

// Turns off the help lines of the highlight menus while it lives (a pick
// list whose items have no help of their own).
class QuietMenus {
 public:
  explicit QuietMenus(Station& station) : station_(station), was_(station.suppress_menu_help) {
    station_.suppress_menu_help = true;
  }
  ~QuietMenus() { station_.suppress_menu_help = was_; }
  QuietMenus(const QuietMenus&) = delete;
  QuietMenus& operator=(const QuietMenus&) = delete;

 private:
  Station& station_;
  bool was_;
};

}  // namespace orv
