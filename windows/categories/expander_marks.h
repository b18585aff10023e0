#pragma once
// The expander marks of the categories tree, drawn dot by dot: the classic 9 x 9 plus and minus
// boxes of light palettes, and the blended chevrons of palettes that ask for them (dark ones).
// The cell tables and colour blends are pure; the painters paint at window points, mirrored in
// the innermost mirror span.
#include <array>
#include <cstdint>

#include "ui/paint/primitives.h"

namespace chrome {

// A chevron cell: 32 is blank, 255 the full mark colour.
using ChevronMaskCollapsed = std::array<std::array<std::uint8_t, 6>, 9>;  // 9 rows of 6
using ChevronMaskExpanded = std::array<std::array<std::uint8_t, 9>, 6>;   // 6 rows of 9
[[nodiscard]] const ChevronMaskCollapsed& chevron_collapsed();
[[nodiscard]] const ChevronMaskExpanded& chevron_expanded();
// A cell's opaque colour between the background and the mark: round(bg + (fg - bg) * (v - 32) / 223).
[[nodiscard]] palette::Colour chevron_dot(std::uint8_t cell, palette::Colour background, palette::Colour mark);

// The classic box's pixels as 0xRRGGBB, row by row.
using ClassicBox = std::array<std::array<std::uint32_t, 9>, 9>;
[[nodiscard]] ClassicBox classic_box(bool expanded);

// The expander of a row at (x', y): the row's x after the horizontal offset and its top.
// `unit`: window units per point.
void paint_expander(const paint::Painter& p, float x, float y, bool expanded, bool chevrons, palette::Colour tree,
                    palette::Colour mark, float unit);

}  // namespace chrome
