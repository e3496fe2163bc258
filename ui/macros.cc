#include "ui/macros.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "client/config.h"
#include "formats/text.h"
#include "platform/files.h"
#include "ui/messageline.h"

namespace orv {
namespace {

constexpr Key kMacroKey = Key::Extended(scan::kShiftTab);
constexpr int64_t kDayMs = 86'400'000;

// `v` (not negative) with `decimals` digits after a point, trailing zeros
// of the fraction and a point left without digits dropped. Always with a
// point, whatever the locale says: the macro file and the speed prompt
// read the same on every machine.
std::string FixedText(double v, int decimals) {
  char buf[64];
  const auto [end, ec] =
      std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  std::string t(buf, ec == std::errc() ? end : buf);
  if (t.find('.') != std::string::npos) {
    while (t.back() == '0') t.pop_back();
    if (t.back() == '.') t.pop_back();
  }
  return t.empty() ? "0" : t;
}

// A number as BASIC prints it: a blank for the sign, the digits without a
// "0" before the point and without trailing zeros in the fraction, a blank.
std::string PrintedValue(double v) {
  std::string t = FixedText(std::fabs(v), 2);
  if (t.size() > 1 && t[0] == '0') t.erase(0, 1);
  return (v < 0 ? "-" : " ") + t + " ";
}

Key Upper(Key k) {
  if (!k.IsExtended() && k.ch >= 'a' && k.ch <= 'z') k.ch = static_cast<uint8_t>(k.ch - 32);
  return k;
}

}  // namespace

std::string MacroSecondsText(double seconds) {
  if (!(seconds > 0)) return "0";
  if (seconds >= 9999) return "9999";
  std::string t = FixedText(seconds, 3);
  if (t.size() > 1 && t[0] == '0' && t[1] == '.') t.erase(0, 1);
  if (t.size() > 4) t.resize(4);
  if (t.back() == '.') t.pop_back();
  return t;
}

double MacroSecondsValue(std::string_view text) {
  std::string t = Trim(text);
  // A decimal comma, as a program that took its number format from the
  // locale wrote it, is read as the point it stood for.
  std::replace(t.begin(), t.end(), ',', '.');
  double v = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  return ec == std::errc() && v > 0 ? v : 0;
}

std::string MacroRecord(Key key, double seconds) {
  std::string r;
  if (key.IsExtended()) {
    r += '\0';
    r += static_cast<char>(key.scan);
  } else {
    r += static_cast<char>(key.ch);
    r += ' ';
  }
  return r + PadRight(MacroSecondsText(seconds), 4);
}

Key Macros::ReadKey() {
  if (direct_ > 0) return WaitForKey();
  for (;;) {
    std::optional<Key> k = ReadByMode();
    if (state_.menu_requested) {
      // The count lets the menu call ReadKey itself: those calls go straight to WaitForKey and
      // cannot record, play or open the menu again.
      Direct direct(*this);
      state_.menu_requested = false;
      if (screen_.menu) {
        screen_.menu();
      } else {
        state_.mode = MacroMode::kNormal;
      }
      continue;
    }
    if (k) return *k;
  }
}

std::optional<Key> Macros::PollKey() {
  if (!typed_ahead_.empty()) {
    const Key k = typed_ahead_.front();
    typed_ahead_.pop_front();
    return k;
  }
  return keyboard_.PollKey();
}

void Macros::QueueKeys(std::string_view text) {
  if (text.empty()) return;
  // Only the first text saves the mode. A second one queued before the first is used up would
  // otherwise save kQueued, and the machine could not get back.
  if (state_.mode != MacroMode::kQueued) state_.saved_mode = state_.mode;
  state_.mode = MacroMode::kQueued;
  state_.queued_text += text;
}

std::optional<Key> Macros::ReadByMode() {
  switch (state_.mode) {
    case MacroMode::kQueued: {
      if (state_.queued_text.empty()) {
        state_.mode = state_.saved_mode;
        return std::nullopt;
      }
      const Key k = Key::Char(static_cast<uint8_t>(state_.queued_text.front()));
      state_.queued_text.erase(0, 1);
      if (state_.queued_text.empty()) state_.mode = state_.saved_mode;
      return k;
    }
    case MacroMode::kRecord:
      return Record();
    case MacroMode::kPlay:
    case MacroMode::kStep:
      return Play();
    case MacroMode::kNormal:
      break;
  }
  const Key k = WaitForKey();
  if (k == kMacroKey) state_.menu_requested = true;
  return k;
}

std::optional<Key> Macros::Record() {
  const int64_t start = clock_.MillisecondsOfDay();
  const Key k = WaitForKey();
  if (k == kMacroKey) {
    state_.menu_requested = true;
    return k;
  }
  // A record holds two key bytes, no screen cell: a click is passed on to
  // the screen but not recorded, so the macro never holds a click that
  // would land nowhere when played. (A played record of a click scan code
  // carries no cell and hits nothing.)
  if (k.IsClick()) return k;
  int64_t waited = clock_.MillisecondsOfDay() - start;
  if (waited < 0) waited += kDayMs;  // the key came after midnight
  const std::string record = MacroRecord(k, static_cast<double>(waited) / 1000);
  ++state_.position;
  if (!WriteFileRecord(Path(), kMacroRecordLength, state_.position, record)) {
    // Once more after opening the file again; a failure that persists ends
    // the recording instead of trying for ever.
    --state_.position;
    const bool reopened = Reopen();
    ++state_.position;
    if (!reopened || !WriteFileRecord(Path(), kMacroRecordLength, state_.position, record)) {
      --state_.position;
      FileFailure("Can't write macro " + state_.macro_name + ": " + LastWriteError());
    }
  }
  return k;
}

std::optional<std::string> Macros::ReadRecord() {
  auto r = ReadFileRecord(Path(), kMacroRecordLength, state_.position);
  if (r) return r;
  --state_.position;
  const bool reopened = Reopen();
  ++state_.position;
  if (reopened) r = ReadFileRecord(Path(), kMacroRecordLength, state_.position);
  if (!r) {
    --state_.position;
    FileFailure("Can't read macro " + state_.macro_name);
  }
  return r;
}

std::optional<Key> Macros::Play() {
  bool restarted = false;
  for (;;) {
    ++state_.position;
    std::optional<std::string> read = ReadRecord();
    if (!read) return std::nullopt;  // macros are off: the keyboard is read
    std::string r = std::move(*read);
    r.resize(kMacroRecordLength, '\0');  // beyond the end reads as NULs
    if (screen_.before_played_key) screen_.before_played_key();
    const int64_t read_at = clock_.MillisecondsOfDay();
    if (state_.speed_key == 'N') state_.pause = MacroSecondsValue(r.substr(2, 4)) * 5;
    if (state_.mode == MacroMode::kPlay && !PauseBeforeKey(read_at)) return std::nullopt;
    const auto b0 = static_cast<uint8_t>(r[0]);
    const auto b1 = static_cast<uint8_t>(r[1]);
    Key k;
    if (b0 == 0 && b1 == 0) {
      EndOfMacro();
      return Key::Char(kAlt205Char);
    } else if (b0 == 0) {
      k = Key::Extended(b1);
    } else if (b1 == ' ') {
      k = Key::Char(b0);
    } else {
      // Not a key: the macro starts again at its first record. A first
      // record that is no key either ends it, so a damaged file never
      // plays for ever.
      if (restarted) {
        EndOfMacro();
        return Key::Char(kAlt205Char);
      }
      restarted = true;
      state_.position = 0;
      continue;
    }
    if (state_.mode == MacroMode::kStep && WaitForKey() == kMacroKey) {
      Say("Halt Macro (Y/N) ");
      const Key answer = Upper(WaitForKey());
      Clear();
      if (answer == Key::Char('Y')) {
        state_.mode = MacroMode::kNormal;
        return std::nullopt;
      }
    }
    return k;
  }
}

bool Macros::LookForSpeedKey() {
  // Asks the keyboard itself, not PollKey: that would hand back keys already kept in typed_ahead_,
  // and a macro key typed behind them would be missed.
  std::optional<Key> typed = keyboard_.PollKey();
  if (!typed) return true;
  if (*typed != kMacroKey) {
    typed_ahead_.push_back(*typed);  // kept for when the keyboard is read again
    return true;
  }
  Say("Speed=" + PrintedValue(state_.pause) + " <0-9>   <H>alt   <N>atural Time ");
  const Key answer = Upper(WaitForKey());
  state_.speed_key = answer.IsExtended() ? 0 : static_cast<char>(answer.ch);
  Clear();
  if (state_.speed_key == 'H') {
    state_.mode = MacroMode::kNormal;
    return false;
  }
  if (state_.speed_key >= '0' && state_.speed_key <= '9') state_.pause = state_.speed_key - '0';
  return true;
}

bool Macros::PauseBeforeKey(int64_t read_at) {
  if (!LookForSpeedKey()) return false;
  // The pause is waited in short steps, looking at the keyboard between
  // them, so that a long recorded pause can be sped up or halted.
  constexpr int64_t kStepMs = 100;
  for (;;) {
    // Worked out anew on each turn, so a digit answered in the middle of the pause takes effect at
    // once. A pause of 2.5 tenths ends at 250 ms and is waited as 100, 100 and 50.
    const int64_t end = read_at + std::llround(state_.pause * 100);
    const int64_t now = clock_.MillisecondsOfDay();
    if (end >= kDayMs || now < read_at || now >= end) return true;  // over, or after midnight
    WaitOnTimer(clock_, now, std::min(end - now, kStepMs));
    if (!LookForSpeedKey()) return false;
  }
}

void Macros::EndOfMacro() {
  Say("End of Macro. Press a Key");
  WaitForKey();
  Clear();
  state_.mode = MacroMode::kNormal;
}

bool Macros::Reopen() {
  if (!CheckRecordFile(Path(), state_.mode == MacroMode::kRecord).empty()) return false;
  const long long size = FileSize(Path());
  state_.record_count = size < 0 ? 0 : (size + 3) / static_cast<long long>(kMacroRecordLength);
  if (state_.record_count < state_.position) state_.position = 0;
  return true;
}

std::string Macros::NameRefusal(std::string_view name) {
  if (name.empty()) return {};  // no macro named yet: the opening says so
  if (!IsPlainFileName(name)) return std::string(name) + " is not a plain File Name";
  if (IsSystemFileName(name)) return std::string(name) + " is a System File";
  return {};
}

bool Macros::OpenFile(const std::string& name) {
  if (const std::string refused = NameRefusal(name); !refused.empty()) {
    FileFailure(refused);
    return false;
  }
  state_.macro_name = name;
  const std::string why = CheckRecordFile(Path(), state_.mode == MacroMode::kRecord);
  if (!why.empty()) {
    FileFailure("Can't open macro " + state_.macro_name + ": " + why);
    return false;
  }
  return Reopen();
}

std::string Macros::Path() const { return JoinPath(folder_, state_.macro_name); }

void Macros::FileFailure(const std::string& what) {
  state_.mode = MacroMode::kNormal;
  constexpr std::string_view kPrompt = " -- Press <anykey> to continue ";
  Say(FitMessage(what, kPrompt) + std::string(kPrompt));
  WaitForKey();
  Clear();
}

void Macros::Say(std::string_view text) {
  if (screen_.say) screen_.say(text);
}

void Macros::Clear() {
  if (screen_.clear) screen_.clear();
}

Key Macros::WaitForKey() {
  if (!typed_ahead_.empty()) {
    const Key k = typed_ahead_.front();
    typed_ahead_.pop_front();
    return k;
  }
  return keyboard_.ReadKey();
}

}  // namespace orv
