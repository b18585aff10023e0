#pragma once
// The box under a small popup drawn inside a window (a column's filter, a calendar): filled with
// the palette's menu colour and outlined 1 point inside its edges in menu.border, both rounded by
// the theme's flyout radius (whole points, 0 to 255). UI thread, inside a toolkit window.
#include "ui/paint/primitives.h"

namespace chrome {

// `r` in the draw list's units (points times the zoom).
void paint_popup_box(const paint::Painter& p, const paint::RectF& r);

// The corner radius for a theme's flyout radius.
[[nodiscard]] float popup_box_radius(float flyout_radius);

}  // namespace chrome
