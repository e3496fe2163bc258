#pragma once
// Keystroke macros: the keys a user types, with the pause before each, are
// recorded into a named macro file and played back later at the recorded
// pace, at a fixed pace, at half the recorded pace, or one key at a time.
// The macro machine sits inside the key reader, so every key any screen
// waits for can be recorded and replayed without the screen knowing.
//
// The macro file is a file of 6-byte records, record n the n-th key: two
// key bytes (a character and a blank, or NUL and the scan code of an
// extended key) and the seconds waited before the key as decimal text of
// at most four characters ("2.53", ".5", "12.3"). A macro's name is a
// plain file name in the macro folder (the current directory, the data
// folder, unless set_folder says otherwise): a name that would lead out of
// it ("../x", "/x", "a/b") is refused, and so is the name of one of the
// system's own files (the client file, a log, ORVAFILE.DAT, the control
// file: IsSystemFileName), which a recording would destroy for every
// station.
//
// While the macro menu or one of the machine's own questions is up, keys
// come straight from the keyboard: they are neither recorded nor played.
// Mouse clicks are never recorded (a record has no room for the cell): a
// macro is made with keys.

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "ui/keyboard.h"

namespace orv {

enum class MacroMode {
  kRecord = 1,
  kPlay = 2,
  kNormal = 3,
  kStep = 4,    // play one key for each key the user presses
  kQueued = 5,  // feeding a queued text
};

struct MacroState {
  MacroMode mode = MacroMode::kNormal;
  MacroMode saved_mode = MacroMode::kNormal;  // back to it when the queued text is used up
  std::string queued_text;
  std::string macro_name;  // the file's name in the macro folder
  long long position = 0;  // last record read or written; 0 before the first
  long long record_count = 0;
  char speed_key = 0;  // last key at the speed prompt; 0 for none
  double pause = 0;    // tenths of a second before each played key
  bool menu_requested = false;
};

// One record of a macro file.
inline constexpr size_t kMacroRecordLength = 6;
// The two key bytes and the time text of `key` waited for `seconds`.
std::string MacroRecord(Key key, double seconds);
// The seconds as the record keeps them: decimal text without a leading
// blank and without a "0" before the point, at most four characters
// (longer pauses are kept as 9999).
std::string MacroSecondsText(double seconds);
// The seconds of a record's time text ("2.53", ".5", "12  "); 0 for a
// text that holds no number. Text and value are the same under every
// locale: a point, never a decimal comma, is written.
double MacroSecondsValue(std::string_view text);

// What the machine shows and asks on the message line; the program's
// macro screen fills these in. Keys for the questions are read by the
// machine itself, straight from the keyboard.
struct MacroScreen {
  // Clears the message line and shows `text`.
  std::function<void(std::string_view text)> say;
  // Clears the message line.
  std::function<void()> clear;
  // Runs before each played key: a played key stands for a wait for a key
  // (the program lets go of what it holds while the user thinks).
  std::function<void()> before_played_key;
  // The macro menu (it chooses the mode, the macro and the position and
  // calls Macros::OpenFile). Keys it reads come straight from the keyboard.
  std::function<void()> menu;
};

class Macros {
 public:
  Macros(Keyboard& keyboard, Clock& clock) : keyboard_(keyboard), clock_(clock) {}

  void set_screen(MacroScreen screen) { screen_ = std::move(screen); }
  MacroState& state() { return state_; }
  const MacroState& state() const { return state_; }

  // The next key for a screen, by the mode; the macro key opens the macro
  // menu and reading goes on after it.
  Key ReadKey();
  // Looks at the keyboard without waiting (a key typed while a macro
  // played comes first).
  std::optional<Key> PollKey();

  // The keys of `text` are delivered next, one per read, before anything
  // else (the field editor types today's date with it). They are not
  // recorded.
  void QueueKeys(std::string_view text);

  // The folder of the macro files; "" (the default) for the current
  // directory.
  void set_folder(std::string folder) { folder_ = std::move(folder); }

  // Why `name` cannot name a macro, as the message line says it; empty
  // when it can.
  static std::string NameRefusal(std::string_view name);

  // Opens the macro file `name` for the mode chosen in the menu and makes
  // it the macro: when the file has fewer records than `position`, playing
  // or recording starts at the first. A name that is refused
  // (NameRefusal) or a file that cannot be opened shows why and switches
  // macros off, the macro's name staying as it was; false then.
  bool OpenFile(const std::string& name);
  // Switches macros off (the menu's Q, Esc and other keys).
  void SwitchOff() { state_.mode = MacroMode::kNormal; }

  // Keys read while this lives come straight from the keyboard: the macro
  // menu's and the machine's own questions.
  class Direct {
   public:
    explicit Direct(Macros& m) : m_(m) { ++m_.direct_; }
    ~Direct() { --m_.direct_; }
    Direct(const Direct&) = delete;
    Direct& operator=(const Direct&) = delete;

   private:
    Macros& m_;
  };

 private:
  // One key by the mode; nullopt when the macro menu was asked for.
  std::optional<Key> ReadByMode();
  std::optional<Key> Record();
  std::optional<Key> Play();
  // Record `position` of the file, or nullopt when it cannot be read.
  std::optional<std::string> ReadRecord();
  // In play: the macro key typed opens the speed prompt, other keys typed
  // are kept. False when the user halted the macro.
  bool LookForSpeedKey();
  // The pause before a played key read at `read_at`; false when halted.
  bool PauseBeforeKey(int64_t read_at);
  // "End of Macro. Press a Key", a key, macros off.
  void EndOfMacro();
  // Opens the file again after a failure, without a message; false when
  // it cannot be opened.
  bool Reopen();
  // Stops after a file failure that persisted: the message, a key, off.
  void FileFailure(const std::string& what);
  // The macro file's path.
  std::string Path() const;
  void Say(std::string_view text);
  void Clear();
  Key WaitForKey();

  Keyboard& keyboard_;
  Clock& clock_;
  MacroScreen screen_;
  MacroState state_;
  std::string folder_;
  int direct_ = 0;
  std::deque<Key> typed_ahead_;  // keys typed while a macro played
};

}  // namespace orv
