/*
 * Serves queued keys before the source; PollKey queues the key it finds, so the next ReadKey
 * returns it.
 */
#include "contact/readkey.h"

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

}  // namespace orv
