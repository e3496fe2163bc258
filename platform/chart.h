#pragma once
// A bar chart as a picture file: one labelled bar per value, the value
// written above its bar, a title above all, drawn with cairo and pango in
// DejaVu Sans. SVG, PNG (96 dpi) or PDF, 800 by 450 points (pixels for
// PNG).

#include <string>
#include <vector>

namespace orv {

enum class ChartFormat { kSvg, kPng, kPdf };

struct ChartBar {
  std::string label;  // UTF-8
  double value = 0;
  std::string shown;  // the value as written above the bar
};

// The chart's file contents; "" when cairo failed.
std::string DrawBarChart(ChartFormat format, const std::string& title,
                         const std::vector<ChartBar>& bars);

}  // namespace orv
