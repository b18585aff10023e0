/*
 * Measures translated labels and stacks text rows between two edges; both functions keep no state
 * and give one result per input, in order.
 */
#include "windows/help/help_box_layout.h"

#include <algorithm>
#include <cmath>

#include "texts/ui_language.h"

namespace winui {

std::vector<float> label_widths(const text::TextMeasure& measure, std::span<const std::string_view> labels) {
  std::vector<float> widths;
  widths.reserve(labels.size());
  for (const std::string_view label : labels) widths.push_back(std::ceil(measure.width(i18n::tr(label))));
  return widths;
}

std::vector<TextRow> row_layout(std::span<const float> text_heights, const RowBand& band) {
  std::vector<TextRow> rows;
  rows.reserve(text_heights.size());
  float y = band.top;
  for (std::size_t i = 0; i < text_heights.size(); ++i) {
    const float text = text_heights[i];
    float height = band.fixed_height ? *band.fixed_height : std::min(text + kRowTextMargin, band.max_height);
    // The last row fills what is left, even with a fixed height: from 81 to a bottom of 200 it
    // gets 119.
    if (i + 1 == text_heights.size()) height = band.bottom - y;
    height = std::max(height, 0.0f);
    // A text taller than its row starts above it: 90 in 60 gives -15.
    rows.push_back(TextRow{.y = y, .height = height, .text_y = std::floor(y + (height - text) / 2)});
    y += height;
  }
  return rows;
}

}  // namespace winui
