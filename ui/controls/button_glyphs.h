#pragma once
// Two small glyphs that sit with the buttons: the hover highlight behind a drop-down chevron toggle,
// and the arrow of the "Hide to the notification area" caption button. Window units. UI thread,
// inside a window's frame.
#include <optional>

#include "ui/paint/primitives.h"

namespace winui {

using palette::Colour;

// Nothing without a colour; else the rounded highlight and the enabled chevron at `chevron`.
void paint_chevron_highlight(const paint::Painter& p, const widgets::RectF& rect, std::optional<Colour> highlight,
                             std::pair<float, float> chevron);

struct Stroke {
  float width = 0;  // window units
  Colour colour;
};
// The arrow from the anchor, `unit` window units per step, pointing to the lower left when mirrored.
void paint_to_tray_glyph(const paint::Painter& p, float anchor_x, float anchor_y, const Stroke& stroke, bool mirrored,
                         float unit);

}  // namespace winui
