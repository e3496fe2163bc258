#include "platform/terminal_curses.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"
#include "platform/keydecode.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <ncursesw/curses.h>

namespace orv {
namespace {

// The curses colour of each of the PC's eight base colours (black, blue,
// green, cyan, red, magenta, brown, light grey).
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE,  SIGILL, SIGABRT,
                                 SIGTERM, SIGINT, SIGQUIT, SIGHUP};
constexpr int kMaxSignal = 65;

// The process-wide state of the one front end that owns the process's
// terminal; the signal handlers read it.
SCREEN* volatile g_screen = nullptr;
int g_resize_pipe[2] = {-1, -1};
struct sigaction g_previous[kMaxSignal];
bool g_exit_hook_installed = false;
// The terminal's descriptor while it reports the mouse, else -1: the
// signal handlers turn the reports off before the shell gets the terminal.
volatile int g_mouse_fd = -1;

void RestoreTerminal() {
  if (g_mouse_fd >= 0) {
    [[maybe_unused]] ssize_t n = write(g_mouse_fd, kMouseOff.data(), kMouseOff.size());
    g_mouse_fd = -1;
  }
  if (g_screen != nullptr) {
    set_term(g_screen);
    endwin();
  }
}

void OnFatalSignal(int sig) {
  RestoreTerminal();
  g_screen = nullptr;
  sigaction(sig, &g_previous[sig], nullptr);
  raise(sig);
}

void OnResize(int) {
  const int saved = errno;
  if (g_resize_pipe[1] >= 0) {
    const char byte = 'r';
    [[maybe_unused]] ssize_t n = write(g_resize_pipe[1], &byte, 1);
  }
  errno = saved;
}

void OnExit() { RestoreTerminal(); }

void IgnoreSignal(int) {}

bool IsUtf8Locale() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr &&
         (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// Only the character type is taken from the locale: number formats must
// stay the same on every machine.
bool ChooseUtf8Locale() {
  std::setlocale(LC_CTYPE, "");
  if (IsUtf8Locale()) return true;
  for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
    if (std::setlocale(LC_CTYPE, name) != nullptr && IsUtf8Locale()) return true;
  }
  std::setlocale(LC_CTYPE, "");
  return false;
}

// What a terminal without UTF-8 shows for a character of the code page.
wchar_t AsciiStandIn(char32_t u) {
  if (u < 0x80) return static_cast<wchar_t>(u);
  if (u == 0x2500 || u == 0x2550) return L'-';
  if (u == 0x2502 || u == 0x2551) return L'|';
  if (u >= 0x2500 && u <= 0x257F) return L'+';
  if (u >= 0x2580 && u <= 0x259F) return L'#';
  if (u == 0xA0) return L' ';
  return L'?';
}

// The control sequences of a terminfo string, padding ("$<5>") left out:
// each CSI sequence split into one entry per parameter ("?25h", "?12h"),
// anything else one entry per byte.
std::vector<std::string> ControlEntries(std::string_view s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] == '$' && i + 1 < s.size() && s[i + 1] == '<') {
      const size_t close = s.find('>', i);
      i = close == std::string_view::npos ? s.size() : close + 1;
      continue;
    }
    if (s[i] == '\x1b' && i + 1 < s.size() && s[i + 1] == '[') {
      size_t j = i + 2;
      const std::string prefix = j < s.size() && s[j] == '?' ? "?" : "";
      j += prefix.size();
      const size_t params = j;
      while (j < s.size() && (std::isdigit(static_cast<unsigned char>(s[j])) || s[j] == ';')) ++j;
      if (j < s.size()) {
        const std::string_view list = s.substr(params, j - params);
        size_t from = 0;
        for (;;) {
          const size_t semi = list.find(';', from);
          out.push_back(prefix + std::string(list.substr(from, semi - from)) + s[j]);
          if (semi == std::string_view::npos) break;
          from = semi + 1;
        }
        i = j + 1;
        continue;
      }
    }
    out.emplace_back(1, s[i]);
    ++i;
  }
  return out;
}

// Blinking is not a form of the cursor of its own: xterm's mode 12 and the
// screen / tmux cursor mode 34.
bool IsBlinkEntry(const std::string& e) {
  return e == "?12h" || e == "?12l" || e == "34h" || e == "34l";
}

}  // namespace

