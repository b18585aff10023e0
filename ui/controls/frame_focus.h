#pragma once
// The focus mark of a sunken field frame (edit boxes, number and spin boxes, the time picker), in
// the theme's `field-focus` look: a half-strength accent ring, an accent border, or an accent line
// along the bottom, straight or following the rounded corners. UI thread, inside a window's frame.
#include "ui/paint/primitives.h"

namespace winui {

void frame_focus(const paint::Painter& p, const widgets::RectF& rect);
// Each channel (alpha included) halved and rounded: trunc(c / 2 + 0.5). Pure.
[[nodiscard]] palette::Colour half_strength(palette::Colour c);

}  // namespace winui
