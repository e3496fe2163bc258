#pragma once
// A print job on paper, as a PDF: the bytes a dot-matrix printer of the
// Epson kind would receive (after the device's line width, see
// platform/printer.h) are put on US Letter pages the way it would print
// them, and the pages are written as a PDF.
//
// The page: 66 lines of 6 to the inch between margins of a quarter inch
// (the printer's 11-inch form), 80 columns in 8 inches, or 132 in the same
// 8 inches on a line printed in compressed mode, in a monospaced font
// (DejaVu Sans Mono, else the system's monospace) whose glyphs fill their
// cell, so that the box characters of code page 437 join up. Bytes from 32
// up are code page 437 characters (accented letters, box characters,
// shades, Greek and mathematical signs) and are written as their Unicode
// characters, so the text can be searched and copied.
//
// What moves the print head:
//   CR          column 0                 LF   next line, column 0
//   FF          next page                BS   one column back
//   HT          next multiple of 8       a 67th line starts a new page
// A character printed over another (after BS or CR) makes it bold when it
// is the same character, underlines it when one of the two is "_", and
// else replaces it.
//
// Printer commands (other control bytes and unknown escapes print nothing):
//   SI, ESC SI  compressed on            DC2        compressed off
//   ESC E, ESC G  bold on                ESC F, ESC H  bold off
//   ESC - n     underline on (n 1 or "1") or off (n 0 or "0")
//   ESC 4       italic on                ESC 5      italic off
//   ESC ! n     print mode: 04h compressed, 08h bold, 40h italic,
//               80h underline
//   ESC W n     double width (taken, printed at single width)
//   ESC @       everything back to normal
// A line is printed compressed when compressed mode was on at its first
// character, or when it holds more than 80 characters (a report printed
// with a wide code of another printer language must not run off the page).
//
// A page ends at FF or after its 66th line; the page after the last FF is
// printed only when something is on it, and a job of bytes that printed
// nothing still gives one blank page.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace orv {

class PdfJob {
 public:
  // Lines of a page, columns of a line.
  static constexpr int kPageLines = 66;
  static constexpr int kNormalColumns = 80;
  static constexpr int kCompressedColumns = 132;

  // Writes the PDF to `fd` (not closed here) as pages are finished.
  explicit PdfJob(int fd);
  ~PdfJob();
  PdfJob(const PdfJob&) = delete;
  PdfJob& operator=(const PdfJob&) = delete;

  // Prints `bytes`. 0, or the errno of the write that failed; after a
  // failure nothing more is written.
  int Feed(std::string_view bytes);
  // Prints the last page and completes the PDF. 0 or the errno of the
  // failed write (EIO when the PDF library failed in another way).
  int Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace orv
