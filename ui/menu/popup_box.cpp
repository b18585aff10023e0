/*
 * Fills a rounded box and strokes its outline over it, reading colours and radius from the current
 * theme at each call.
 */
#include "ui/menu/popup_box.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "ui/theme/current_theme.h"
#include "ui/window/zoom.h"

namespace chrome {

float popup_box_radius(float flyout_radius) {
  // Rounding and clamping would pass NaN on, so it becomes square corners here.
  if (std::isnan(flyout_radius)) return 0;
  return std::clamp(std::round(flyout_radius), 0.0f, 255.0f);
}

void paint_popup_box(const paint::Painter& p, const paint::RectF& r) {
  const theme::ThemePalette& pal = theme::current_palette();
  const float zoom = window::zoom_factor();
  // Rounded before zooming: 3.6 becomes 4, which is 6 at zoom 1.5.
  const float radius = popup_box_radius(theme::current_theme().sizes[theme::Size::radius_flyout]) * zoom;
  p.list->AddRectFilled(ImVec2(r.min_x, r.min_y), ImVec2(r.max_x, r.max_y), palette::straight_rgba(pal[theme::Role::menu]),
                        radius);
  // A 1-point line inside the edges.
  const float half = zoom / 2;
  p.list->AddRect(ImVec2(r.min_x + half, r.min_y + half), ImVec2(r.max_x - half, r.max_y - half),
                  palette::straight_rgba(pal[theme::Role::menu_border]), radius, ImDrawFlags_None, zoom);
}

}  // namespace chrome