bool HasVeryVisibleCursor(const char* cvvis, const char* cnorm) {
  auto usable = [](const char* s) { return s != nullptr && s != reinterpret_cast<char*>(-1); };
  if (!usable(cvvis) || *cvvis == '\0') return false;
  const std::string normal = usable(cnorm) ? cnorm : "";
  std::vector<std::string> very = ControlEntries(cvvis);
  std::vector<std::string> plain = ControlEntries(normal);
  // The very visible form must show a hidden cursor by itself.
  const bool shows = std::find(very.begin(), very.end(), "?25h") != very.end() ||
                     (!normal.empty() && std::string_view(cvvis).find(normal) != std::string::npos);
  if (!shows) return false;
  std::erase_if(very, IsBlinkEntry);
  std::erase_if(plain, IsBlinkEntry);
  std::sort(very.begin(), very.end());
  std::sort(plain.begin(), plain.end());
  return very != plain;
}

struct CursesTerminal::State {
  CursesOptions options;
  FILE* out = nullptr;
  FILE* in = nullptr;
  SCREEN* screen = nullptr;
  int colours = 0;
  bool utf8 = false;
  int escape_delay_ms = 50;
  int rows = 0;
  int cols = 0;
  bool too_small = false;
  bool released = false;

  // The image last presented, and what of it curses has been given.
  ScreenImage image;
  bool have_image = false;
  std::array<Cell, kScreenCells> drawn{};
  bool drawn_valid = false;
  bool showing_message = false;
  int cursor_mode = -1;
  // The terminal has a very visible cursor of its own (curs_set(2)); where
  // it has not, the block cursor is shown as the normal one.
  bool very_visible = false;

  // How each byte and attribute is drawn.
  wchar_t glyph[256] = {};
  attr_t attrs[256] = {};
  short pair[256] = {};
  bool hidden[256] = {};  // foreground equals background: the text cannot be seen

  KeyDecoder decoder;
  // The terminal type can report the mouse (its entry has kmous), and the
  // reports are on.
  bool mouse = false;
  bool mouse_on = false;

  void Select() const { set_term(screen); }
  // Turns the terminal's mouse reports on or off (kMouseOn, kMouseOff).
  void SendMouse(bool on);
  void SetUpColours();
  void SetUpGlyphs();
  // The key sequences of the terminal's terminfo entry, for the sequences
  // the decoder's own table does not know.
  void AddTerminfoKeys();
  void Paint();
  void PaintTooSmall();
  void ShowCursor(const ScreenImage& img);
  void PutCell(int row, int col, Cell cell);
  void ReadSize();
  enum class Wait { kInput, kTimeout, kResize, kClosed };
  Wait WaitForInput(int timeout_ms);
  std::optional<Key> DecodeWithDelay(bool may_wait);
};

void CursesTerminal::State::SendMouse(bool on) {
  if (!mouse || on == mouse_on) return;
  std::fflush(out);
  const std::string_view bytes = on ? kMouseOn : kMouseOff;
  std::fwrite(bytes.data(), 1, bytes.size(), out);
  std::fflush(out);
  mouse_on = on;
  if (options.process_handlers) g_mouse_fd = on ? fileno(out) : -1;
}

