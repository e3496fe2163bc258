#include "ui/keyreader.h"

#include <algorithm>

namespace orv {

Key KeyReader::ReadKey() {
  if (!pending_.empty()) {
    const Key k = pending_.front();
    pending_.pop_front();
    return k;
  }
  return source_.ReadKey();
}

std::optional<Key> KeyReader::PollKey() {
  if (!pending_.empty()) return pending_.front();
  auto k = source_.PollKey();
  if (k) pending_.push_back(*k);
  return k;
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

GlobalKeyResult KeyReader::RunGlobalKey(Key key, KeyPlace place) {
  for (const GlobalKey& g : global_keys_) {
    if (g.key != key || (g.menus_only && place != KeyPlace::kMenu)) continue;
    g.run();
    return g.uses_message_line ? GlobalKeyResult::kMessageLineUsed : GlobalKeyResult::kDone;
  }
  return GlobalKeyResult::kNotGlobal;
}

}  // namespace orv
