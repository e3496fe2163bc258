/*
 * Shows the program's screen image on the terminal and filters the keys that come back. Both read
 * methods present the image, then pass the key through Deliver; a lock key yields nothing there,
 * so they go round again with the image redrawn. While a message is held, a saved copy of row 25
 * stands in for a blanked one.
 */
#include "ui/console.h"

#include <algorithm>

namespace orv {

Console::Console(const ScreenImage& image, Terminal& terminal)
    : image_(image), terminal_(terminal) {}

void Console::Flush() {
  if (hold_) {
    const size_t start = static_cast<size_t>(kScreenCells - kScreenCols);
    bool blank = true;
    bool same = true;
    for (int c = 0; c < kScreenCols; ++c) {
      const Cell& cell = image_.cells[start + static_cast<size_t>(c)];
      // Only characters count here, so a row cleared in any attribute is still blank.
      blank = blank && cell.ch == ' ';
      same = same && cell.ch == held_row_[static_cast<size_t>(c)].ch &&
             cell.attr == held_row_[static_cast<size_t>(c)].attr;
    }
    if (same) {
      terminal_.Present(image_);
      return;
    }
    if (blank) {
      // The held row goes into a copy; the program's own image stays blank.
      ScreenImage shown = image_;
      std::copy(held_row_.begin(), held_row_.end(), shown.cells.begin() + start);
      terminal_.Present(shown);
      return;
    }
    // Other text ends the hold for good: blanking the row later does not bring the message back.
    hold_ = false;
  }
  terminal_.Present(image_);
}

void Console::HoldMessageRow() {
  const size_t start = static_cast<size_t>(kScreenCells - kScreenCols);
  std::copy(image_.cells.begin() + start, image_.cells.end(), held_row_.begin());
  hold_ = true;
}

void Console::RunPreWaitHooks() {
  const auto hooks = pre_wait_hooks_;  // a hook may remove itself
  for (const auto& [id, hook] : hooks) hook();
}

Key Console::ReadKey() {
  for (;;) {
    RunPreWaitHooks();
    Flush();
    const Key read = terminal_.ReadKey();
    // Even a lock key ends the hold, as this runs before Deliver sorts the keys.
    hold_ = false;
    if (auto key = Deliver(read)) return *key;
  }
}

std::optional<Key> Console::PollKey() {
  for (;;) {
    Flush();
    auto key = terminal_.PollKey();
    if (!key) return std::nullopt;
    if (auto delivered = Deliver(*key)) return delivered;
  }
}

std::optional<Key> Console::Deliver(Key key) {
  if (key.IsExtended() && (key.scan == scan::kCapsLock || key.scan == scan::kNumLock)) {
    KeyboardFlags f = flags();
    if (key.scan == scan::kCapsLock) {
      f.caps_lock = !f.caps_lock;
    } else {
      f.num_lock = !f.num_lock;
    }
    SetFlags(f);
    return std::nullopt;
  }
  if (flags().caps_lock && key.ch >= 'a' && key.ch <= 'z') {
    key.ch = static_cast<uint8_t>(key.ch - 'a' + 'A');
  }
  return key;
}

void Console::SetFlags(const KeyboardFlags& flags) {
  if (flags == terminal_.keyboard_flags()) return;
  // Set before the hooks run, so a hook that asks flags() gets the new state.
  terminal_.set_keyboard_flags(flags);
  const auto hooks = flags_hooks_;
  for (const auto& [id, hook] : hooks) hook(flags);
}

int Console::AddPreWaitHook(std::function<void()> hook) {
  pre_wait_hooks_.emplace_back(next_id_, std::move(hook));
  return next_id_++;
}

int Console::AddFlagsHook(std::function<void(const KeyboardFlags&)> hook) {
  flags_hooks_.emplace_back(next_id_, std::move(hook));
  return next_id_++;
}

void Console::RemoveHook(int id) {
  // Both lists draw ids from next_id_, so an id matches at most one hook; an unknown id removes
  // nothing.
  std::erase_if(pre_wait_hooks_, [id](const auto& h) { return h.first == id; });
  std::erase_if(flags_hooks_, [id](const auto& h) { return h.first == id; });
}

}  // namespace orv
