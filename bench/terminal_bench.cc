// Bytes the curses front end sends to the terminal: for one character typed
// into a field, for a full-screen window replacing another, and for a full
// repaint of the same screen. The front end runs on a pseudo-terminal so
// that every byte can be counted; the counters are bytes per operation.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/terminal_curses.h"
#include "tests/pseudoterminal.h"

namespace orv {
namespace {

void Put(ScreenImage& image, int row, int col, std::string_view text, uint8_t attr) {
  for (size_t i = 0; i < text.size() && col + static_cast<int>(i) < kScreenCols; ++i) {
    image.cells[row * kScreenCols + col + static_cast<int>(i)] =
        Cell{static_cast<uint8_t>(text[i]), attr};
  }
}

// A framed full-screen window in the style of the client screen: a double
// frame, labels and empty fields. `variant` changes labels, colours and
// field places so that two variants differ nearly everywhere.
ScreenImage Window(int variant) {
  ScreenImage image;
  const uint8_t frame = variant == 0 ? 0x1F : 0x3F;
  const uint8_t label = variant == 0 ? 0x1E : 0x30;
  const uint8_t field = variant == 0 ? 0x70 : 0x0F;
  for (Cell& c : image.cells) c = Cell{' ', frame};
  Put(image, 0, 0, "\xc9" + std::string(78, '\xcd') + "\xbb", frame);
  for (int r = 1; r < 23; ++r) {
    Put(image, r, 0, "\xba", frame);
    Put(image, r, 79, "\xba", frame);
  }
  Put(image, 23, 0, "\xc8" + std::string(78, '\xcd') + "\xbc", frame);
  Put(image, 1, 30, variant == 0 ? "CLIENT INFORMATION" : "CALL LIST CONTROL", label);
  for (int r = 3; r < 22; ++r) {
    const int col = variant == 0 ? 2 : 4 + r % 3;
    Put(image, r, col, variant == 0 ? "Company name:" : "Contact", label);
    Put(image, r, col + 15, std::string(30 + (r + variant) % 9, '_'), field);
  }
  Put(image, 24, 0, std::string(80, ' '), 0x70);
  Put(image, 24, 1, "F1 Help  F2 Call  F3 Notes  Esc Menu", 0x70);
  image.cursor_row = 3;
  image.cursor_col = 17;
  return image;
}

struct Station {
  Station() : pty(25, 80) {
    CursesOptions options;
    options.in_fd = pty.terminal_fd();
    options.out_fd = pty.terminal_fd();
    options.term_type = "xterm-256color";
    options.process_handlers = false;
    terminal = std::make_unique<CursesTerminal>(options);
    pty.TakeOutput();
  }
  size_t Show(const ScreenImage& image) {
    terminal->Present(image);
    return pty.TakeOutput().size();
  }
  PseudoTerminal pty;
  std::unique_ptr<CursesTerminal> terminal;
};

void BM_TypeOneCharacter(benchmark::State& state) {
  Station station;
  ScreenImage image = Window(0);
  station.Show(image);
  size_t bytes = 0;
  int64_t n = 0;
  for (auto _ : state) {
    const int pos = static_cast<int>(n % 30);
    const char c = static_cast<char>('A' + (n / 30) % 26);
    Put(image, 3, 17 + pos, std::string(1, c), 0x70);
    image.cursor_col = 17 + (pos + 1) % 30;
    bytes += station.Show(image);
    ++n;
  }
  state.counters["bytes"] = benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(n));
}
BENCHMARK(BM_TypeOneCharacter);

void BM_ShowFullScreenWindow(benchmark::State& state) {
  Station station;
  const ScreenImage windows[2] = {Window(0), Window(1)};
  station.Show(windows[0]);
  size_t bytes = 0;
  int64_t n = 0;
  for (auto _ : state) bytes += station.Show(windows[++n % 2]);
  state.counters["bytes"] = benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(n));
}
BENCHMARK(BM_ShowFullScreenWindow);

// A 9 x 22 pop-up menu shown over the client screen and hidden again, as the
// pull-down menus are: bytes per show or hide.
void BM_ShowPopUp(benchmark::State& state) {
  Station station;
  const ScreenImage base = Window(0);
  ScreenImage popped = base;
  Put(popped, 11, 5, "\xda" + std::string(20, '\xc4') + "\xbf", 0x70);
  for (int r = 12; r < 19; ++r) {
    Put(popped, r, 5, "\xb3 Menu item " + std::to_string(r - 11) + "        \xb3", 0x70);
  }
  Put(popped, 19, 5, "\xc0" + std::string(20, '\xc4') + "\xd9", 0x70);
  station.Show(base);
  size_t bytes = 0;
  int64_t n = 0;
  for (auto _ : state) bytes += station.Show(++n % 2 ? popped : base);
  state.counters["bytes"] = benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(n));
}
BENCHMARK(BM_ShowPopUp);

void BM_FullRepaint(benchmark::State& state) {
  Station station;
  const ScreenImage image = Window(0);
  station.Show(image);
  size_t bytes = 0;
  int64_t n = 0;
  for (auto _ : state) {
    station.terminal->Redraw();
    bytes += station.pty.TakeOutput().size();
    ++n;
  }
  state.counters["bytes"] = benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(n));
}
BENCHMARK(BM_FullRepaint);

}  // namespace
}  // namespace orv

BENCHMARK_MAIN();
