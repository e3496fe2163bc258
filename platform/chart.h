#pragma once
// A bar chart as a picture file: one labelled bar per value, the value
// written above its bar, a title above all, drawn with cairo and pango in
// DejaVu Sans. SVG, PNG (96 dpi) or PDF, 800 by 450 points (pixels for
// PNG) unless asked for another size.

#include <string>
#include <vector>

namespace orv {

enum class ChartFormat { kSvg, kPng, kPdf };

struct ChartBar {
  std::string label;  // UTF-8
  double value = 0;
  std::string shown;  // the value as written above the bar
};

// The picture's size in points (pixels for PNG).
struct ChartSize {
  int width = 800;
  int height = 450;
  static constexpr int kSmallest = 200, kLargest = 4000;
  bool Usable() const {
    return width >= kSmallest && width <= kLargest && height >= kSmallest && height <= kLargest;
  }
};

// The chart's file contents; "" when cairo failed or the size is not
// usable.
std::string DrawBarChart(ChartFormat format, const std::string& title,
                         const std::vector<ChartBar>& bars, ChartSize size = {});

}  // namespace orv
