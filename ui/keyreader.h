#pragma once
// The one keyboard routine of a program. Every screen reads its keys here,
// so that keystroke macros can record and replay them without any screen
// knowing. A key looked at ahead of time can be put back.
//
// The reader also keeps the table of global keys: keys that work in every
// menu and field of a program whatever screen is up (the ASCII dumps, the
// help-line authoring key). The program fills the table with what its keys
// do; a widget that accepts global keys reads with ReadKeyAt, which runs
// them on the way up, so no widget or screen ever sees one.
//
// A program with keystroke macros gives the reader its macro machine
// (ui/macros.h): keys are then read through it.

#include <deque>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "ui/keyboard.h"
#include "ui/macros.h"

namespace orv {

// Where a key is read: on a menu's bar or in a field being edited.
enum class KeyPlace { kMenu, kField };

// One global key and what it does.
struct GlobalKey {
  Key key;
  std::function<void()> run;
  // The key writes on the message line: the widget shows its own message
  // line again afterwards.
  bool uses_message_line = false;
  // The key means something on a menu's bar only (it names the item under
  // the bar), not in a field.
  bool menus_only = false;
};

enum class GlobalKeyResult { kNotGlobal, kDone, kMessageLineUsed };

class KeyReader : public Keyboard {
 public:
  explicit KeyReader(Keyboard& source) : source_(source) {}
  Key ReadKey() override;
  std::optional<Key> PollKey() override;
  // The next read returns `key` first.
  void Unget(Key key) { pending_.push_front(key); }
  // A screen acted on the single click `click` (a pull-down item chosen by
  // a click on its highlight): when the next key is the second press of a
  // double click on the same cell, it is dropped, so that it never answers
  // whatever the choice asks next.
  void DropSecondPressOf(Key click) { drop_double_ = Key::Click(click.row, click.col, true); }
  // The characters of `text` are read next, as if typed (through the macro
  // machine when there is one, so that a recording keeps the key that
  // queued them, not the text).
  void QueueKeys(std::string_view text);
  // Keys are read through `macros` from now on; null: straight from the
  // source.
  void UseMacros(Macros* macros) { macros_ = macros; }

  // Adds `key` to the global keys; a key added again replaces the first.
  void AddGlobalKey(GlobalKey key);
  // The next key that is not a global key at `place`: the global keys read
  // before it run here. After one that wrote on the message line,
  // `message_line_used` (when set) runs, so the widget can show its own
  // message line again.
  Key ReadKeyAt(KeyPlace place, const std::function<void()>& message_line_used = {});

 private:
  // Runs the global key `key` is at `place`, or says that it is none.
  GlobalKeyResult RunGlobalKey(Key key, KeyPlace place);

  Keyboard& source_;
  Macros* macros_ = nullptr;
  std::deque<Key> pending_;
  std::optional<Key> drop_double_;
  std::vector<GlobalKey> global_keys_;
};

}  // namespace orv
