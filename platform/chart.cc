/*
 * Renders a bar chart into a byte string through cairo. DrawBarChart opens a surface for the
 * chosen format, has Draw paint the same page on it in each case, and returns the bytes. SVG and
 * PDF surfaces stream into the string, while a PNG is encoded from the finished pixels afterwards.
 * Both ways go through Collect, so the string must outlive the surface.
 */
#include "platform/chart.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>

namespace orv {

namespace {

constexpr double kLeft = 50, kRight = 20, kTop = 50, kBottom = 70;

// cairo may deliver a file in several pieces, so each is appended; `closure` must be a
// std::string.
cairo_status_t Collect(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// Writes `text` centred on `x` with its top at `y`, `size` points high,
// at most `width` wide (shrunk to fit).
void Text(cairo_t* cr, const std::string& text, double x, double y, double size, double width,
          bool bold) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans, sans");
  pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
  if (bold) pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  pango_layout_set_text(layout, text.c_str(), -1);
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  // Text is shrunk but never enlarged: 200 pixels in a width of 100 give 0.5, 60 pixels stay at 1.
  const double scale = w > width && w > 0 ? width / w : 1;
  cairo_save(cr);
  cairo_translate(cr, x - w * scale / 2, y);
  cairo_scale(cr, scale, scale);
  pango_cairo_show_layout(cr, layout);
  cairo_restore(cr);
  g_object_unref(layout);
}

void Draw(cairo_t* cr, const std::string& title, const std::vector<ChartBar>& bars, double width,
          double height) {
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  Text(cr, title, width / 2, 12, 18, width - 40, true);
  const double plot_w = width - kLeft - kRight, plot_h = height - kTop - kBottom;
  double top = 0;
  for (const ChartBar& b : bars) top = std::max(top, b.value);
  // Without a positive value the bar height below would divide by zero.
  if (top <= 0) top = 1;
  // The axis.
  cairo_set_line_width(cr, 1);
  cairo_move_to(cr, kLeft, kTop);
  cairo_line_to(cr, kLeft, kTop + plot_h);
  cairo_line_to(cr, kLeft + plot_w, kTop + plot_h);
  cairo_stroke(cr);
  if (bars.empty()) return;
  const double slot = plot_w / double(bars.size());
  for (size_t i = 0; i < bars.size(); ++i) {
    const ChartBar& b = bars[i];
    // y grows downwards, so a bar starts at kTop + plot_h - h. At height 450 plot_h is 330, and a
    // value of 5 under a top of 10 gives h = 165 and an upper edge at 215. Negative values draw as
    // zero.
    const double h = plot_h * std::max(0.0, b.value) / top;
    const double x = kLeft + slot * double(i) + slot * 0.15;
    cairo_set_source_rgb(cr, 0.18, 0.40, 0.70);
    cairo_rectangle(cr, x, kTop + plot_h - h, slot * 0.7, h);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    const double centre = kLeft + slot * (double(i) + 0.5);
    Text(cr, b.shown, centre, kTop + plot_h - h - 14, 10, slot, false);
    Text(cr, b.label, centre, kTop + plot_h + 6, 10, slot, false);
  }
}

}  // namespace

std::string DrawBarChart(ChartFormat format, const std::string& title,
                         const std::vector<ChartBar>& bars, ChartSize size) {
  if (!size.Usable()) return "";
  const double width = size.width, height = size.height;
  std::string out;
  cairo_surface_t* surface = nullptr;
  switch (format) {
    case ChartFormat::kSvg:
      surface = cairo_svg_surface_create_for_stream(Collect, &out, width, height);
      break;
    case ChartFormat::kPdf:
      surface = cairo_pdf_surface_create_for_stream(Collect, &out, width, height);
      break;
    case ChartFormat::kPng:
      surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(width), int(height));
      break;
  }
  cairo_t* cr = cairo_create(surface);
  Draw(cr, title, bars, width, height);
  cairo_show_page(cr);
  // Read while the context still exists; cairo keeps the first error, so one check covers the
  // whole drawing.
  const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  if (format == ChartFormat::kPng && drawn)
    cairo_surface_write_to_png_stream(surface, Collect, &out);
  // Finishing writes out what an SVG or PDF surface still holds, so the surface status is read
  // after it.
  cairo_surface_finish(surface);
  const bool ok = drawn && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok ? out : "";
}

}  // namespace orv
