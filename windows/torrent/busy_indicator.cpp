/*
 * Draws a full circle with a three-quarter arc turning over it. The arc's angle comes from ImGui's
 * clock, so nothing is kept between calls, and each call asks for a repaint 30 ms later, which
 * keeps it moving while a body draws it.
 */
#include "windows/torrent/busy_indicator.h"

#include <imgui.h>

#include <chrono>
#include <vector>

#include "ui/theme/current_theme.h"
#include "ui/widgets/mirror.h"
#include "ui/window/window_shell.h"
#include "windows/torrent/spinner_points.h"

namespace torrentdlg {

void busy_indicator(dialog::BodyContext& b, float x, float y, float radius) {
  const theme::ThemePalette& palette = theme::current_palette();
  const float t = static_cast<float>(ImGui::GetTime());
  const float cx = widgets::mirror_point(b.at_x(x)), cy = b.at_y(y);
  b.painter.list->AddCircle(ImVec2(cx, cy), b.pt(radius), palette::straight_rgba(palette[theme::Role::table_line]), 32,
                            b.pt(2));
  // At 5 radians a second a full turn takes about 1.26 s; 24 steps need the 25 points 0 to 24.
  const SpinnerArc arc{.centre = Point{cx, cy}, .radius = b.pt(radius), .start_angle = 5 * t, .steps = 24};
  std::vector<ImVec2> line;
  for (const Point& p : spinner_points(arc, 0, 24)) line.emplace_back(p.x, p.y);
  b.painter.list->AddPolyline(line.data(), static_cast<int>(line.size()), palette::straight_rgba(palette[theme::Role::accent]),
                              ImDrawFlags_None, b.pt(2));
  window::repaint_after(std::chrono::milliseconds(30));
}

}  // namespace torrentdlg
