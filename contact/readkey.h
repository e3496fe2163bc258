#pragma once
// readKey: the one keyboard routine of the contact manager. Every screen
// reads its keys here, so that keystroke macros can record and replay them
// without any screen knowing. A key looked at ahead of time can be put
// back.

#include <deque>
#include <optional>

#include "common/keyboard.h"

namespace orv {

class KeyReader : public Keyboard {
 public:
  explicit KeyReader(Keyboard& source) : source_(source) {}
  Key ReadKey() override;
  std::optional<Key> PollKey() override;
  // The next read returns `key` first.
  void Unget(Key key) { pending_.push_front(key); }

 private:
  Keyboard& source_;
  std::deque<Key> pending_;
};

}  // namespace orv
