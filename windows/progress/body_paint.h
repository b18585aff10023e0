#pragma once
// Fills of the progress window's bodies in points from the body's origin, inclusive of both
// corners as the window's drawings give them, mirrored in the innermost mirror span. UI thread,
// inside the window's frame.
#include "ui/dialog/dialog_runner.h"
#include "ui/paint/primitives.h"

namespace progress {

// The pixel rectangle from (x0, y0) to (x1, y1), both included, in points of the body.
inline void fill_points(const dialog::BodyContext& b, float x0, float y0, float x1, float y1, palette::Colour colour) {
  paint::fill_rect_snapped(b.painter, widgets::mirror_rect({b.at_x(x0), b.at_y(y0), b.at_x(x1 + 1), b.at_y(y1 + 1)}),
                           colour);
}

// The rectangle of points in window units, logical (not mirrored).
inline widgets::RectF rect_points(const dialog::BodyContext& b, float x0, float y0, float x1, float y1) {
  return {b.at_x(x0), b.at_y(y0), b.at_x(x1), b.at_y(y1)};
}

}  // namespace progress
