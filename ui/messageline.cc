#include "ui/messageline.h"

#include <algorithm>
#include <vector>

#include "formats/text.h"

namespace orv {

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
  ShowMessage("Press <anykey> to continue ");
  const Key k = keys_.ReadKey();
  ClearMessageLine();
  return k;
}

Key MessageLine::LongNotice(std::string_view text) {
  constexpr size_t kPromptWidth = 27;  // "Press <anykey> to continue "
  if (text.size() + kPromptWidth <= static_cast<size_t>(kScreenCols)) return Notice(text);
  const std::vector<std::string> lines = WrapWords(text, kScreenCols);
  const int rows = std::min(static_cast<int>(lines.size()), kMessageRow - 1);
  const int top = kMessageRow - rows;
  VideoBuffer& video = kit_.video();
  std::vector<Cell> covered;
  for (int r = top; r < kMessageRow; ++r) {
    for (int c = 1; c <= kScreenCols; ++c) covered.push_back(video.CellAt(r, c));
  }
  for (int i = 0; i < rows; ++i) {
    kit_.WriteAt(FitWidth(lines[static_cast<size_t>(i)], kScreenCols), top + i, 1,
                 kit_.message_attribute());
  }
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
    if (k == Key::Char('Y')) return true;
    if (k == Key::Char('N')) {
      ClearMessageLine();
      return false;
    }
  }
}

}  // namespace orv