void CursesTerminal::State::AddTerminfoKeys() {
  static constexpr struct {
    const char* capability;
    Key key;
  } kKeys[] = {
      {"kf1", Key::Extended(scan::kF1)},      {"kf2", Key::Extended(scan::kF1 + 1)},
      {"kf3", Key::Extended(scan::kF1 + 2)},  {"kf4", Key::Extended(scan::kF1 + 3)},
      {"kf5", Key::Extended(scan::kF1 + 4)},  {"kf6", Key::Extended(scan::kF1 + 5)},
      {"kf7", Key::Extended(scan::kF1 + 6)},  {"kf8", Key::Extended(scan::kF1 + 7)},
      {"kf9", Key::Extended(scan::kF1 + 8)},  {"kf10", Key::Extended(scan::kF10)},
      {"kf12", Key::Char(kAlt205Char)},       {"khome", Key::Extended(scan::kHome)},
      {"kend", Key::Extended(scan::kEnd)},    {"kpp", Key::Extended(scan::kPgUp)},
      {"knp", Key::Extended(scan::kPgDn)},    {"kich1", Key::Extended(scan::kIns)},
      {"kdch1", Key::Extended(scan::kDel)},   {"kcuu1", Key::Extended(scan::kUp)},
      {"kcud1", Key::Extended(scan::kDown)},  {"kcub1", Key::Extended(scan::kLeft)},
      {"kcuf1", Key::Extended(scan::kRight)}, {"kcbt", Key::Extended(scan::kShiftTab)},
  };
  for (const auto& k : kKeys) {
    const char* bytes = tigetstr(const_cast<char*>(k.capability));
    if (bytes == nullptr || bytes == reinterpret_cast<char*>(-1)) continue;
    decoder.AddTerminalSequence(bytes, k.key);
  }
}

void CursesTerminal::State::SetUpColours() {
  colours = 0;
  // NO_COLOR set to anything but "" asks every program for no colour
  // (no-color.org): the monochrome rendering, as on a terminal without
  // colours.
  const char* no_color = std::getenv("NO_COLOR");
  if ((no_color != nullptr && *no_color != '\0') || !has_colors() || start_color() == ERR) {
    colours = 0;
  } else if (COLORS >= 16 && COLOR_PAIRS >= 129) {
    colours = 16;
    for (int fg = 0; fg < 16; ++fg) {
      for (int bg = 0; bg < 8; ++bg) {
        init_pair(static_cast<short>(1 + fg * 8 + bg),
                  static_cast<short>(kCursesColour[fg & 7] + (fg >= 8 ? 8 : 0)), kCursesColour[bg]);
      }
    }
  } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
    colours = 8;
    for (int fg = 0; fg < 8; ++fg) {
      for (int bg = 0; bg < 8; ++bg) {
        if (fg * 8 + bg != 0) {
          init_pair(static_cast<short>(fg * 8 + bg), kCursesColour[fg], kCursesColour[bg]);
        }
      }
    }
  }
  for (int a = 0; a < 256; ++a) {
    const int fg = a & 0x0F;
    const int bg = (a >> 4) & 0x07;
    attr_t at = (a & 0x80) ? A_BLINK : A_NORMAL;
    short p = 0;
    hidden[a] = fg == bg;
    switch (colours) {
      case 16:
        p = static_cast<short>(1 + fg * 8 + bg);
        break;
      case 8:
        if (fg >= 8) at |= A_BOLD;
        p = static_cast<short>((fg & 7) * 8 + bg);
        if (p == 0) p = 7 * 8;  // black on black: blanks in grey on black
        break;
      default:
        if (fg >= 8) at |= A_BOLD;
        if (bg != 0) at |= A_REVERSE;
        break;
    }
    attrs[a] = at;
    pair[a] = p;
  }
}

void CursesTerminal::State::SetUpGlyphs() {
  for (int b = 0; b < 256; ++b) {
    const char32_t u = Cp437ToUnicode(static_cast<uint8_t>(b));
    wchar_t w = utf8 ? static_cast<wchar_t>(u) : AsciiStandIn(u);
    if (utf8 && wcwidth(w) != 1) w = L'?';
    glyph[b] = w;
  }
}

void CursesTerminal::State::PutCell(int row, int col, Cell cell) {
  wchar_t text[2] = {hidden[cell.attr] ? L' ' : glyph[cell.ch], L'\0'};
  cchar_t cc;
  setcchar(&cc, text, attrs[cell.attr], pair[cell.attr], nullptr);
  mvwadd_wch(stdscr, row, col, &cc);
}

void CursesTerminal::State::ShowCursor(const ScreenImage& img) {
  const CursorShape& c = img.cursor;
  int mode = 1;
  if (!c.visible || (c.start & 0x20) != 0) {
    mode = 0;
  } else if (c.start + 3 <= c.end && very_visible) {
    mode = 2;  // a block: scan lines 0 to 7, 0 to 13, ...
  }
  if (mode != cursor_mode) {
    curs_set(mode);
    cursor_mode = mode;
  }
  int row = img.cursor_row < 0              ? 0
            : img.cursor_row >= kScreenRows ? kScreenRows - 1
                                            : img.cursor_row;
  int col = img.cursor_col < 0              ? 0
            : img.cursor_col >= kScreenCols ? kScreenCols - 1
                                            : img.cursor_col;
  wmove(stdscr, row, col);
}

