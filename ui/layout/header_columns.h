#pragma once
// The columns of a table's header row, sized to their captions. Pure; widths in points.
#include <span>
#include <string_view>
#include <vector>

#include "ui/text/text_measure.h"

namespace winui {

struct HeaderLimits {
  float left = 0;     // x of the first column
  float minimum = 0;  // no column is narrower
  float maximum = 0;  // nor wider (a maximum below the minimum counts as the minimum)
  float spacing = 0;  // between one column and the next
};
struct HeaderColumn {
  float x = 0, width = 0;
  bool operator==(const HeaderColumn&) const = default;
};
// One column per caption, as wide as the caption without its access marks, rounded up to a whole
// point and held between the limits; the columns follow each other from `left`.
[[nodiscard]] std::vector<HeaderColumn> header_columns(const text::TextMeasure& m,
                                                       std::span<const std::string_view> captions,
                                                       const HeaderLimits& limits);

}  // namespace winui
