// winview: shows windows of a window file the way a program would show
// them, and prints the resulting 25 x 80 screen.
//
//   winview [--attr] [--colour] [--system-menu] FILE WINDOW...
//
// Each WINDOW is a window number, shown with the screen kit's ShowWindow in
// the order given over a cleared screen; "-N" hides window N again (so that
// the save places of windows open together can be checked). The screen is
// printed as 25 lines of UTF-8. --attr adds two grids of the same shape:
// the background digit and the foreground digit of every cell's attribute
// in hex. --colour prints the screen with ANSI colours instead, for a look
// in a real terminal. --system-menu reads FILE as the system menu's window
// file (its fixed table) instead of the contact manager's.
//
// Exit status 0 when the file loaded and every window exists, 1 when not,
// 2 on bad usage.

#include <cstdio>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "ui/screen.h"

namespace {

void PrintAttributeGrid(const orv::VideoBuffer& video, const char* title, bool background) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::printf("%s\n", title);
  for (int row = 1; row <= orv::kScreenRows; ++row) {
    std::string line;
    for (int column = 1; column <= orv::kScreenCols; ++column) {
      const uint8_t attr = video.CellAt(row, column).attr;
      line += kHex[background ? attr >> 4 : attr & 0x0F];
    }
    std::printf("%s\n", line.c_str());
  }
}

// The PC colour of a 4-bit colour number as an ANSI colour index: the PC
// counts blue as 1 and red as 4, ANSI the other way round.
int AnsiColour(int pc) {
  static constexpr int kMap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kMap[pc & 7];
}

void PrintInColour(const orv::VideoBuffer& video) {
  for (int row = 1; row <= orv::kScreenRows; ++row) {
    std::string line;
    int last = -1;
    for (int column = 1; column <= orv::kScreenCols; ++column) {
      const orv::Cell cell = video.CellAt(row, column);
      if (cell.attr != last) {
        const int fg = cell.attr & 0x0F;
        const int bg = (cell.attr >> 4) & 0x07;
        line += "\x1b[0;" + std::to_string((fg & 8 ? 90 : 30) + AnsiColour(fg)) + ";" +
                std::to_string(40 + AnsiColour(bg)) + (cell.attr & 0x80 ? ";5" : "") + "m";
        last = cell.attr;
      }
      orv::AppendUtf8(orv::Cp437ToUnicode(cell.ch), &line);
    }
    line += "\x1b[0m";
    std::printf("%s%s", line.c_str(), row < orv::kScreenRows ? "\n" : "");
  }
  std::fflush(stdout);
}

int Usage() {
  std::fprintf(stderr, "usage: winview [--attr] [--colour] [--system-menu] FILE WINDOW...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool attributes = false;
  bool colour = false;
  orv::ProgramKind kind = orv::ProgramKind::kContactManager;
  int arg = 1;
  for (; arg < argc && argv[arg][0] == '-' && argv[arg][1] == '-'; ++arg) {
    const std::string option = argv[arg];
    if (option == "--attr") {
      attributes = true;
    } else if (option == "--colour" || option == "--color") {
      colour = true;
    } else if (option == "--system-menu") {
      kind = orv::ProgramKind::kSystemMenu;
    } else {
      return Usage();
    }
  }
  if (argc - arg < 2) return Usage();
  const std::string path = argv[arg++];

  orv::VideoBuffer video;
  orv::ScreenKit kit(video, kind == orv::ProgramKind::kSystemMenu ? orv::kSystemMenuScreen
                                                                  : orv::kContactManagerScreen);
  const orv::WindowLoad load = kit.LoadWindows(path);
  if (!load.ok()) {
    std::fprintf(stderr, "winview: %s\n", load.message.c_str());
    return 1;
  }
  for (; arg < argc; ++arg) {
    const std::string word = argv[arg];
    const bool hide = !word.empty() && word[0] == '-';
    int number = 0;
    try {
      number = std::stoi(hide ? word.substr(1) : word);
    } catch (const std::exception&) {
      return Usage();
    }
    if (!(hide ? kit.HideWindow(number) : kit.ShowWindow(number))) {
      std::fprintf(stderr, "winview: %s has no window %d\n", path.c_str(), number);
      return 1;
    }
  }

  if (colour) {
    PrintInColour(video);
    return 0;
  }
  std::printf("%s", video.Utf8Lines().c_str());
  if (attributes) {
    PrintAttributeGrid(video, "background", true);
    PrintAttributeGrid(video, "foreground", false);
  }
  return 0;
}
