/*
 * Shows a print job's text and closing notice on the screen and takes the keys typed meanwhile.
 */
#include "ui/screenprinterui.h"

#include "ui/messageline.h"

namespace orv {

std::optional<Key> ScreenPrinterUi::PollKey() {
  const auto now = std::chrono::steady_clock::now();
  // Only an empty look starts the wait: after one at 0 ms, a call at 30 ms returns nothing and one
  // at 50 ms looks again.
  if (!last_found_ && now - last_look_ < kLookInterval) return std::nullopt;
  last_look_ = now;
  const std::optional<Key> waiting = keyboard_.PollKey();
  last_found_ = waiting.has_value();
  if (waiting) keyboard_.ReadKey();
  return waiting;
}

void ScreenPrinterUi::Write(std::string_view text, int attr) {
  kit_.video().Print(
      text, attr == kMessageColour ? kit_.message_attribute() : static_cast<uint8_t>(attr));
}

void ScreenPrinterUi::JobEnded(std::string_view notice) {
  kit_.ReleaseMessageRow();
  kit_.ClearMessageLine();
  // Without a notice the row stays blank and released.
  if (notice.empty()) return;
  kit_.WriteAt(FitMessage(notice), kMessageRow, 1, kit_.message_attribute());
  kit_.KeepMessageRow();
}

}  // namespace orv
