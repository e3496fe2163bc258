/*
 * Compiles text descriptions of screen windows into one binary window file. CompileWindowFolder
 * checks the file names first, then walks the window numbers upwards; each number yields a
 * WindowSource, parsed from its file or built as a placeholder, and AppendWindowRecord adds it to
 * a growing byte image. Parsing has two phases: lines are collected first, and sizes, characters
 * and colours are resolved once the last line is read. The finished image goes through
 * BuildWindowTable before it is encoded, which tests limits on the image as a whole. The first
 * mistake ends the work with a message in the caller's error string.
 */
#include "formats/windowsource.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <sstream>

#include "formats/memoryimage.h"
#include "platform/cp437.h"
#include "platform/files.h"

namespace orv {
namespace {

// Splits a header line into words separated by blanks or tabs.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    // Trailing blanks bring the scan to the end of the line without a word. This test keeps that
    // empty word out, so a line of blanks gives an empty list.
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// The whole word has to be a number: "7x" stops short of the end, and an empty word or one too
// large for int sets ec. Each of these gives nullopt.
std::optional<int> Number(std::string_view word, int base = 10) {
  int value = 0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value, base);
  if (ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

// Parses one source and is used for a single Run, since line count, flags and collected rows are
// not reset. It holds views of the text and file name, so both must outlive the call.
class Parser {
 public:
  Parser(std::string_view text, std::string_view file_name, std::string* error)
      : text_(text), file_(file_name), error_(error) {}

  std::optional<WindowSource> Run();

 private:
  // Returns false so that Header and Row can return its result directly. Run ignores the result
  // and returns nullopt itself.
  bool Fail(const std::string& what) {
    *error_ = std::string(file_) + ":" + std::to_string(line_number_) + ": " + what;
    return false;
  }
  bool Header(std::string_view line);
  bool Row(std::string_view line, bool colours);

  std::string_view text_;
  std::string_view file_;
  std::string* error_;
  // The line Fail reports. It counts up while reading; afterwards Run sets it back to the stored
  // line of the row being checked.
  int line_number_ = 0;

  WindowSource window_;
  // Set when the keyword is met. These three lines are required; "save" and "attr" fall back to
  // the defaults in WindowSource.
  bool have_number_ = false, have_at_ = false, have_size_ = false;
  std::map<uint8_t, uint8_t> legend_;  // colour letter -> attribute
  // Rows of the drawing and of the colour map, each with its line number.
  std::vector<std::pair<std::u32string, int>> drawing_;
  std::vector<std::pair<std::u32string, int>> colours_;
  // Once set it stays set: later "|" rows go to colours_, and further header lines are refused.
  bool in_colours_ = false;
};

bool Parser::Header(std::string_view line) {
  const std::vector<std::string_view> w = Words(line);
  // Has to come before the in_colours_ test below, so that blank lines, including the empty one
  // after a final newline, are accepted after "colours" too.
  if (w.empty()) return true;
  const std::string_view key = w[0];
  // The keyword itself is w[0], hence n + 1. Callers put this before number() in an && chain,
  // because number() indexes w without a bounds check.
  auto want = [&](size_t n) {
    return w.size() == n + 1 ? true
                             : Fail("\"" + std::string(key) + "\" takes " + std::to_string(n) +
                                    " value" + (n == 1 ? "" : "s"));
  };
  auto number = [&](size_t i, int low, int high, int* out) {
    const std::optional<int> v = Number(w[i]);
    if (!v || *v < low || *v > high) {
      return Fail("\"" + std::string(w[i]) + "\" is not a number from " + std::to_string(low) +
                  " to " + std::to_string(high));
    }
    *out = *v;
    return true;
  };
  auto hex = [&](std::string_view word, uint8_t* out) {
    const std::optional<int> v = Number(word, 16);
    if (word.size() != 2 || !v) {
      return Fail("\"" + std::string(word) + "\" is not an attribute of two hex digits");
    }
    *out = static_cast<uint8_t>(*v);
    return true;
  };

  if (in_colours_) return Fail("only colour rows starting with \"|\" may follow \"colours\"");
  if (key == "window") {
    have_number_ = true;
    return want(1) && number(1, 1, 99, &window_.number);
  }
  if (key == "at") {
    have_at_ = true;
    return want(2) && number(1, 1, kScreenRows, &window_.row) &&
           number(2, 1, kScreenCols, &window_.column);
  }
  if (key == "size") {
    have_size_ = true;
    return want(2) && number(1, 1, kScreenRows, &window_.rows) &&
           number(2, 1, kScreenCols, &window_.columns);
  }
  if (key == "save") {
    return want(1) && number(1, 0, static_cast<int>(kWindowBufferBytes), &window_.save_offset);
  }
  if (key == "attr") {
    if (w.size() == 2) return hex(w[1], &window_.attr);
    // A colour letter must be a single byte, so an accented letter in UTF-8 is refused here. "."
    // is excluded because the colour map reads it as an unmarked cell.
    if (w.size() == 3 && w[1].size() == 1 && w[1] != "." && w[1] != "|") {
      uint8_t attr = 0;
      if (!hex(w[2], &attr)) return false;
      // A letter given twice keeps its last attribute, also for rows that came earlier, because
      // colours are looked up after reading ends.
      legend_[static_cast<uint8_t>(w[1][0])] = attr;
      return true;
    }
    return Fail("\"attr\" takes an attribute, or a colour letter and an attribute");
  }
  if (key == "colours" || key == "colors") {
    if (w.size() != 1) return Fail("\"colours\" stands alone on its line");
    in_colours_ = true;
    return true;
  }
  return Fail("\"" + std::string(key) + "\" is not understood");
}

bool Parser::Row(std::string_view line, bool colours) {
  size_t bad = 0;
  const std::optional<std::u32string> chars = DecodeUtf8(line.substr(1), &bad);
  // Two is added because the decoded part starts behind the "|" and the message counts bytes from
  // 1: offset 0 is byte 2 of the line.
  if (!chars) return Fail("the row is not valid UTF-8 (byte " + std::to_string(bad + 2) + ")");
  (colours ? colours_ : drawing_).emplace_back(*chars, line_number_);
  return true;
}

// Reads the lines, then checks the header values against each other, then fills the cells. Cells
// wait until the end because an "attr" line may follow the drawing rows it applies to.
std::optional<WindowSource> Parser::Run() {
  size_t start = 0;
  while (start <= text_.size()) {
    size_t end = text_.find('\n', start);
    if (end == std::string_view::npos) end = text_.size();
    std::string_view line = text_.substr(start, end - start);
    // Accepts files with CR LF line ends; a CR left in place would become part of the last word or
    // of the row.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++line_number_;
    start = end + 1;
    if (!line.empty() && line[0] == '|') {
      if (!Row(line, in_colours_)) return std::nullopt;
      continue;
    }
    if (!line.empty() && line[0] == '#') continue;
    if (!Header(line)) return std::nullopt;
    // Text ending in a newline has one more, empty line, and the loop stops after it. If the last
    // line is a row or a comment, start is already past the end and the loop condition stops it.
    if (end == text_.size()) break;
  }

  line_number_ = 1;
  if (!have_number_ || !have_at_ || !have_size_) {
    Fail(std::string("the \"") +
         (!have_number_ ? "window"
          : !have_at_   ? "at"
                        : "size") +
         "\" line is missing");
    return std::nullopt;
  }
  // The last row is row + rows - 1: a window at row 21 with 6 rows would end at row 26, one too
  // many for 25.
  if (window_.row + window_.rows - 1 > kScreenRows ||
      window_.column + window_.columns - 1 > kScreenCols) {
    Fail("window " + std::to_string(window_.number) + " at row " + std::to_string(window_.row) +
         ", column " + std::to_string(window_.column) + " with " + std::to_string(window_.rows) +
         " x " + std::to_string(window_.columns) + " cells does not fit on the 80 x 25 screen");
    return std::nullopt;
  }
  const size_t rows = static_cast<size_t>(window_.rows);
  if (drawing_.size() > rows) {
    // Index rows is the first row beyond the window's height, so the message points at that line
    // and not at the end of the file.
    line_number_ = drawing_[rows].second;
    Fail("the drawing has more rows than the window's " + std::to_string(rows));
    return std::nullopt;
  }
  if (colours_.size() > rows) {
    line_number_ = colours_[rows].second;
    Fail("the colour map has more rows than the window's " + std::to_string(rows));
    return std::nullopt;
  }
  if (drawing_.empty()) {
    if (!colours_.empty()) {
      line_number_ = colours_.front().second;
      Fail("a colour map needs a drawing");
      return std::nullopt;
    }
    // Leaving cells empty is what makes drawn() false; AppendWindowRecord then supplies the frame
    // and label.
    return window_;
  }

  const size_t width = static_cast<size_t>(window_.columns);
  // Each cell starts as a blank in the window's own attribute, so short rows and missing rows need
  // no further work. As both sizes are at least 1, even one empty "|" row makes the window count
  // as drawn.
  window_.cells.assign(static_cast<size_t>(window_.rows) * width, Cell{' ', window_.attr});
  for (size_t r = 0; r < drawing_.size(); ++r) {
    line_number_ = drawing_[r].second;
    const std::u32string& row = drawing_[r].first;
    if (row.size() > width) {
      Fail("the row has " + std::to_string(row.size()) + " characters, the window " +
           std::to_string(width) + " columns");
      return std::nullopt;
    }
    for (size_t c = 0; c < row.size(); ++c) {
      const std::optional<uint8_t> b = UnicodeToCp437(row[c]);
      if (!b) {
        std::ostringstream code;
        // The cast is needed to print a number: C++20 deletes the output of char32_t to a narrow
        // stream. A tab comes out as U+9.
        code << std::hex << std::uppercase << static_cast<uint32_t>(row[c]);
        Fail("the character U+" + code.str() + " in column " + std::to_string(c + 1) +
             " has no code page 437 glyph");
        return std::nullopt;
      }
      window_.cells[r * width + c].ch = *b;
    }
  }
  // Colour rows are limited by the window's height, not by the number of drawn rows, so they can
  // also colour blank rows below the drawing.
  for (size_t r = 0; r < colours_.size(); ++r) {
    line_number_ = colours_[r].second;
    const std::u32string& row = colours_[r].first;
    if (row.size() > width) {
      Fail("the colour row is longer than the window's " + std::to_string(width) + " columns");
      return std::nullopt;
    }
    for (size_t c = 0; c < row.size(); ++c) {
      const char32_t mark = row[c];
      if (mark == U' ' || mark == U'.') continue;
      // Without the range test the cast would fold other characters onto ASCII letters: U+0148
      // would become 0x48 and pass as "H".
      const auto it = mark < 0x80 ? legend_.find(static_cast<uint8_t>(mark)) : legend_.end();
      if (it == legend_.end()) {
        Fail("the colour letter in column " + std::to_string(c + 1) + " has no \"attr\" line");
        return std::nullopt;
      }
      window_.cells[r * width + c].attr = it->second;
    }
  }
  return window_;
}

std::string TwoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// The source of a window that has no file: a placeholder of the given place
// and size.
WindowSource Missing(int number, int row, int column, int rows, int columns, int save) {
  // Neither cells nor attr is set: the window counts as not drawn and keeps the default attribute
  // 07.
  WindowSource w;
  w.number = number;
  w.row = row;
  w.column = column;
  w.rows = rows;
  w.columns = columns;
  w.save_offset = save;
  return w;
}

// nullopt means the window has no fixed offset and may state its own.
std::optional<int> FixedSaveOffsetOf(int number) {
  for (const auto& f : kContactFixedSaveOffsets) {
    if (f.window == number) return f.save_offset;
  }
  return std::nullopt;
}

}  // namespace

std::optional<WindowSource> ParseWindowSource(std::string_view text, std::string_view file_name,
                                              std::string* error) {
  return Parser(text, file_name, error).Run();
}

// Draws the frame first and the label over it, so in a window of two rows the label replaces part
// of the top edge. Negative sizes count as 0 and give an empty result.
std::vector<Cell> PlaceholderCells(int number, int rows, int columns, uint8_t attr) {
  const size_t w = static_cast<size_t>(std::max(columns, 0));
  std::vector<Cell> cells(static_cast<size_t>(std::max(rows, 0)) * w, Cell{' ', attr});
  if (cells.empty()) return cells;
  auto at = [&](int r, int c) -> Cell& { return cells[static_cast<size_t>(r) * w + c]; };
  const int last_row = rows - 1;
  const int last_col = columns - 1;
  if (rows >= 2 && columns >= 2) {
    // Edges leave out the corners, which are set below. In a 2 x 2 box both loops do nothing and
    // just the four corners remain.
    for (int c = 1; c < last_col; ++c) at(0, c).ch = at(last_row, c).ch = 0xC4;  // ─
    for (int r = 1; r < last_row; ++r) at(r, 0).ch = at(r, last_col).ch = 0xB3;  // │
    at(0, 0).ch = 0xDA;                                                          // ┌
    at(0, last_col).ch = 0xBF;                                                   // ┐
    at(last_row, 0).ch = 0xC0;                                                   // └
    at(last_row, last_col).ch = 0xD9;                                            // ┘
  }
  // The label goes inside the frame on the first inner row, or on the top
  // edge when the window has no inside.
  const std::string label = "Window " + TwoDigits(number);
  const bool framed = rows >= 2 && columns >= 2;
  const int label_row = rows >= 3 ? 1 : 0;
  const int first = framed ? 1 : 0;
  // Columns left for the label: 12 columns with a frame leave 10, enough for the 9 characters of
  // "Window 07"; an unframed row of 5 shows "Windo".
  const int room = framed ? columns - 2 : columns;
  for (int k = 0; k < room && k < static_cast<int>(label.size()); ++k) {
    at(label_row, first + k).ch = static_cast<uint8_t>(label[static_cast<size_t>(k)]);
  }
  return cells;
}

void AppendWindowRecord(const WindowSource& window, std::vector<uint8_t>* image) {
  // A screen row is 80 cells of 2 bytes, hence 160. Row 12, column 1 becomes 11 * 160 = 1760. The
  // source counts from 1, the offset from 0.
  AppendRecordHeader(
      WindowRecordHeader{
          .word0 = static_cast<uint16_t>(window.number),
          .word1 = 0,
          .save_offset = static_cast<uint16_t>(window.save_offset),
          .screen_offset = static_cast<uint16_t>((window.row - 1) * 160 + (window.column - 1) * 2),
          .rows = static_cast<uint16_t>(window.rows),
          .columns = static_cast<uint16_t>(window.columns),
      },
      image);
  const std::vector<Cell> cells =
      window.drawn() ? window.cells
                     : PlaceholderCells(window.number, window.rows, window.columns, window.attr);
  // Each cell takes two bytes, character before attribute, so a 9 x 22 window adds 396 bytes after
  // its header.
  for (const Cell& c : cells) {
    image->push_back(c.ch);
    image->push_back(c.attr);
  }
}

std::optional<CompiledWindows> CompileWindowFolder(const std::string& folder, ProgramKind kind,
                                                   std::string* error) {
  const int count = WindowCount(kind);
  const std::string file_name(WindowFileName(kind));

  if (!FolderExists(folder)) {
    *error = folder + ": no such folder of window sources";
    return std::nullopt;
  }
  std::string reason;
  const std::optional<std::vector<std::string>> names = ListFolder(folder, &reason);
  if (!names) {
    *error = folder + ": " + reason;
    return std::nullopt;
  }
  for (const std::string& name : *names) {
    // The length test comes first because size() - 4 would wrap around for shorter names. Other
    // files, such as a README.md, are passed over.
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".win") != 0 || name == ".win") {
      continue;
    }
    // Six characters are two digits plus ".win", so "5.win" is refused although 5 is in range.
    const std::optional<int> n = name.size() == 6 ? Number(name.substr(0, 2)) : std::nullopt;
    if (!n || *n < 1 || *n > count) {
      *error = JoinPath(folder, name) + ": not a window source of " + file_name +
               " (the names are 01.win to " + TwoDigits(count) + ".win)";
      return std::nullopt;
    }
  }

