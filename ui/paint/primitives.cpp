/*
 * Turns logical rectangles and theme roles into draw-list geometry. Straight fills are snapped to
 * physical pixels and written as plain quads, while outlines, rounded fields and discs go through
 * the toolkit's own shape calls. Lines, dots, separators and the bullet mirror their x before they
 * paint, and the group frame is built from such lines. Colours and sizes are looked up in the
 * current theme at each call, so nothing is cached here between frames.
 */
#include "ui/paint/primitives.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "ui/theme/apply_theme.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/ui_state.h"
#include "ui/window/zoom.h"

namespace paint {
namespace {

using theme::Role;
using theme::Size;

Colour role(Role r) { return theme::current_palette()[r]; }

ImVec2 vec(float x, float y) { return ImVec2(x, y); }

// The toolkit draws outlines centred on their path; the path runs half a width inside the
// rectangle so the whole line stays within it.
void outline(const Painter& p, const RectF& r, float rounding, float width, Colour colour) {
  // A 1 wide outline of 10..20 runs its path along 10.5..19.5, so the stroke covers exactly
  // 10..20.
  const float half = width / 2;
  p.list->AddRect(vec(r.min_x + half, r.min_y + half), vec(r.max_x - half, r.max_y - half), palette::straight_rgba(colour), rounding,
                  ImDrawFlags_None, width);
}

}  // namespace

void fill_rect_snapped(const Painter& p, const RectF& r, Colour colour) {
  const RectF s = widgets::snap_rect(r, p.pixels_per_point);
  // PrimRect writes into space already reserved, so the reservation must come first and match it:
  // six indices and four vertices for one quad. The quad has no smoothed fringe, which keeps
  // snapped edges sharp.
  p.list->PrimReserve(6, 4);
  p.list->PrimRect(vec(s.min_x, s.min_y), vec(s.max_x, s.max_y), palette::straight_rgba(colour));
}

void fill_band_snapped(const Painter& p, const RectF& outer, const RectF& inner, Colour colour) {
  const RectF o = widgets::snap_rect(outer, p.pixels_per_point);
  RectF i = widgets::snap_rect(inner, p.pixels_per_point);
  // Clamping the inner rectangle to the outer one keeps the four strips inside it. An inner
  // rectangle wholly to one side collapses to an empty one on that edge, and the strips then cover
  // the whole outer rectangle. std::clamp needs the outer minimum to be no greater than its
  // maximum.
  i = {std::clamp(i.min_x, o.min_x, o.max_x), std::clamp(i.min_y, o.min_y, o.max_y), std::clamp(i.max_x, o.min_x, o.max_x),
       std::clamp(i.max_y, o.min_y, o.max_y)};
  const ImU32 c = palette::straight_rgba(colour);
  const auto part = [&](float ax, float ay, float bx, float by) {
    if (ax >= bx || ay >= by) return;
    p.list->PrimReserve(6, 4);
    p.list->PrimRect(vec(ax, ay), vec(bx, by), c);
  };
  // Top and bottom strips take the full width and the side strips only the inner height, so no
  // pixel is blended twice. For 0..10 square around 2..8 square that is 20 + 20 + 12 + 12 = 64,
  // which is 100 - 36.
  part(o.min_x, o.min_y, o.max_x, i.min_y);
  part(o.min_x, i.max_y, o.max_x, o.max_y);
  part(o.min_x, i.min_y, i.min_x, i.max_y);
  part(i.max_x, i.min_y, o.max_x, i.max_y);
}

void draw_line(const Painter& p, float x0, float y0, float x1, float y1, Colour colour) {
  // Mirroring can swap the two ends, so x is sorted again before the inclusive end is widened by
  // 1: unmirrored, 3..7 fills 3..8. Only x is sorted; y0 must not exceed y1.
  const float a = widgets::mirror_point(x0);
  const float b = widgets::mirror_point(x1);
  fill_rect_snapped(p, RectF{std::min(a, b), y0, std::max(a, b) + 1, y1 + 1}, colour);
}

void plot_dot(const Painter& p, float x, float y, Colour colour) {
  const float m = widgets::mirror_point(x);
  fill_rect_snapped(p, RectF{m, y, m + 1, y + 1}, colour);
}

void etched_separator(const Painter& p, float x, float y, float width) {
  // The interval is mirrored as a whole, then drawn left to right, so the light end stays on the
  // right in both directions. The light end overlaps the last unit of the shadow row and has to be
  // painted after it.
  const float left = widgets::mirror_interval(x, width).first;
  fill_rect_snapped(p, RectF{left, y, left + width, y + 1}, role(Role::etch_shadow));
  fill_rect_snapped(p, RectF{left + width - 1, y, left + width, y + 1}, role(Role::etch_light));
  fill_rect_snapped(p, RectF{left, y + 1, left + width + 1, y + 2}, role(Role::etch_light));
}

void etched_vseparator(const Painter& p, float x, float y, float height) {
  // Two columns, shadow then light, are mirrored as one interval 2 wide; the light column runs 1
  // further down.
  const float left = widgets::mirror_interval(x, 2).first;
  fill_rect_snapped(p, RectF{left, y, left + 1, y + height}, role(Role::etch_shadow));
  fill_rect_snapped(p, RectF{left, y + height - 1, left + 1, y + height}, role(Role::etch_light));
  fill_rect_snapped(p, RectF{left + 1, y, left + 2, y + height + 1}, role(Role::etch_light));
}

void frame_with_gap(const Painter& p, const RectF& r, std::optional<std::pair<float, float>> gap) {
  // Line ends are inclusive, which is why the right and bottom edges are drawn at max - 1.
  const Colour line = role(Role::group_line);
  // Every edge goes through draw_line, so the frame and its gap turn around together.
  draw_line(p, r.min_x, r.min_y, r.min_x, r.max_y - 1, line);
  draw_line(p, r.max_x - 1, r.min_y, r.max_x - 1, r.max_y - 1, line);
  draw_line(p, r.min_x, r.max_y - 1, r.max_x - 1, r.max_y - 1, line);
  if (!gap) {
    draw_line(p, r.min_x, r.min_y, r.max_x - 1, r.min_y, line);
    return;
  }
  // The gap's ends may come in either order. A frame 0..100 with gap 10..30 gets top pieces 0..9
  // and 31..99; a gap that reaches past a side drops the piece there, and one covering the whole
  // edge drops both.
  const float g0 = std::min(gap->first, gap->second);
  const float g1 = std::max(gap->first, gap->second);
  if (g0 > r.min_x) draw_line(p, r.min_x, r.min_y, std::min(g0, r.max_x) - 1, r.min_y, line);
  if (g1 + 1 < r.max_x) draw_line(p, std::max(g1 + 1, r.min_x), r.min_y, r.max_x - 1, r.min_y, line);
}

void sunken_frame(const Painter& p, const RectF& r, FieldState state) {
  Role fill = Role::field, border = Role::field_border, bottom = Role::field_bottom;
  if (state == FieldState::disabled) {
    fill = Role::field_disabled;
    border = bottom = Role::field_disabled_border;
  } else if (state == FieldState::read_only) {
    fill = Role::field_readonly;
    border = bottom = Role::field_readonly_border;
  }
  const theme::ThemeSizes& sizes = theme::current_sizes();
  const float radius = sizes[Size::radius];
  const float rounding = theme::corner_radius(radius);
  p.list->AddRectFilled(vec(r.min_x, r.min_y), vec(r.max_x, r.max_y), palette::straight_rgba(role(fill)), rounding);
  outline(p, r, rounding, sizes[Size::border], role(border));
  // Painted last, over the border's lower edge, and inset by the radius at both ends to stay off
  // the rounded corners.
  fill_rect_snapped(p, RectF{r.min_x + radius, r.max_y - 1, r.max_x - radius, r.max_y}, role(bottom));
}

void rounded_border(const Painter& p, const RectF& r) {
  const theme::ThemeSizes& sizes = theme::current_sizes();
  // Same radius and border width as sunken_frame, so given the same rectangle it covers that
  // frame's border.
  outline(p, r, theme::corner_radius(sizes[Size::radius]), sizes[Size::border], role(Role::error));
}

void focus_rect(const Painter& p, const RectF& r, float radius, bool keyboard_in_use) {
  if (!keyboard_in_use) return;
  // Reached only when a mark is going to be drawn.
  widgets::note_focus_mark();
  const Colour ring = role(Role::focus_ring);
  switch (theme::current_theme().looks.focus) {
    // Look 0 fills 1 x 1 squares at the positions from focus_dots; look 1 is a ring 2 wide, and
    // every other value a ring 1 wide.
    case 0:
      for (const auto& [x, y] : widgets::focus_dots(r)) fill_rect_snapped(p, RectF{x, y, x + 1, y + 1}, ring);
      break;
    case 1:
      outline(p, r, theme::corner_radius(radius), 2, ring);
      break;
    default:
      outline(p, r, theme::corner_radius(radius), 1, ring);
      break;
  }
}

void focus_rect_if(const Painter& p, std::uint64_t viewport_id, bool has_focus, const RectF& r) {
  // Updated before the focus test, so the flag is refreshed even by a control without the focus.
  const bool in_use = widgets::update_keyboard_in_use(viewport_id);
  if (has_focus) focus_rect(p, r, theme::current_sizes()[Size::radius], in_use);
}

RectF bullet_dot(const Painter& p, float x, float y, Colour colour) {
  const auto px = [](float points) { return window::points_to_pixels(points); };
  // The disc exactly fills its box. With one pixel per point and no mirroring, x = 10 and y = 20
  // give the box 10,16..13,19 and a centre of 11.5,17.5.
  const float left = widgets::mirror_interval(x, px(3)).first;
  const RectF box{left, y - px(4), left + px(3), y - px(1)};
  p.list->AddCircleFilled(vec((box.min_x + box.max_x) / 2, (box.min_y + box.max_y) / 2), px(1.5f),
                          palette::straight_rgba(colour));
  return box;
}

std::pair<int, int> image_size_hint(const RectF& r, float pixels_per_point) {
  // Each edge is rounded before subtracting, as paint_image_snapped does, so the texture matches
  // the painted pixels. At scale 1, 0.4..10.6 gives 11 - 0 = 11, where rounding the width 10.2
  // would give 10.
  const auto snap = [pixels_per_point](float v) { return std::round(v * pixels_per_point); };
  const auto pixels = [](float v) { return static_cast<int>(std::max(0.0f, v)); };
  return {pixels(snap(r.max_x) - snap(r.min_x)), pixels(snap(r.max_y) - snap(r.min_y))};
}

void paint_image_snapped(const Painter& p, void* texture, const RectF& r) {
  if (texture == nullptr) return;  // not loaded yet: nothing this frame
  const float pp = p.pixels_per_point;
  // Rounds to a physical pixel and converts back to logical units. There is no one-pixel minimum,
  // so a very thin image can collapse to nothing.
  const auto snap = [pp](float v) { return std::round(v * pp) / pp; };
  p.list->AddImage(texture, vec(snap(r.min_x), snap(r.min_y)), vec(snap(r.max_x), snap(r.max_y)));
}

Colour error_color() { return role(Role::error); }
Colour muted_text_color() { return role(Role::text_muted); }

}  // namespace paint
