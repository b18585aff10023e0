#pragma once
// The two marks of tree rows: the expander triangle and the mark of a partly chosen node. Window
// units; both are mirrored in the innermost mirror span. UI thread, inside a window's frame; the
// triangle's points are pure.
#include <array>
#include <utility>

#include "ui/paint/primitives.h"

namespace winui {

// The triangle of a box at (x, y), `unit` window units per point, before mirroring: pointing to the
// reading direction's end when collapsed, down when expanded.
[[nodiscard]] std::array<std::pair<float, float>, 3> tree_arrow_points(float x, float y, bool expanded, float unit);

// The dash's colour on the box's `fill`: `mark`, or black or white when `mark` would not show on it
// (contrast below kDashContrast).
inline constexpr float kDashContrast = 1.5f;
[[nodiscard]] palette::Colour node_mark_dash(palette::Colour fill, palette::Colour mark);

void tree_arrow(const paint::Painter& p, float x, float y, bool expanded);
// The 13 x 13 pt box in `check.on` with a dash in `check.mark`.
void tree_node_mark(const paint::Painter& p, float x, float y);

}  // namespace winui
