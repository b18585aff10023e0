#pragma once
// A QR code painted into a square: white with a quiet zone of three modules, black modules of a
// whole number of points, centred in the rectangle. Nothing is painted for a text that does not
// fit a symbol. UI thread, inside a window's frame.
#include <string_view>

#include "ui/paint/primitives.h"

namespace optpages {

// `rect` in window coordinates (as placed); `scale` window units per point.
void paint_qr_code(const paint::Painter& p, const widgets::RectF& rect, std::string_view text, float scale);

// The module size in points for a symbol of `modules` per side in a square of `side` points:
// side / (modules + 6) rounded down, at least 1. Pure.
[[nodiscard]] float qr_module_points(float side, int modules);

}  // namespace optpages
