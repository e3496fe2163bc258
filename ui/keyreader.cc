/*
 * Hands out keys from the queue pending_ before asking the macro machine or, without one, the
 * source. Polled and put-back keys wait in that queue. ReadKeyAt loops over ReadKey, running
 * global keys until one comes that is not global at its place.
 */
#include "ui/keyreader.h"

#include <algorithm>

namespace orv {

Key KeyReader::ReadKey() {
  for (;;) {
    Key k;
    if (!pending_.empty()) {
      k = pending_.front();
      pending_.pop_front();
    } else {
      k = macros_ ? macros_->ReadKey() : source_.ReadKey();
    }
    // The reset comes whether or not the key matched, so only the very next key can be dropped.
    const bool dropped = drop_double_ && k == *drop_double_;
    drop_double_.reset();
    if (!dropped) return k;
  }
}

std::optional<Key> KeyReader::PollKey() {
  if (!pending_.empty()) return pending_.front();
  auto k = macros_ ? macros_->PollKey() : source_.PollKey();
  // Kept in the queue, so polling again gives the same key until a read takes it.
  if (k) pending_.push_back(*k);
  return k;
}

void KeyReader::QueueKeys(std::string_view text) {
  if (macros_) {
    macros_->QueueKeys(text);
    return;
  }
  for (char c : text) pending_.push_back(Key::Char(static_cast<uint8_t>(c)));
}

void KeyReader::AddGlobalKey(GlobalKey key) {
  auto same = std::find_if(global_keys_.begin(), global_keys_.end(),
                           [&](const GlobalKey& g) { return g.key == key.key; });
  if (same != global_keys_.end()) {
    *same = std::move(key);
  } else {
    global_keys_.push_back(std::move(key));
  }
}

Key KeyReader::ReadKeyAt(KeyPlace place, const std::function<void()>& message_line_used) {
  for (;;) {
    const Key k = ReadKey();
    switch (RunGlobalKey(k, place)) {
      case GlobalKeyResult::kNotGlobal:
        return k;
      case GlobalKeyResult::kMessageLineUsed:
        if (message_line_used) message_line_used();
        break;
      case GlobalKeyResult::kDone:
        break;
    }
  }
}

GlobalKeyResult KeyReader::RunGlobalKey(Key key, KeyPlace place) {
  for (const GlobalKey& g : global_keys_) {
    // A menus_only key pressed in a field falls through to kNotGlobal, so the field gets it.
    if (g.key != key || (g.menus_only && place != KeyPlace::kMenu)) continue;
    g.run();
    return g.uses_message_line ? GlobalKeyResult::kMessageLineUsed : GlobalKeyResult::kDone;
  }
  return GlobalKeyResult::kNotGlobal;
}

}  // namespace orv