void CursesTerminal::State::PaintTooSmall() {
  werase(stdscr);
  char text[200];
  std::snprintf(text, sizeof text,
                "This program needs a terminal of at least 80 columns and 25 rows; this one has "
                "%d columns and %d rows. Please make the window larger.",
                cols, rows);
  // Word-wrapped to the width there is.
  const std::string message = text;
  const int width = cols > 1 ? cols - 1 : 1;
  int row = 0;
  size_t pos = 0;
  while (pos < message.size() && row < rows) {
    size_t end = pos + static_cast<size_t>(width);
    if (end >= message.size()) {
      end = message.size();
    } else {
      const size_t blank = message.rfind(' ', end);
      if (blank != std::string::npos && blank > pos) end = blank;
    }
    mvwaddnstr(stdscr, row, 0, message.c_str() + pos, static_cast<int>(end - pos));
    pos = end;
    while (pos < message.size() && message[pos] == ' ') ++pos;
    ++row;
  }
  if (cursor_mode != 0) {
    curs_set(0);
    cursor_mode = 0;
  }
  wrefresh(stdscr);
  showing_message = true;
  drawn_valid = false;
}

void CursesTerminal::State::Paint() {
  Select();
  if (too_small) {
    PaintTooSmall();
    return;
  }
  if (showing_message) {
    werase(stdscr);
    showing_message = false;
    drawn_valid = false;
  }
  if (!have_image) {
    wrefresh(stdscr);
    return;
  }
  for (int i = 0; i < kScreenCells; ++i) {
    if (!drawn_valid || drawn[i] != image.cells[i]) {
      PutCell(i / kScreenCols, i % kScreenCols, image.cells[i]);
    }
  }
  drawn = image.cells;
  drawn_valid = true;
  ShowCursor(image);
  wrefresh(stdscr);
}

void CursesTerminal::State::ReadSize() {
  winsize ws{};
  int r = LINES;
  int c = COLS;
  if (ioctl(options.out_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    r = ws.ws_row;
    c = ws.ws_col;
  }
  if (r != LINES || c != COLS) {
    resize_term(r, c);
    // What the terminal kept of the old screen after a resize is anyone's
    // guess: send it all again.
    clearok(curscr, TRUE);
  }
  rows = r;
  cols = c;
  too_small = rows < kScreenRows || cols < kScreenCols;
}

CursesTerminal::State::Wait CursesTerminal::State::WaitForInput(int timeout_ms) {
  pollfd fds[2] = {{options.in_fd, POLLIN, 0}, {-1, POLLIN, 0}};
  nfds_t count = 1;
  if (options.process_handlers && g_resize_pipe[0] >= 0) {
    fds[1].fd = g_resize_pipe[0];
    count = 2;
  }
  const int n = poll(fds, count, timeout_ms);
  if (n < 0) return errno == EINTR ? Wait::kResize : Wait::kClosed;
  if (n == 0) return Wait::kTimeout;
  if (count == 2 && (fds[1].revents & POLLIN)) {
    char drain[64];
    while (read(g_resize_pipe[0], drain, sizeof drain) > 0) {
    }
    return Wait::kResize;
  }
  if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
    char bytes[256];
    const ssize_t got = read(options.in_fd, bytes, sizeof bytes);
    if (got > 0) {
      decoder.Feed(std::string_view(bytes, static_cast<size_t>(got)));
      return Wait::kInput;
    }
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return Wait::kInput;
    return Wait::kClosed;
  }
  return Wait::kInput;
}

