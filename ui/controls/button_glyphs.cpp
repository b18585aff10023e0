/*
 * Draws two small glyphs straight into the painter's draw list from fixed offsets in points or
 * steps, scaled at the moment of drawing. Neither keeps state, and both return without drawing
 * when there is no list or nothing visible to draw with.
 */
#include "ui/controls/button_glyphs.h"

#include <imgui.h>

#include <array>

#include "ui/theme/apply_theme.h"
#include "ui/theme/current_theme.h"
#include "ui/window/zoom.h"

namespace winui {

void paint_chevron_highlight(const paint::Painter& p, const widgets::RectF& r, std::optional<Colour> highlight,
                             std::pair<float, float> chevron) {
  if (!highlight || !p.list) return;
  const theme::Theme& t = theme::current_theme();
  const float unit = window::points_to_pixels(1);
  p.list->AddRectFilled(ImVec2(r.min_x, r.min_y), ImVec2(r.max_x, r.max_y), palette::straight_rgba(*highlight),
                        theme::corner_radius(t.sizes[theme::Size::radius_part] * unit));
  // The enabled chevron: (0.5, 0.5), (4, 4), (7.5, 0.5) from its point, 1.2 pt wide.
  const auto [cx, cy] = chevron;
  // With a unit of 2 and cx = 10 the x values are 11, 18 and 25.
  const std::array<ImVec2, 3> points{ImVec2(cx + 0.5f * unit, cy + 0.5f * unit), ImVec2(cx + 4 * unit, cy + 4 * unit),
                                     ImVec2(cx + 7.5f * unit, cy + 0.5f * unit)};
  p.list->AddPolyline(points.data(), 3, palette::straight_rgba(theme::current_palette()[theme::Role::chevron]),
                      ImDrawFlags_None, 1.2f * unit);
}

void paint_to_tray_glyph(const paint::Painter& p, float ax, float ay, const Stroke& stroke, bool mirrored, float u) {
  if (!p.list || stroke.width <= 0 || stroke.colour.a() == 0) return;
  // Only x changes sign, so the glyph flips about its anchor and stays upright: at u = 2 the step
  // (4.5, 4) lands at ax + 9, or ax - 9 when mirrored, and at ay + 8 either way.
  const float s = mirrored ? -u : u;
  const auto pt = [&](float a, float b) { return ImVec2(ax + a * s, ay + b * u); };
  const ImU32 ink = palette::straight_rgba(stroke.colour);
  p.list->AddLine(pt(-5, 0.5f), pt(1, 0.5f), ink, stroke.width);
  p.list->AddLine(pt(1, 0.5f), pt(4.5f, 4), ink, stroke.width);
  p.list->AddTriangleFilled(pt(4.5f, 1.5f), pt(4.5f, 4.5f), pt(1.5f, 4.5f), ink);
  // Outlining the filled head widens it by half the stroke, in keeping with the shaft's thickness.
  p.list->AddTriangle(pt(4.5f, 1.5f), pt(4.5f, 4.5f), pt(1.5f, 4.5f), ink, stroke.width);
}

}  // namespace winui
