#pragma once
// What the printing helpers show, on the screen kit: the message line, the
// cursor and the keyboard. A printer is given it through PrinterUiOver
// (print/printer.h), so the printing rooms never know the screen.

#include <chrono>
#include <optional>
#include <string_view>

#include "platform/key.h"
#include "ui/keyboard.h"
#include "ui/screen.h"

namespace orv {

// Both the kit and the keyboard must outlive it. The keyboard is one whose
// PollKey leaves the key it reports waiting for the next ReadKey (the
// program's key reader).
class ScreenPrinterUi {
 public:
  // The colour of the message line, as PrinterUi::kMessageColour.
  static constexpr int kMessageColour = -1;

  ScreenPrinterUi(ScreenKit& kit, Keyboard& keyboard) : kit_(kit), keyboard_(keyboard) {}
  // 80 blanks on row 25 in the message-line colour, then the visible
  // cursor at row 25, column 1.
  void ClearMessageLine() { kit_.ClearMessageLine(); }
  // Writes `text` at the cursor in attribute `attr` (kMessageColour: the
  // message line's) and moves the cursor behind it.
  void Write(std::string_view text, int attr = kMessageColour);
  void Locate(int row, int column, bool visible) { kit_.video().Locate(row, column, visible); }
  Key WaitKey() { return keyboard_.ReadKey(); }
  // The program's keyboard only looks at a waiting key; this takes it, so
  // that the next wait reads the key after it. Looking at the keyboard
  // presents the screen, which costs more than printing a record, so after
  // a look that found nothing the next look comes kLookInterval later at
  // the soonest (until then no key is waiting): a print-out shows its
  // progress some twenty times a second and still sees Esc at once.
  std::optional<Key> PollKey();
  static constexpr std::chrono::milliseconds kLookInterval{50};
  // The end of a job (PrinterUi::JobEnded): the message line cleared, a
  // row kept in sight let go, then `notice` (shortened at a word when it
  // is too long) kept in sight until the next key.
  void JobEnded(std::string_view notice);

 private:
  ScreenKit& kit_;
  Keyboard& keyboard_;
  std::chrono::steady_clock::time_point last_look_{};
  bool last_found_ = false;
};

}  // namespace orv
