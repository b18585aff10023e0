#pragma once
// A rounded rectangle filled with a vertical colour gradient: the themed faces of buttons, check
// boxes and progress bars. UI thread for painting; the piece layout is pure.
#include <span>
#include <vector>

#include "ui/paint/primitives.h"
#include "ui/theme/colour.h"

namespace winui {

using palette::Colour;
using palette::GradientStop;
using widgets::RectF;

// One horizontal slice of the fill: its top and bottom edges, each inset by the corner curve at
// its height, with the colour interpolated at that height.
struct GradientPiece {
  float top = 0, bottom = 0;
  float top_left = 0, top_right = 0, bottom_left = 0, bottom_right = 0;
  Colour top_colour, bottom_colour;
  bool operator==(const GradientPiece&) const = default;
};

// The slices of the fill, top to bottom. Radii are clamped to half the smaller side; stops are
// clamped to 0..1 and the first and last colours run out to the edges. Empty for no stops or an
// empty rectangle. Corner zones are cut at every whole unit so the curve stays smooth.
[[nodiscard]] std::vector<GradientPiece> gradient_pieces(const RectF& r, float top_radius, float bottom_radius,
                                                         std::span<const GradientStop> stops);

// Paints the slices as one mesh into the painter's draw list.
void fill_gradient_rounded(const paint::Painter& p, const RectF& r, float top_radius, float bottom_radius,
                           std::span<const GradientStop> stops);

}  // namespace winui
