/*
 * Turns a stream of printer bytes into PDF pages. Feed passes the bytes one by one to a state
 * machine that moves the print head, switches modes and strikes characters into a grid of cells
 * held in memory. Nothing is drawn until a page ends; then Pango lays out each line, cairo draws
 * it, and the PDF data leaves through a callback that writes to the descriptor. The first write
 * error is remembered and stops further output. Finish must come last, as it prints the open page
 * and completes the PDF.
 */
#include "platform/pdfjob.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/cp437.h"
#include "platform/printer.h"

namespace orv {

namespace {

// US Letter in points, a quarter inch of margin all round.
constexpr double kPageWidth = 612;
constexpr double kPageHeight = 792;
constexpr double kMargin = 18;
// 756 points over 66 lines, about 11.45 points a line. The text width is 576 points: 7.2 a column
// at 80 columns, about 4.36 at 132.
constexpr double kLinePitch = (kPageHeight - 2 * kMargin) / PdfJob::kPageLines;
constexpr double kTextWidth = kPageWidth - 2 * kMargin;

// Bits of Cell::style. They differ from the bits of ESC !, which EscapeParameter translates one by
// one.
constexpr uint8_t kBold = 1;
constexpr uint8_t kUnderline = 2;
constexpr uint8_t kItalic = 4;

struct Cell {
  char32_t ch = U' ';
  uint8_t style = 0;
};

struct Line {
  std::vector<Cell> cells;
  bool compressed = false;  // fixed by its first character
  bool started = false;
};

// Puts `ch` in `cell` as a character printed over what is there.
void Strike(Cell& cell, char32_t ch, uint8_t style) {
  // The order of the tests matters. A blank cell takes anything, even a styled blank, which is how
  // underlined spaces survive. Equal characters are tested before "_", so "_" struck twice turns
  // bold rather than underlined.
  if (cell.ch == U' ') {
    cell = {ch, style};
  } else if (ch == U' ') {
    // a blank prints nothing over a character
  } else if (ch == cell.ch) {
    cell.style |= style | kBold;
  } else if (ch == U'_') {
    cell.style |= style | kUnderline;
  } else if (cell.ch == U'_') {
    // The letter replaces the underscore but keeps the style already there, so "_" then "a" gives
    // the same underlined "a" as the other order.
    cell = {ch, static_cast<uint8_t>(cell.style | style | kUnderline)};
  } else {
    cell = {ch, style};
  }
}

}  // namespace

struct PdfJob::State {
  int fd;
  int write_errno = 0;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  PangoLayout* layout = nullptr;
  // How a layout's text maps onto a cell: scales and the offset of the
  // cell's top in layout units, for normal and compressed lines.
  double scale_y = 1;
  double top_offset = 0;
  double scale_x[2] = {1, 1};

  std::vector<Line> page = std::vector<Line>(kPageLines);
  int row = 0;
  int column = 0;
  bool page_used = false;  // a character printed on the page
  int pages = 0;
  bool finished = false;

  // Print modes.
  bool compressed = false;
  uint8_t style = 0;
  // Escape sequence in progress: 0 none, 1 after ESC, else the command
  // letter waiting for its parameter byte.
  int escape = 0;

  static cairo_status_t WriteOut(void* closure, const unsigned char* data, unsigned int length) {
    auto* s = static_cast<State*>(closure);
    // Once a write has failed, later data is refused, so the file gets no gap and the first errno
    // is kept.
    if (s->write_errno != 0) return CAIRO_STATUS_WRITE_ERROR;
    // write may take only part of the data, so the rest is offered again; an interrupted call is
    // simply repeated.
    while (length > 0) {
      const ssize_t n = ::write(s->fd, data, length);
      if (n < 0) {
        if (errno == EINTR) continue;
        s->write_errno = errno;
        return CAIRO_STATUS_WRITE_ERROR;
      }
      data += n;
      length -= static_cast<unsigned>(n);
    }
    return CAIRO_STATUS_SUCCESS;
  }

