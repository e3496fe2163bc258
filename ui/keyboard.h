#pragma once
// The one way the screens wait for a key. A program supplies one Keyboard;
// before it waits it shows the screen and lets go of the record manager's
// read snapshot, so that no user ever looks at a stale record while
// thinking. Keystroke macros hook in here, not in the screens.

#include <optional>

#include "platform/key.h"

namespace orv {

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  virtual Key ReadKey() = 0;
  virtual std::optional<Key> PollKey() = 0;
};

}  // namespace orv