  CompiledWindows out;
  std::vector<uint8_t> image;
  // Adds one record per number in ascending order, whether or not a source exists.
  for (int number = 1; number <= count; ++number) {
    const std::string path = JoinPath(folder, TwoDigits(number) + ".win");
    WindowSource window;
    // A folder named like a source does not count as absent; it goes on to the read below instead
    // of quietly becoming a placeholder.
    if (!FileExists(path) && !FolderExists(path)) {
      if (kind == ProgramKind::kSystemMenu) {
        const SystemMenuWindow& f = kSystemMenuWindows[static_cast<size_t>(number - 1)];
        window = Missing(number, f.row, f.column, f.rows, f.columns, 0);
      } else {
        // Takes the fixed save offset where there is one, so the placeholder passes the same check
        // as a parsed source further down.
        window = Missing(number, 1, 1, 3, 16, FixedSaveOffsetOf(number).value_or(0));
      }
      out.notes.push_back(file_name + ": window " + std::to_string(number) +
                          " has no source; a placeholder takes its place");
    } else {
      const std::optional<std::vector<uint8_t>> bytes = ReadFileBytes(path);
      if (!bytes) {
        *error = path + ": cannot be read";
        return std::nullopt;
      }
      const std::string text(bytes->begin(), bytes->end());
      std::optional<WindowSource> parsed = ParseWindowSource(text, path, error);
      if (!parsed) return std::nullopt;
      window = std::move(*parsed);
      if (window.number != number) {
        *error = path + ": holds window " + std::to_string(window.number) + ", not window " +
                 std::to_string(number);
        return std::nullopt;
      }
      if (!window.drawn()) {
        out.notes.push_back(file_name + ": window " + std::to_string(number) +
                            " is not drawn yet; a placeholder takes its place");
      }
    }

    const std::string who = path + ": window " + std::to_string(number);
    if (kind == ProgramKind::kSystemMenu) {
      const SystemMenuWindow& f = kSystemMenuWindows[static_cast<size_t>(number - 1)];
      if (window.row != f.row || window.column != f.column || window.rows != f.rows ||
          window.columns != f.columns || window.save_offset != 0) {
        *error = who + " must be at " + std::to_string(f.row) + " " + std::to_string(f.column) +
                 " with size " + std::to_string(f.rows) + " " + std::to_string(f.columns) +
                 " and save 0, as the system menu's fixed table has it";
        return std::nullopt;
      }
    } else if (const std::optional<int> fixed = FixedSaveOffsetOf(number);
               fixed && window.save_offset != *fixed) {
      *error = who + " states save offset " + std::to_string(window.save_offset) +
               ", but the contact manager always saves it at " + std::to_string(*fixed);
      return std::nullopt;
    }
    AppendWindowRecord(window, &image);
  }

  WindowTable table;
  // The table is dropped afterwards; the call serves to test the assembled image, for example
  // whether it reaches into the save area.
  const WindowLoad check = BuildWindowTable(kind, image, file_name, &table);
  if (!check.ok()) {
    *error = check.message;
    return std::nullopt;
  }
  out.file = EncodeMemoryImage(MemoryImage{.load_segment = 0, .load_offset = 0, .data = image});
  return out;
}

}  // namespace orv
