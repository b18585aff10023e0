#include "ui/controls/tree_marks.h"

#include <imgui.h>

#include <cmath>

#include "ui/theme/apply_theme.h"
#include "ui/theme/current_theme.h"
#include "ui/window/zoom.h"

namespace winui {
namespace {

// A mirrored point x (a 0-wide position, so the shape turns around the span's middle).
float mirrored_x(float x) { return widgets::mirror_interval(x, 0).first; }

}  // namespace

palette::Colour node_mark_dash(palette::Colour fill, palette::Colour mark) {
  // Themes whose check marks are drawn on a light box give `check.mark` the colour of `check.on`.
  return palette::contrast_ratio(mark, fill) < kDashContrast ? palette::text_on(fill) : mark;
}

std::array<std::pair<float, float>, 3> tree_arrow_points(float x, float y, bool expanded, float u) {
  if (expanded) return {{{x, y}, {x + 8 * u, y}, {x + 4 * u, y + 5 * u}}};
  return {{{x + 2 * u, y - 1 * u}, {x + 7 * u, y + 3.5f * u}, {x + 2 * u, y + 8 * u}}};
}

void tree_arrow(const paint::Painter& p, float x, float y, bool expanded) {
  if (!p.list) return;
  const auto pts = tree_arrow_points(x, y, expanded, window::points_to_pixels(1));
  const ImU32 ink = palette::straight_rgba(theme::current_palette()[theme::Role::text_muted]);
  const auto at = [](const std::pair<float, float>& q) { return ImVec2(mirrored_x(q.first), q.second); };
  p.list->AddTriangleFilled(at(pts[0]), at(pts[1]), at(pts[2]), ink);
}

void tree_node_mark(const paint::Painter& p, float x, float y) {
  if (!p.list) return;
  const float u = window::points_to_pixels(1);
  const widgets::RectF box = widgets::mirror_rect({x, y, x + 13 * u, y + 13 * u});
  const theme::ThemePalette& pal = theme::current_palette();
  const float radius = theme::corner_radius(theme::current_theme().sizes[theme::Size::radius_check]) * u;
  p.list->AddRectFilled(ImVec2(box.min_x, box.min_y), ImVec2(box.max_x, box.max_y),
                        palette::straight_rgba(pal[theme::Role::check_on]), radius);
  const float dash_y = (std::floor((2 * (y / u) + 13) / 2) + 0.5f) * u;
  p.list->AddLine(ImVec2(box.min_x + 3 * u, dash_y), ImVec2(box.max_x - 3 * u, dash_y),
                  palette::straight_rgba(node_mark_dash(pal[theme::Role::check_on], pal[theme::Role::check_mark])), 1.4f * u);
}

}  // namespace winui
