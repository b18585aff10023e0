/*
 * Marks a focused field in the theme's accent colour. The rectangle is mirrored first; then the
 * theme's field_focus value picks a ring (2), a border (1) or, for other values, a line at the
 * bottom. Widths grow with the zoom, and the border and the line stay at least one pixel thick.
 */
#include "ui/controls/frame_focus.h"

#include <imgui.h>

#include <algorithm>

#include "ui/theme/apply_theme.h"
#include "ui/theme/current_theme.h"
#include "ui/window/zoom.h"

namespace winui {
namespace {

// A stroke is centred on its path, so the path moves in by half the width to keep the outer half
// inside the rectangle: a width of 4 moves each side by 2.
void stroke_inside(const paint::Painter& p, const widgets::RectF& r, float width, float radius, palette::Colour c) {
  const float half = width / 2;
  p.list->AddRect(ImVec2(r.min_x + half, r.min_y + half), ImVec2(r.max_x - half, r.max_y - half),
                  palette::straight_rgba(c), radius, ImDrawFlags_None, width);
}

}  // namespace

palette::Colour half_strength(palette::Colour c) {
  // Dividing by 2.0 keeps the fraction for rounding: 255 gives 127.5 + 0.5 = 128, and 1 gives 1.
  const auto half = [](std::uint8_t v) { return static_cast<std::uint8_t>(v / 2.0 + 0.5); };
  return palette::Colour::rgba(half(c.r()), half(c.g()), half(c.b()), half(c.a()));
}

void frame_focus(const paint::Painter& p, const widgets::RectF& rect) {
  const theme::Theme& t = theme::current_theme();
  const theme::ThemePalette& palette = theme::current_palette();
  const palette::Colour accent = palette[theme::Role::accent];
  const float zoom = window::zoom_factor();
  const float radius = theme::corner_radius(t.sizes[theme::Size::radius]);
  const widgets::RectF r = widgets::mirror_rect(rect);
  switch (t.looks.field_focus) {
    case 2:
      stroke_inside(p, r, 2 * zoom, radius, half_strength(accent));
      return;
    case 1:
      stroke_inside(p, r, std::max(1.0f, t.sizes[theme::Size::border] * zoom), radius, accent);
      return;
    default:
      break;
  }
  const float line = std::max(1.0f, t.sizes[theme::Size::focus_line] * zoom);
  if (palette.flags.focus_line_straight) {
    // The straight line stops one zoomed unit short of each side, 2 pixels at zoom 2.
    paint::fill_rect_snapped(p, {r.min_x + zoom, r.max_y - line, r.max_x - zoom, r.max_y}, accent);
    return;
  }
  // The rounded shape, shown only in the band at its bottom: the line follows the corners.
  p.list->PushClipRect(ImVec2(r.min_x, r.max_y - line), ImVec2(r.max_x, r.max_y), true);
  p.list->AddRectFilled(ImVec2(r.min_x, r.min_y), ImVec2(r.max_x, r.max_y), palette::straight_rgba(accent), radius);
  p.list->PopClipRect();
}

}  // namespace winui
