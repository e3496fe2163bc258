#pragma once
// The real front end: the screen image shown on a text terminal through
// ncursesw, keys decoded from what the terminal sends (platform/keydecode.h).
//
// - The 16 text colours and the blink bit: a terminal with 16 colours shows
//   them as they are; one with 8 shows the bright foregrounds in bold; one
//   without colour shows light backgrounds in reverse video.
// - Code page 437 is shown as Unicode (UTF-8). Where no UTF-8 locale can be
//   had, the line-drawing characters are shown as + - | and others as "?".
// - Only the cells that changed since the last Present are handed to curses,
//   which sends only what differs from what the terminal already shows.
// - The image sits at the top left; a terminal smaller than 80 x 25 shows a
//   message asking for a larger window instead, and no key is taken until
//   it is large enough again. A change of size (SIGWINCH) redraws at once.
// - The terminal is put back into its normal state on exit, when the process
//   ends through exit(), and on SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT,
//   SIGTERM, SIGINT, SIGQUIT and SIGHUP (the handler restores the terminal
//   and raises the signal again).
// - Input is read raw: Ctrl-C, Ctrl-S, Ctrl-Z and Ctrl-\ arrive as keys.

#include <memory>
#include <string>

#include "platform/terminal.h"

namespace orv {

struct CursesOptions {
  int in_fd = 0;   // where keys are read
  int out_fd = 1;  // the terminal written to; must be a terminal
  // The terminal type; empty for $TERM.
  std::string term_type;
  // The process-wide parts of a real front end: the resize and fatal-signal
  // handlers and the exit hook. Only one terminal with them may exist at a
  // time. Off for a terminal on a pseudo-terminal inside a test.
  bool process_handlers = true;
  // The escape delay in milliseconds; 0 for EscapeDelayMilliseconds().
  int escape_delay_ms = 0;
};

class CursesTerminal final : public Terminal {
 public:
  // Takes over the terminal. Throws std::runtime_error when out_fd is not a
  // terminal or curses cannot start on it (an unknown terminal type).
  explicit CursesTerminal(const CursesOptions& options);
  ~CursesTerminal() override;
  CursesTerminal(const CursesTerminal&) = delete;
  CursesTerminal& operator=(const CursesTerminal&) = delete;

  void Present(const ScreenImage& image) override;
  // Waits for a key. Throws KeysExhausted when the terminal has gone away
  // (end of input), so that the program ends.
  Key ReadKey() override;
  std::optional<Key> PollKey() override;
  void Beep() override;
  // Puts the terminal back into its normal state (before another program
  // takes it over).
  // Puts the terminal back into its normal state and writes the text of
  // `image` there as plain lines (blank lines at the top and bottom left
  // out), so that the program's last message stays readable after it ends.
  void Finish(const ScreenImage& image) override;
  std::vector<EnvironmentSetting> Release() override;
  // Takes the terminal back after Release() and redraws the screen.
  void Resume() override;

  // Sends the whole screen again, as after the terminal's contents were
  // disturbed by something else.
  void Redraw();
  // Reads the terminal's size again and redraws; the resize signal leads
  // here. Tests on a pseudo-terminal call it after changing its size.
  void CheckSize();
  // True while the terminal is smaller than 80 x 25.
  bool too_small() const;
  // 16, 8 or 0 (no colour).
  int colours() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Whether a terminal's very visible cursor (terminfo cvvis) is a form of
// its own that also shows a hidden cursor, compared with its normal cursor
// (cnorm). Blinking alone is no form of its own. Missing strings are null
// or (char*)-1, as tigetstr gives them.
bool HasVeryVisibleCursor(const char* cvvis, const char* cnorm);

// The front end on the program's own terminal (standard input and output,
// $TERM). Throws std::runtime_error when there is none.
std::unique_ptr<Terminal> MakeCursesTerminal();

}  // namespace orv