  explicit State(int out) : fd(out) {
    // The surface keeps this pointer for its callback, so the State must stay at one address;
    // PdfJob holds it on the heap.
    surface = cairo_pdf_surface_create_for_stream(&State::WriteOut, this, kPageWidth, kPageHeight);
    cr = cairo_create(surface);
    layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font =
        pango_font_description_from_string("DejaVu Sans Mono, monospace 10");
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    // The full block fills its cell: its ink gives the vertical scale and
    // where the cell's top lies; the advance of a character the width.
    pango_layout_set_text(layout, "\u2588", -1);
    PangoRectangle ink, logical;
    pango_layout_get_extents(layout, &ink, &logical);
    // The fallbacks of 10 and 6 avoid a division by zero when the font reports no size.
    const double ink_height = ink.height > 0 ? ink.height / double(PANGO_SCALE) : 10;
    const double advance = logical.width > 0 ? logical.width / double(PANGO_SCALE) : 6;
    scale_y = kLinePitch / ink_height;
    top_offset = ink.y / double(PANGO_SCALE);
    scale_x[0] = kTextWidth / kNormalColumns / advance;
    scale_x[1] = kTextWidth / kCompressedColumns / advance;
  }

  ~State() {
    if (layout != nullptr) g_object_unref(layout);
    if (cr != nullptr) cairo_destroy(cr);
    // A surface not yet finished is finished here and may still call WriteOut, so the descriptor
    // must be open until then.
    if (surface != nullptr) cairo_surface_destroy(surface);
  }

  int Error() const {
    // Comes first because it names the real cause; cairo's status would only say that writing
    // failed.
    if (write_errno != 0) return write_errno;
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
      return EIO;
    }
    return 0;
  }

