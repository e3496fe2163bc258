/*
 * Writes messages and questions on the message row and waits for the keys that answer them. The
 * texts share one line: `column_` remembers where the last one ended, so successive calls append
 * until a clear sets it back to 1. Notices cut or wrap their text first, so that the press-any-key
 * prompt stays visible behind or below it.
 */
#include "ui/messageline.h"

#include <algorithm>
#include <vector>

#include "formats/text.h"

namespace orv {

std::string FitMessage(std::string_view text, std::string_view prompt, int width) {
  // Comparing before subtracting keeps the unsigned room from wrapping when the prompt is wider
  // than the line.
  const size_t room =
      width > static_cast<int>(prompt.size()) ? static_cast<size_t>(width) - prompt.size() : 0;
  if (text.size() <= room) return std::string(text);
  constexpr std::string_view kCut = "...";
  if (room <= kCut.size()) return std::string(text.substr(0, room));
  // For "one two three four" with "<key>" in 20 columns, room is 15 and keep 12; the last blank is
  // at 7, giving "one two... ".
  const size_t keep = room - kCut.size();
  // The last blank at or before `keep` ends the last whole word.
  size_t end = text.substr(0, keep + 1).find_last_of(' ');
  while (end != std::string_view::npos && end > 0 && text[end - 1] == ' ') --end;
  // A long last word (a path) is cut inside rather than dropped, when the
  // words before it would fill less than half of the room.
  if (end == std::string_view::npos || end < keep / 2) end = keep;
  std::string shown(text.substr(0, end));
  shown += kCut;
  // A prompt that begins a new phrase keeps one blank before it.
  if (!prompt.empty() && prompt.front() != ' ' && shown.size() < room) shown += ' ';
  return shown;
}

Key UpperKey(Key k) {
  if (!k.IsExtended() && k.ch >= 'a' && k.ch <= 'z') k.ch = static_cast<uint8_t>(k.ch - 32);
  return k;
}

void MessageLine::ClearMessageLine() {
  kit_.ClearMessageLine();
  column_ = 1;
}

void MessageLine::Show(std::string_view text, uint8_t attr) {
  if (column_ > kScreenCols) return;
  kit_.WriteAt(text.substr(0, static_cast<size_t>(kScreenCols - column_ + 1)), kMessageRow, column_,
               attr);
  // Advances by the full length, even when the text was cut: ten characters from column 76 leave
  // 86, and later texts are dropped until the line is cleared.
  column_ += static_cast<int>(text.size());
  kit_.video().Locate(kMessageRow, std::min(column_, kScreenCols), true);
}

void MessageLine::ClearScreenWith(std::string_view text) {
  kit_.video().Clear();
  kit_.WriteAt(text, 1, 1, kAttrNormal);
  kit_.video().Locate(2, 1, true);
  column_ = 1;
}

Key MessageLine::PressAnyKey() {
  ShowMessage(kPressAnyKeyPrompt);
  const Key k = keys_.ReadKey();
  ClearMessageLine();
  return k;
}

Key MessageLine::LongNotice(std::string_view text) {
  constexpr size_t kPromptWidth = 27;  // "Press <anykey> to continue "
  if (text.size() + kPromptWidth <= static_cast<size_t>(kScreenCols)) return Notice(text);
  const std::vector<std::string> lines = WrapWords(text, kScreenCols);
  // Lines that would not fit above the message row are not shown.
  const int rows = std::min(static_cast<int>(lines.size()), kMessageRow - 1);
  const int top = kMessageRow - rows;
  VideoBuffer& video = kit_.video();
  // The cells must be saved before the text overwrites them; the restoring loop walks them in the
  // same order.
  std::vector<Cell> covered;
  for (int r = top; r < kMessageRow; ++r) {
    for (int c = 1; c <= kScreenCols; ++c) covered.push_back(video.CellAt(r, c));
  }
  for (int i = 0; i < rows; ++i) {
    kit_.WriteAt(FitWidth(lines[static_cast<size_t>(i)], kScreenCols), top + i, 1,
                 kit_.message_attribute());
  }
  // PressAnyKey appends its prompt at `column_`, so the line is cleared first.
  ClearMessageLine();
  const Key k = PressAnyKey();
  size_t at = 0;
  for (int r = top; r < kMessageRow; ++r) {
    for (int c = 1; c <= kScreenCols; ++c) video.SetCell(r, c, covered[at++]);
  }
  return k;
}

void ShowRefusedCommands(MessageLine& line, const DeviceSettings& devices) {
  if (devices.HasCommands() && !devices.CommandsRefused().empty()) {
    line.LongNotice(devices.CommandsRefused());
  }
}

Key MessageLine::Ask(std::string_view question) {
  ClearMessageLine();
  ShowMessage(question);
  return UpperKey(keys_.ReadKey());
}

bool MessageLine::AskYesNo(std::string_view question, uint8_t attr) {
  for (;;) {
    ClearMessageLine();
    Show(question, attr);
    const Key k = UpperKey(keys_.ReadKey());
    // Y leaves the question standing, and the next text shown without a clear follows it.
    if (k == Key::Char('Y')) return true;
    if (k == Key::Char('N')) {
      ClearMessageLine();
      return false;
    }
  }
}

}  // namespace orv
