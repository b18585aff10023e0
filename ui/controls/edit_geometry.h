#pragma once
// The numbers an edit box is laid out by: the text area inside the box, the whole-number corner
// its id is made from, and whether a caption painted near a box names it. Rectangles in window
// pixels (points times `zoom`). Pure; any thread.
#include <cstdint>
#include <string>
#include <string_view>

#include "ui/widgets/mirror.h"

namespace winui {

// left + padding .. right - padding; 13 pt high, from m - 10 to m + 3 where
// m = top + floor((height - 8) / 2) + 7, all in points: the box's text line.
[[nodiscard]] widgets::RectF edit_text_area(const widgets::RectF& box, float padding_points, float zoom);
// A coordinate as a whole number for an id: truncated toward zero, saturated to 32 bits, NaN as 0.
[[nodiscard]] std::int64_t whole_coordinate(float v);
// Whether a caption at `caption` names the box at `box` (both in reading order, points): beside it
// (it ends no more than 4 pt into the box and overlaps it vertically) or above it (its bottom
// between 24 pt above and 3 pt below the box's top, starting left of the box's right edge).
[[nodiscard]] bool caption_names_box(const widgets::RectF& caption, const widgets::RectF& box, float zoom);
// The caption as a name: trailing ':' removed, then every '&'.
[[nodiscard]] std::string caption_name(std::string_view caption);

}  // namespace winui