  void DrawLine(int r, const Line& line) {
    size_t end = line.cells.size();
    while (end > 0 && line.cells[end - 1].ch == U' ' && line.cells[end - 1].style == 0) --end;
    if (end == 0) return;
    // The width is judged after trailing blanks are cut, so 80 characters followed by spaces stay
    // at normal pitch.
    const bool compressed_line = line.compressed || end > size_t(kNormalColumns);
    std::string text;
    PangoAttrList* attrs = pango_attr_list_new();
    for (size_t i = 0; i < end;) {
      const uint8_t st = line.cells[i].style;
      // Pango counts attribute ranges in bytes of UTF-8, not in characters, so the ends of a run
      // are taken from the length of the text.
      const auto from = static_cast<unsigned>(text.size());
      for (; i < end && line.cells[i].style == st; ++i) AppendUtf8(line.cells[i].ch, &text);
      const auto to = static_cast<unsigned>(text.size());
      auto add = [&](PangoAttribute* a) {
        a->start_index = from;
        a->end_index = to;
        // The list takes ownership of the attribute.
        pango_attr_list_insert(attrs, a);
      };
      if (st & kBold) add(pango_attr_weight_new(PANGO_WEIGHT_BOLD));
      if (st & kUnderline) add(pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
      if (st & kItalic) add(pango_attr_style_new(PANGO_STYLE_OBLIQUE));
    }
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
    cairo_save(cr);
    // Moving before scaling keeps the margin and line pitch in points; the offset below is then in
    // the layout's own units.
    cairo_translate(cr, kMargin, kMargin + r * kLinePitch);
    cairo_scale(cr, scale_x[compressed_line ? 1 : 0], scale_y);
    cairo_move_to(cr, 0, -top_offset);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
    pango_layout_set_attributes(layout, nullptr);
  }

  void EndPage() {
    // After a failed write drawing is skipped, but the count and the print head are still updated.
    if (write_errno == 0) {
      cairo_set_source_rgb(cr, 0, 0, 0);
      for (int r = 0; r < kPageLines; ++r) DrawLine(r, page[r]);
      cairo_show_page(cr);
    }
    ++pages;
    for (Line& line : page) line = Line{};
    row = 0;
    column = 0;
    page_used = false;
  }

  void NextLine() {
    column = 0;
    if (++row >= kPageLines) EndPage();
  }

  void Put(char32_t ch) {
    // NextLine and EndPage keep row below kPageLines, so the index is in range.
    Line& line = page[row];
    if (!line.started) {
      line.started = true;
      line.compressed = compressed;
    }
    // After a tab the column can lie beyond the end; the cells between become blanks.
    if (line.cells.size() <= size_t(column)) line.cells.resize(column + 1);
    Strike(line.cells[column], ch, style);
    ++column;
    // A space counts too, so a page of spaces only is still printed.
    page_used = true;
  }

  void SetFlag(uint8_t flag, bool on) { style = on ? (style | flag) : (style & ~flag); }

  // The parameter byte of ESC `command`.
  void EscapeParameter(int command, uint8_t n) {
    switch (command) {
      case '-':
        SetFlag(kUnderline, n == 1 || n == '1');
        break;
      case '!':
        // One byte sets all four modes, turning off those whose bit is clear: 88h is 80h and 08h,
        // so underlined and bold, neither italic nor compressed.
        compressed = (n & 0x04) != 0;
        SetFlag(kBold, (n & 0x08) != 0);
        SetFlag(kItalic, (n & 0x40) != 0);
        SetFlag(kUnderline, (n & 0x80) != 0);
        break;
      default:  // W: double width, printed at single width
        break;
    }
  }

  void EscapeCommand(uint8_t c) {
    // Cleared first, so an unknown command ends the sequence; one with a parameter sets it again
    // below.
    escape = 0;
    switch (c) {
      case 15:
        compressed = true;
        break;
      case 'E':
      case 'G':
        SetFlag(kBold, true);
        break;
      case 'F':
      case 'H':
        SetFlag(kBold, false);
        break;
      case '4':
        SetFlag(kItalic, true);
        break;
      case '5':
        SetFlag(kItalic, false);
        break;
      case '@':
        compressed = false;
        style = 0;
        break;
      default:
        if (EscapeTakesParameter(c)) escape = c;
        break;
    }
  }

  void Byte(uint8_t c) {
    // A pending escape is served before the control codes, so a parameter byte of 10 or 12 does
    // not move the paper.
    if (escape == 1) return EscapeCommand(c);
    if (escape != 0) {
      EscapeParameter(escape, c);
      escape = 0;
      return;
    }
    switch (c) {
      case 27:
        escape = 1;
        return;
      case '\r':
        column = 0;
        return;
      case '\n':
        return NextLine();
      case '\f':
        return EndPage();
      case '\b':
        if (column > 0) --column;
        return;
      case '\t':
        // Goes forward even from a tab stop: 7 becomes 8, and 8 becomes 16.
        column = (column / 8 + 1) * 8;
        return;
      case 15:
        compressed = true;
        return;
      case 18:
        compressed = false;
        return;
      default:
        break;
    }
    if (c < 32 || c == 127) return;
    Put(Cp437ToUnicode(c));
  }
};

PdfJob::PdfJob(int fd) : state_(std::make_unique<State>(fd)) {}
PdfJob::~PdfJob() = default;

int PdfJob::Feed(std::string_view bytes) {
  State& s = *state_;
  if (s.finished) return EIO;
  for (const char c : bytes) {
    s.Byte(static_cast<uint8_t>(c));
    // Checked after each byte, since a page may end in the middle of the data. Cairo decides when
    // to hand data on, so an error may also show up only in a later call.
    if (s.write_errno != 0) return s.write_errno;
  }
  return s.Error();
}

int PdfJob::Finish() {
  State& s = *state_;
  // A second call prints nothing more and reports the result again.
  if (s.finished) return s.Error();
  // After a closing form feed the page is unused and pages is at least 1, so no blank sheet
  // follows.
  if (s.page_used || s.pages == 0) s.EndPage();
  s.finished = true;
  // Writes the rest of the PDF through WriteOut, so the error is read only afterwards.
  cairo_surface_finish(s.surface);
  return s.Error();
}

}  // namespace orv
