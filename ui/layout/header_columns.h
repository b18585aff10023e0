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

// The right edges of a table's columns laid out from `left` at `edges`, each column widened to
// its entry of `needs` (a translated caption with its margins) by taking the room from the column
// `donor` down to that column's own need; the last edge stays where it was, and where the donor
// has too little room the columns after it get what there is, the first of them first.
[[nodiscard]] std::vector<float> widened_edges(float left, std::span<const float> edges, std::span<const float> needs,
                                               std::size_t donor);

}  // namespace winui
