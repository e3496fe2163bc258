/*
 * Plays a terminal from a script of keys and other steps instead of a real screen. Present only
 * stores the image; text is produced when a snapshot step, Finish or the end of the script calls
 * Snap. ReadKey and PollKey share one position in the script, and Release writes what lies beyond
 * it to a temporary key file for another program, which Resume deletes. The factory at the end
 * reads the script and the output path from environment variables, including those that Release
 * returns.
 */
#include "platform/terminal_headless.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "platform/cp437.h"

namespace orv {
namespace {

constexpr char kKeysVariable[] = "ORVA_KEYS";
constexpr char kHandoffVariable[] = "ORVA_KEYS_HANDOFF";
constexpr char kScreenVariable[] = "ORVA_SCREEN";

// Appends `text` to the file (or standard output for "-"). False when it
// cannot be written.
bool AppendText(const std::string& path, const std::string& text) {
  if (path == "-") {
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
           std::fflush(stdout) == 0;
  }
  FILE* f = std::fopen(path.c_str(), "ab");
  if (f == nullptr) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // fclose comes first so that the file is closed even after a short write; its result counts
  // because buffered data may fail only at that point.
  return std::fclose(f) == 0 && written;
}

}  // namespace

std::string SnapshotText(const ScreenImage& image) {
  std::string out;
  // Room for three UTF-8 bytes per cell, one newline per row, and the dashed line with its own
  // newline.
  out.reserve(kScreenCells * 3 + kScreenRows + kScreenCols + 1);
  for (int row = 0; row < kScreenRows; ++row) {
    for (int col = 0; col < kScreenCols; ++col) {
      AppendUtf8(Cp437ToUnicode(image.cells[row * kScreenCols + col].ch), &out);
    }
    out += '\n';
  }
  out.append(kScreenCols, '-');
  out += '\n';
  return out;
}

HeadlessTerminal::HeadlessTerminal(std::vector<ScriptItem> script, Clock& clock,
                                   std::string screen_path)
    : script_(std::move(script)), clock_(clock), screen_path_(std::move(screen_path)) {}

void HeadlessTerminal::Present(const ScreenImage& image) { screen_ = image; }

void HeadlessTerminal::Finish(const ScreenImage& image) {
  Present(image);
  // Shared with ReadKey, so the closing screen is written once whichever of the two gets there
  // first.
  if (!final_written_) {
    final_written_ = true;
    Snap();
  }
}

void HeadlessTerminal::Snap(const std::string& name) {
  snapshots_.push_back(SnapshotText(screen_));
  snapshot_names_.push_back(name);
  if (!screen_path_.empty() && !AppendText(screen_path_, snapshots_.back())) {
    std::fprintf(stderr, "cannot append the screen to %s: %s\n", screen_path_.c_str(),
                 std::strerror(errno));
  }
}

Key HeadlessTerminal::ReadKey() {
  while (next_ < script_.size()) {
    // The position moves on before the item is acted on, so Remaining() never includes a key
    // already returned.
    const ScriptItem& item = script_[next_++];
    switch (item.kind) {
      case ScriptItem::Kind::kKey:
        return item.key;
      case ScriptItem::Kind::kSnap:
        Snap(item.name);
        break;
      case ScriptItem::Kind::kWait:
        clock_.Advance(item.seconds);
        break;
      case ScriptItem::Kind::kSleep:
        std::this_thread::sleep_for(std::chrono::duration<double>(item.real_seconds));
        break;
      case ScriptItem::Kind::kAhead:
        break;  // a program that waits takes a typed-ahead key like any other
    }
  }
  if (!final_written_) {
    final_written_ = true;
    Snap();
  }
  throw KeysExhausted();
}

std::optional<Key> HeadlessTerminal::PollKey() {
  // Takes a key only if a kAhead marker stands directly before it: with the marker at 3 and the
  // key at 4, next_ becomes 5 and item 4 is returned. Otherwise nothing is consumed, and snapshots
  // and waits are left for ReadKey.
  if (next_ + 1 < script_.size() && script_[next_].kind == ScriptItem::Kind::kAhead &&
      script_[next_ + 1].kind == ScriptItem::Kind::kKey) {
    next_ += 2;
    return script_[next_ - 1].key;
  }
  return std::nullopt;
}

std::vector<ScriptItem> HeadlessTerminal::Remaining() const {
  return std::vector<ScriptItem>(script_.begin() + static_cast<std::ptrdiff_t>(next_),
                                 script_.end());
}

std::vector<EnvironmentSetting> HeadlessTerminal::Release() {
  Resume();  // a key file of an earlier attempt is of no use any more
  handoff_path_ = WriteTemporaryKeyScript(Remaining());
  if (handoff_path_.empty()) {
    throw std::runtime_error(std::string("cannot write the remaining keys for the next program: ") +
                             std::strerror(errno));
  }
  // Equal paths in both variables tell the receiving program that the key file is temporary and
  // its to delete.
  return {{kKeysVariable, handoff_path_}, {kHandoffVariable, handoff_path_}};
}

void HeadlessTerminal::Resume() {
  if (!handoff_path_.empty()) {
    ::unlink(handoff_path_.c_str());
    handoff_path_.clear();
  }
}

std::unique_ptr<HeadlessTerminal> MakeHeadlessTerminalFromEnvironment(Clock& clock) {
  const char* keys = std::getenv(kKeysVariable);
  const std::string keys_path = keys != nullptr ? keys : "";
  // Must come before the unlink below, which removes a handed-over file; a key file named only by
  // ORVA_KEYS is kept.
  std::vector<ScriptItem> script = LoadKeyScript(keys_path);
  if (const char* handoff = std::getenv(kHandoffVariable);
      handoff != nullptr && keys_path == handoff) {
    ::unlink(keys_path.c_str());
    ::unsetenv(kHandoffVariable);
  }

  std::string screen_path = "-";
  if (const char* screen = std::getenv(kScreenVariable); screen != nullptr && *screen != '\0') {
    screen_path = screen;
    // Appending nothing creates the file if needed and reports an unusable path at the start, not
    // at the first snapshot.
    if (!AppendText(screen_path, "")) {
      throw std::runtime_error(screen_path +
                               ": cannot open the screen file: " + std::strerror(errno));
    }
  }
  return std::make_unique<HeadlessTerminal>(std::move(script), clock, std::move(screen_path));
}

}  // namespace orv