CursesTerminal::CursesTerminal(const CursesOptions& options) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.options = options;
  s.escape_delay_ms =
      options.escape_delay_ms > 0 ? options.escape_delay_ms : EscapeDelayMilliseconds();
  if (!isatty(options.out_fd)) {
    throw std::runtime_error(
        "the output is not a terminal (set ORVA_KEYS to a key script to run without one)");
  }
  if (options.process_handlers && g_screen != nullptr) {
    throw std::runtime_error("the terminal is already in use");
  }
  s.utf8 = ChooseUtf8Locale();

  const int out_fd = fcntl(options.out_fd, F_DUPFD_CLOEXEC, 3);
  const int in_fd = fcntl(options.in_fd, F_DUPFD_CLOEXEC, 3);
  s.out = out_fd >= 0 ? fdopen(out_fd, "w") : nullptr;
  s.in = in_fd >= 0 ? fdopen(in_fd, "r") : nullptr;
  if (s.out == nullptr || s.in == nullptr) {
    if (s.out != nullptr)
      fclose(s.out);
    else if (out_fd >= 0)
      close(out_fd);
    if (s.in != nullptr)
      fclose(s.in);
    else if (in_fd >= 0)
      close(in_fd);
    throw std::runtime_error("cannot open the terminal");
  }

  // curses installs handlers of its own for the signals whose handler is
  // the default when it starts. A real front end has put its own in place
  // first; on a test's pseudo-terminal placeholders keep curses out of the
  // process's signals.
  static constexpr int kCursesSignals[] = {SIGINT, SIGTERM, SIGTSTP, SIGWINCH};
  struct sigaction saved[4];
  if (options.process_handlers) {
    if (g_resize_pipe[0] < 0 && pipe2(g_resize_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
      g_resize_pipe[0] = g_resize_pipe[1] = -1;
    }
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = OnFatalSignal;
    for (int sig : kFatalSignals) {
      // A signal the process was told to ignore (nohup) stays ignored.
      sigaction(sig, nullptr, &g_previous[sig]);
      if (g_previous[sig].sa_handler != SIG_IGN) sigaction(sig, &sa, nullptr);
    }
    sa.sa_handler = OnResize;
    sa.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &sa, &g_previous[SIGWINCH]);
  } else {
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = IgnoreSignal;
    for (int i = 0; i < 4; ++i) sigaction(kCursesSignals[i], &sa, &saved[i]);
  }
  // The size is what the terminal reports, never LINES / COLUMNS of the
  // environment (stale after a resize) nor the terminal type's default.
  use_env(FALSE);
  use_tioctl(TRUE);

  const char* term = options.term_type.empty() ? nullptr : options.term_type.c_str();
  s.screen = newterm(term, s.out, s.in);

  if (!options.process_handlers) {
    for (int i = 0; i < 4; ++i) sigaction(kCursesSignals[i], &saved[i], nullptr);
  }
  if (s.screen == nullptr) {
    if (options.process_handlers) {
      for (int sig : kFatalSignals) sigaction(sig, &g_previous[sig], nullptr);
      sigaction(SIGWINCH, &g_previous[SIGWINCH], nullptr);
    }
    fclose(s.out);
    fclose(s.in);
    const char* name = term != nullptr ? term : std::getenv("TERM");
    throw std::runtime_error(std::string("cannot use the terminal type \"") +
                             (name != nullptr ? name : "") + "\"");
  }

  s.Select();
  s.AddTerminfoKeys();
  raw();
  noecho();
  nonl();
  keypad(stdscr, FALSE);
  intrflush(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  s.SetUpColours();
  s.SetUpGlyphs();
  // Under tmux and screen the very visible cursor only switches blinking and
  // leaves a hidden cursor hidden.
  s.very_visible = HasVeryVisibleCursor(tigetstr(const_cast<char*>("cvvis")),
                                        tigetstr(const_cast<char*>("cnorm")));
  s.ReadSize();
  const char* kmous = tigetstr(const_cast<char*>("kmous"));
  s.mouse = kmous != nullptr && kmous != reinterpret_cast<char*>(-1) && *kmous != '\0';
  if (options.process_handlers) {
    g_screen = s.screen;
    if (!g_exit_hook_installed) {
      std::atexit(OnExit);
      g_exit_hook_installed = true;
    }
  }
  s.Paint();
}

