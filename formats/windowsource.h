#pragma once
// The readable source of the window files, and the compiler that turns a
// folder of sources into ORVANTIS.WIN or ORVAMENU.WIN.
//
// One file NN.win per window (NN its two-digit number), UTF-8 text:
//
//   # Pull-down of menu section 1          lines starting with "#" are comments
//   window 2                               the window's number
//   at 12 1                                top-left row and column (1-based)
//   size 9 22                              rows and columns
//   save 0                                 save offset in bytes (optional, 0)
//   attr 1F                                attribute of unmarked cells (hex, optional, 07)
//   attr H 70                              attribute of cells marked H in the colour map
//   |┌────────────────────┐               one line per row of the drawing: "|" and
//   |│ Files Table        │               the characters; short rows and missing rows
//   |└────────────────────┘               are filled with blanks
//   colours                                optional colour map, after the drawing:
//   |  HHHHHHHHHHHHHHHHHH                  one letter per cell ("." or blank: unmarked)
//
// The drawing's characters must exist in code page 437 (box characters,
// triangles, arrows, accented letters all do). A source without any
// drawing row is a window not drawn yet: the compiler fills it with a
// placeholder, a plain frame with the window's number.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/windowfile.h"
#include "platform/terminal.h"

namespace orv {

struct WindowSource {
  int number = 0;
  int row = 1;  // top-left cell
  int column = 1;
  int rows = 0;
  int columns = 0;
  int save_offset = 0;
  uint8_t attr = 0x07;  // attribute of unmarked cells
  // rows x columns cells, row by row; empty when the source has no drawing.
  std::vector<Cell> cells;

  bool drawn() const { return !cells.empty(); }
};

// Parses one source. nullopt, with "FILE:LINE: what is wrong" in `*error`,
// when a line is not understood, a number is out of range, a drawing or
// colour row is too long, there are more rows than the size says, a
// character has no code page 437 glyph, or a colour letter has no "attr"
// line.
std::optional<WindowSource> ParseWindowSource(std::string_view text, std::string_view file_name,
                                              std::string* error);

// The placeholder of a window not drawn yet: a single-line frame in `attr`
// with "Window NN" in its first row (as much of it as fits), blank inside.
std::vector<Cell> PlaceholderCells(int number, int rows, int columns, uint8_t attr);

// Appends the window's record (header, then cells) to `image`. A window
// without a drawing gets its placeholder. Header word 0 holds the window
// number, word 1 is 0.
void AppendWindowRecord(const WindowSource& window, std::vector<uint8_t>* image);

// Result of compiling a folder of sources.
struct CompiledWindows {
  std::vector<uint8_t> file;       // the whole window file (memory image)
  std::vector<std::string> notes;  // windows filled with placeholders, one line each
};

// Compiles the sources NN.win (NN = 01 .. WindowCount(kind)) of `folder`
// into the window file of `kind`. A window without a source, or whose
// source has no drawing, becomes a placeholder; for the system menu a
// missing source takes its place and size from the fixed table, for the
// contact manager a 3 x 16 box at the top-left corner.
//
// Refused (nullopt, with the reason in `*error`, naming the file and
// window) when a source does not parse or carries another window's number,
// a window does not fit on the 80 x 25 screen, a system-menu window differs
// from the fixed table, a contact-manager window states a save offset other
// than its fixed one, the image would reach into the save area, or a save
// place would run past the end of the buffer. Files whose names are not
// NN.win with NN in range are refused as well, so that a misnamed window
// does not silently become a placeholder.
std::optional<CompiledWindows> CompileWindowFolder(const std::string& folder, ProgramKind kind,
                                                   std::string* error);

}  // namespace orv
