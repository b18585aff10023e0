#include "ui/controls/progress_bar.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "ui/controls/button_face.h"
#include "ui/controls/gradient_fill.h"
#include "ui/theme/apply_theme.h"
#include "ui/theme/current_theme.h"
#include "ui/window/zoom.h"

namespace winui {
namespace {

using theme::Role;
using theme::Size;

void fill(const paint::Painter& p, const RectF& r, Colour colour, float radius) {
  p.list->AddRectFilled(ImVec2(r.min_x, r.min_y), ImVec2(r.max_x, r.max_y), palette::straight_rgba(colour), radius);
}

// The mix of the skins: OKLab, full alpha.
Colour oklab_mix(Colour a, Colour b, float w) { return palette::with_alpha(palette::mix(a, b, w), 255); }

}  // namespace

std::pair<float, float> activity_segment(bool determinate, float fraction, double seconds) {
  if (determinate) return {0.0f, std::clamp(fraction, 0.0f, 1.0f)};
  const double p = seconds * 0.6;
  const auto g = static_cast<float>((p - std::trunc(p)) * 1.4);
  return {std::max(g - 0.4f, 0.0f), std::min(g, 1.0f)};
}

std::vector<std::pair<float, float>> progress_blocks(float k, float l, float d, float block, float gap) {
  std::vector<std::pair<float, float>> out;
  const float pitch = block + gap;
  for (float q = std::floor(k / pitch) * pitch; q < l; q += pitch) {
    const float a = std::max(q, k), b = std::min(q + block, d);
    // A block ends where the segment ends.
    const float end = std::min(b, l);
    if (end > a) out.emplace_back(a, end);
  }
  return out;
}

void progress_bar(const paint::Painter& p, const RectF& r, float fraction) {
  const theme::ThemeSizes& s = theme::current_theme().sizes;
  const theme::ThemePalette& pal = theme::current_palette();
  const float unit = window::points_to_pixels(1);
  const float radius = std::floor(std::min(s[Size::radius] * unit, (r.max_y - r.min_y) / 4));
  const float f = std::clamp(std::isnan(fraction) ? 0.0f : fraction, 0.0f, 1.0f);
  if (progress_skin(p, r, 0, f, pal[Role::meter_fill], false)) return;
  fill(p, r, pal[Role::meter_track], radius);
  const float b = s[Size::border] * unit;
  const float w = std::floor(f * (r.max_x - r.min_x - 2 * b));
  if (w > 0) {
    fill(p, RectF{r.min_x + b, r.min_y + b, r.min_x + b + w, r.max_y - b}, pal[Role::meter_fill],
         theme::corner_radius(std::max(radius - b, 0.0f)));
  }
  stroke_inside(p, r, radius, b, pal[Role::meter_edge]);
}

void activity_bar(const paint::Painter& p, const RectF& logical, bool determinate, float fraction, double seconds) {
  const theme::ThemeSizes& s = theme::current_theme().sizes;
  const theme::ThemePalette& pal = theme::current_palette();
  const float unit = window::points_to_pixels(1);
  const RectF r = widgets::mirror_rect(logical);
  // Inside a right-to-left span the segment is measured from the right end.
  const bool mirrored = widgets::mirror_point(1) < widgets::mirror_point(0);
  const auto [f, e] = activity_segment(determinate, std::isnan(fraction) ? 0.0f : fraction, seconds);
  if (progress_skin(p, r, f, e, pal[Role::progress_bar], mirrored)) return;
  const float w = r.max_x - r.min_x;
  const auto span = [&](float from, float to, float inset) {
    const float d = w - 2 * inset;
    if (!mirrored) return std::pair{r.min_x + inset + from * d, r.min_x + inset + to * d};
    return std::pair{r.max_x - inset - to * d, r.max_x - inset - from * d};
  };
  if (static_cast<ProgressLook>(theme::current_theme().looks.progress) == ProgressLook::bar) {
    const float b = s[Size::border] * unit;
    fill(p, r, pal[Role::meter_track], 0);
    if (f < e) {
      const auto [x0, x1] = span(f, e, b);
      fill(p, RectF{x0, r.min_y + b, x1, r.max_y - b}, pal[Role::progress_bar], 0);
    }
    stroke_inside(p, r, 0, b, pal[Role::meter_edge]);
    return;
  }
  const float mid = (r.min_y + r.max_y) / 2;
  fill(p, RectF{r.min_x, mid - 0.5f * unit, r.max_x, mid + 0.5f * unit}, pal[Role::progress_track], unit);
  if (f < e) {
    const auto [x0, x1] = span(f, e, 0);
    fill(p, RectF{x0, r.min_y, x1, r.max_y}, pal[Role::progress_bar], theme::corner_radius((r.max_y - r.min_y) / 2));
  }
}

bool progress_skin(const paint::Painter& p, const RectF& r, float from, float to, Colour bar, bool mirrored) {
  const theme::Theme& t = theme::current_theme();
  const auto look = static_cast<ProgressLook>(t.looks.progress);
  if (look != ProgressLook::blocks && look != ProgressLook::gloss) return false;
  const theme::ThemePalette& pal = theme::current_palette();
  const float unit = window::points_to_pixels(1);
  const float border = t.sizes[Size::border] * unit;
  const float m = (look == ProgressLook::blocks ? t.sizes[Size::radius_button] : t.sizes[Size::radius]) * unit;
  const float g = std::min(m, std::floor((r.max_y - r.min_y) / 2));

  const std::array<palette::GradientStop, 3> track{{{0, oklab_mix(pal[Role::meter_track], pal[Role::meter_edge], 0.3f)},
                                                     {0.35f, pal[Role::meter_track]},
                                                     {1, pal[Role::meter_track]}}};
  fill_gradient_rounded(p, r, g, g, track);

  const float inset = border + (look == ProgressLook::blocks ? 2 * unit : 0);
  const float j = r.min_x + inset, h = r.max_x - inset, d = h - j;
  const float k = std::round(from * d), l = std::round(to * d);
  if (d > 0 && k < l) {
    const float y0 = r.min_y + inset, y1 = r.max_y - inset;
    if (look == ProgressLook::blocks) {
      const float block = std::max(std::round((y1 - y0) * 0.6f), 4 * unit);
      const std::array<palette::GradientStop, 3> stops{{{0, bar}, {0.45f, oklab_mix(bar, pal[Role::gloss], 0.55f)}, {1, bar}}};
      for (const auto& [a, b] : progress_blocks(k, l, d, block, 2 * unit)) {
        const float x0 = mirrored ? h - b : j + a, x1 = mirrored ? h - a : j + b;
        fill_gradient_rounded(p, RectF{x0, y0, x1, y1}, 0, 0, stops);
      }
    } else {
      const auto button = static_cast<ButtonLook>(t.looks.button);
      const std::uint8_t style = button == ButtonLook::luna ? 0 : button == ButtonLook::aqua ? 2 : 1;
      const palette::GradientStops stops = palette::blend_three(style, bar, pal[Role::gloss]);
      const float x0 = mirrored ? h - l : j + k, x1 = mirrored ? h - k : j + l;
      const float corner = std::max(g - border, 0.0f);
      fill_gradient_rounded(p, RectF{x0, y0, x1, y1}, corner, corner, stops);
    }
  }
  stroke_inside(p, r, theme::corner_radius(g), border, pal[Role::meter_edge]);
  return true;
}

}  // namespace winui