CursesTerminal::~CursesTerminal() {
  State& s = *state_;
  s.Select();
  s.SendMouse(false);
  if (!s.released) endwin();
  if (s.options.process_handlers) {
    g_screen = nullptr;
    for (int sig : kFatalSignals) sigaction(sig, &g_previous[sig], nullptr);
    sigaction(SIGWINCH, &g_previous[SIGWINCH], nullptr);
  }
  delscreen(s.screen);
  fclose(s.out);
  fclose(s.in);
}

void CursesTerminal::Present(const ScreenImage& image) {
  State& s = *state_;
  s.image = image;
  s.have_image = true;
  if (!s.released) {
    s.Paint();
    s.SendMouse(true);
  }
}

// The next key. With `may_wait` false only bytes already sent are looked
// at, except that an Esc is given the escape delay to become a sequence.
std::optional<Key> CursesTerminal::State::DecodeWithDelay(bool may_wait) {
  for (;;) {
    if (too_small) {
      decoder.Clear();  // keys typed at a screen that cannot be seen are dropped
    } else if (auto key = decoder.Next(false)) {
      return key;
    }
    const int timeout = decoder.Pending() ? escape_delay_ms : may_wait ? -1 : 0;
    switch (WaitForInput(timeout)) {
      case Wait::kInput:
        break;
      case Wait::kTimeout:
        if (!decoder.Pending()) return std::nullopt;
        if (auto key = decoder.Next(true)) return key;
        break;
      case Wait::kResize:
        ReadSize();
        Paint();
        break;
      case Wait::kClosed:
        throw KeysExhausted();
    }
  }
}

Key CursesTerminal::ReadKey() {
  State& s = *state_;
  s.Select();
  return *s.DecodeWithDelay(true);
}

std::optional<Key> CursesTerminal::PollKey() {
  State& s = *state_;
  s.Select();
  return s.DecodeWithDelay(false);
}

void CursesTerminal::Beep() {
  state_->Select();
  beep();
}

void CursesTerminal::Finish(const ScreenImage& image) {
  State& s = *state_;
  s.Select();
  s.SendMouse(false);
  if (!s.released) {
    endwin();
    s.released = true;
  }
  // The program's screen was on the alternate screen and is gone with it;
  // its text goes onto the normal screen, where the shell goes on.
  std::vector<std::string> lines;
  for (int row = 0; row < kScreenRows; ++row) {
    std::string line;
    size_t kept = 0;
    for (int col = 0; col < kScreenCols; ++col) {
      const Cell cell = image.cells[row * kScreenCols + col];
      const wchar_t w = s.hidden[cell.attr] ? L' ' : s.glyph[cell.ch];
      if (s.utf8) {
        AppendUtf8(static_cast<char32_t>(w), &line);
      } else {
        line += static_cast<char>(w < 0x80 ? w : L'?');
      }
      if (w != L' ') kept = line.size();
    }
    line.resize(kept);
    lines.push_back(line);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  size_t first = 0;
  while (first < lines.size() && lines[first].empty()) ++first;
  for (size_t i = first; i < lines.size(); ++i) {
    std::fputs(lines[i].c_str(), s.out);
    std::fputc('\n', s.out);
  }
  std::fflush(s.out);
}

std::vector<EnvironmentSetting> CursesTerminal::Release() {
  State& s = *state_;
  if (!s.released) {
    s.Select();
    s.SendMouse(false);
    endwin();
    s.released = true;
  }
  return {};
}

void CursesTerminal::Resume() {
  State& s = *state_;
  if (!s.released) return;
  s.released = false;
  s.decoder.Clear();
  Redraw();
  s.SendMouse(true);
}

void CursesTerminal::Redraw() {
  State& s = *state_;
  if (s.released) return;
  s.Select();
  clearok(curscr, TRUE);
  s.cursor_mode = -1;
  s.ReadSize();
  s.Paint();
}

void CursesTerminal::CheckSize() {
  State& s = *state_;
  s.Select();
  s.ReadSize();
  if (!s.released) s.Paint();
}

bool CursesTerminal::too_small() const { return state_->too_small; }
int CursesTerminal::colours() const { return state_->colours; }

std::unique_ptr<Terminal> MakeCursesTerminal() {
  return std::make_unique<CursesTerminal>(CursesOptions{});
}

}  // namespace orv
