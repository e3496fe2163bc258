#pragma once
// Key scripts: the keys of a headless run, written as text.
//
// Plain characters are typed as they stand (UTF-8 is turned into code page
// 437; a byte that is not UTF-8 is taken as the code page 437 byte itself);
// line ends (CR, LF) are ignored. Named keys are written in angle brackets,
// names compare without regard to case:
//   <Enter> <Esc> <Tab> <S-Tab> <BS> <Up> <Down> <Left> <Right> <Home>
//   <End> <PgUp> <PgDn> <Ins> <Del> <F1> ... <F10> <C-A> ... <C-Z>
//   <Alt205> (the character 205) <lt> (a "<")
//   <CapsLock> <NumLock> (the lock keys)
// and the actions
//   <snap>      append the screen to the screen file; <snap NAME> the same,
//               the snapshot named NAME (any text without "<" or ">":
//               tests find a screen by its name)
//   <wait N>    let N seconds of program time pass (N a whole number)
//   <sleep N>   pause N real seconds (N may have a fraction: 0.5)
//   <ahead>     the next key is typed ahead: it is already waiting when the
//               program next looks at the keyboard without waiting (a halt
//               check during a print run, macro playback). Other keys are
//               only ever given to a program that waits for a key.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/key.h"

namespace orv {

struct ScriptItem {
  enum class Kind { kKey, kSnap, kWait, kSleep, kAhead };
  Kind kind = Kind::kKey;
  Key key;                  // kKey
  int64_t seconds = 0;      // kWait
  double real_seconds = 0;  // kSleep
  std::string name;         // kSnap: the snapshot's name, empty for none

  bool operator==(const ScriptItem&) const = default;
};

// A script that cannot be read: the message names the file, line and column
// and what is wrong there.
struct KeyScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Parses script text. `source` names it in error messages (the file name).
// Throws KeyScriptError on an unknown name, a bad number or a "<" without
// its ">".
std::vector<ScriptItem> ParseKeyScript(std::string_view text, std::string_view source);

// Reads and parses a script file; KeyScriptError also when the file cannot
// be read.
std::vector<ScriptItem> LoadKeyScript(const std::string& path);

// The script text of `items`; ParseKeyScript of it gives the same items.
std::string FormatKeyScript(const std::vector<ScriptItem>& items);

// Writes `items` as a fresh key file in the temporary folder ($TMPDIR, else
// /tmp) and returns its path; empty when it cannot be written.
std::string WriteTemporaryKeyScript(const std::vector<ScriptItem>& items);

}  // namespace orv
