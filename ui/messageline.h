#pragma once
// Row 25 of a station: messages and questions written one after another on
// a cleared line, one-key answers, the press-any-key step. It is also what
// the client-file routine shows its messages through.

#include <string>
#include <string_view>

#include "client/clientfile.h"
#include "platform/devices.h"
#include "ui/keyboard.h"
#include "ui/screen.h"

namespace orv {

inline constexpr std::string_view kPressAnyKeyPrompt = "Press <anykey> to continue ";

// `text` as the message line can show it with `prompt` behind it in
// `width` columns: as it stands when both fit, else cut at the end of its
// last word that leaves room for "..." (inside a long last word, such as a
// path, when the words before it would not fill half of that room). The
// prompt is never cut, so the key the line asks for stays in sight.
// Returns the text without the prompt.
std::string FitMessage(std::string_view text, std::string_view prompt = {},
                       int width = kScreenCols);

class MessageLine : public ClientFileUi {
 public:
  MessageLine(ScreenKit& kit, Keyboard& keys) : kit_(kit), keys_(keys) {}

  // 80 blanks in the message colour; the next text starts at column 1.
  void ClearMessageLine() override;
  // `text` after what the line holds, in the message colour; the cursor
  // stands behind it.
  void ShowMessage(std::string_view text) override { Show(text, kit_.message_attribute()); }
  void Show(std::string_view text, uint8_t attr);
  Key WaitKey() override { return keys_.ReadKey(); }
  void ErrorTone() override { kit_.ErrorTone(); }
  void ClearScreenWith(std::string_view text) override;

  // "Press <anykey> to continue ", a key, a cleared line.
  Key PressAnyKey();
  // A message that must be acknowledged: the cleared line, `text` (shortened
  // at a word when the prompt would not fit behind it, see FitMessage), then
  // the press-any-key step.
  Key Notice(std::string_view text) {
    Say(FitMessage(text, kPressAnyKeyPrompt));
    return PressAnyKey();
  }
  // A notice that may be longer than the message line leaves room for (a
  // file's full path and what to do about it): it is shown as Notice does
  // when it fits; else its words are broken over the rows just above the
  // message line, which are given back as they were after the key.
  Key LongNotice(std::string_view text);
  // Clears the line, shows `question` and returns the key, letters upper-cased.
  Key Ask(std::string_view question);
  // Asks `question` in `attr` on the cleared line until the answer is Y or
  // N (either case); N clears the line again. True for Y.
  bool AskYesNo(std::string_view question, uint8_t attr);
  // Clears the line and shows `text`.
  void Say(std::string_view text) {
    ClearMessageLine();
    ShowMessage(text);
  }

  ScreenKit& kit() { return kit_; }
  Keyboard& keys() { return keys_; }

 private:
  ScreenKit& kit_;
  Keyboard& keys_;
  int column_ = 1;
};

// At start-up: when `devices` name commands that are refused (their file
// may be changed by other users), says so and why, and waits for a key.
void ShowRefusedCommands(MessageLine& line, const DeviceSettings& devices);

// A key with a to z upper-cased.
Key UpperKey(Key k);

}  // namespace orv
