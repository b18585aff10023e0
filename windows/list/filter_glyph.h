#pragma once
// The funnel of a column's filter button, and the faded colour it has while the pointer is
// elsewhere. UI thread (painting); `faded` is pure.

#include "ui/theme/colour.h"
#include "windows/list/list_pass.h"

namespace list {

// Every channel, alpha included, times `strength`, rounded and held in 0..255.
[[nodiscard]] palette::Colour faded(palette::Colour c, float strength);

// Centred on x (points): a trapezoid from 1 to 6 points below `top`, 10 points wide narrowing to
// 2, on a stem 2 points wide down to 12 points below `top`.
void paint_filter_glyph(const ListPass& pass, float x, float top, palette::Colour c);

}  // namespace list
