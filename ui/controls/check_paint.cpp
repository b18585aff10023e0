/*
 * Paints the box or circle and its mark in the theme's current look. The gradient looks are tried
 * first; when they decline, nothing has been drawn yet and the flat painting goes ahead. For a
 * flat check box the colours and widths are chosen without drawing, then painted as fill, border
 * and mark in that order, so each lies over the one before. Sizes stay in points until they are
 * drawn, where the zoom is applied.
 */
#include "ui/controls/check_paint.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "ui/controls/gradient_fill.h"
#include "ui/theme/apply_theme.h"
#include "ui/theme/current_theme.h"
#include "ui/window/zoom.h"

namespace winui {
namespace {

using theme::Role;
using theme::Size;

ImU32 ink(Colour c) { return palette::straight_rgba(c); }

// Offsets run from the box's left edge in either reading direction, so a check mark keeps its
// shape in a right-to-left span and only the box changes place.
ImVec2 at(const RectF& box, float x, float y) {
  const float unit = window::points_to_pixels(1);
  return ImVec2(box.min_x + x * unit, box.min_y + y * unit);
}

void polyline(const paint::Painter& p, const RectF& box, const CheckMark& mark, Colour colour) {
  // A colour with zero alpha means the theme draws no such part, so no geometry is added for it.
  if (colour.a() == 0) return;
  std::array<ImVec2, 3> points;
  for (std::size_t i = 0; i < points.size(); ++i) points[i] = at(box, mark.points[i].first, mark.points[i].second);
  p.list->AddPolyline(points.data(), static_cast<int>(points.size()), ink(colour), ImDrawFlags_None,
                      mark.width * window::points_to_pixels(1));
}

void fill_box(const paint::Painter& p, const RectF& r, Colour colour, float radius) {
  if (colour.a() == 0) return;
  p.list->AddRectFilled(ImVec2(r.min_x, r.min_y), ImVec2(r.max_x, r.max_y), ink(colour), radius);
}

ImVec2 centre(const RectF& box) { return ImVec2((box.min_x + box.max_x) / 2, (box.min_y + box.max_y) / 2); }

void disc(const paint::Painter& p, ImVec2 c, float radius_pt, Colour colour) {
  if (colour.a() == 0) return;
  p.list->AddCircleFilled(c, radius_pt * window::points_to_pixels(1), ink(colour), 24);
}

// The stroke is centred on the radius: radius 6 with width 1 covers 5.5 to 6.5 pt, which just
// reaches the edge of a 13 pt box.
void ring(const paint::Painter& p, ImVec2 c, float radius_pt, float width_pt, Colour colour) {
  if (colour.a() == 0) return;
  const float unit = window::points_to_pixels(1);
  p.list->AddCircle(c, radius_pt * unit, ink(colour), 24, width_pt * unit);
}

RectF shrunk(const RectF& r, float by) { return {r.min_x + by, r.min_y + by, r.max_x - by, r.max_y - by}; }

// Two stops from `top` to `bottom`.
std::array<palette::GradientStop, 2> two(Colour top, Colour bottom) { return {{{0, top}, {1, bottom}}}; }

}  // namespace

CheckRoles check_roles(ControlState state) {
  switch (state) {
    case ControlState::hot: return {Role::check_hot, Role::check_border_hot, Role::check_on_hot};
    case ControlState::pressed: return {Role::check_pressed, Role::check_border_pressed, Role::check_on_pressed};
    // The fill stays the normal one here; painters replace it or leave it out when the control is
    // disabled.
    case ControlState::disabled: return {Role::check, Role::check_border_disabled, Role::check_on_disabled};
    default: return {Role::check, Role::check_border, Role::check_on};
  }
}

CheckMark check_mark(CheckLook look) {
  switch (look) {
    case CheckLook::fluent: return {{{{3, 6.5f}, {5.5f, 9}, {10, 3.5f}}}, 1.4f};
    case CheckLook::square: return {{{{2.5f, 6.5f}, {5.5f, 9.5f}, {10.5f, 3}}}, 2};
    case CheckLook::adwaita: case CheckLook::breeze: return {{{{3, 6.5f}, {5.5f, 9}, {10, 4}}}, 2};
    // Shared by luna, aero and aqua; paint_check_mark takes these points and puts its own stroke
    // width on them.
    default: return {{{{3, 6}, {5.5f, 8.5f}, {10, 3.5f}}}, 2};
  }
}

float radio_dot_radius(ControlState state) {
  // The dot grows a little under the pointer and shrinks while pressed.
  return state == ControlState::hot ? 3.1f : state == ControlState::pressed ? 2.1f : 2.6f;
}

void paint_check_mark(const paint::Painter& p, const RectF& box, bool is_radio, Colour colour, float stroke_width) {
  if (colour.a() == 0) return;
  if (!is_radio) {
    // Any gradient look would give the same points; luna stands for them all.
    CheckMark mark = check_mark(CheckLook::luna);
    mark.width = stroke_width;
    polyline(p, box, mark, colour);
    return;
  }
  // A 5 x 5 pt disc with a little gloss at its top.
  const float unit = window::points_to_pixels(1);
  const ImVec2 c = centre(box);
  const RectF dot{c.x - 2.5f * unit, c.y - 2.5f * unit, c.x + 2.5f * unit, c.y + 2.5f * unit};
  const Colour gloss = theme::current_palette()[Role::gloss];
  const auto stops = two(palette::mix(colour, gloss, 0.45f), colour);
  // Half of the 5 pt side as corner radius turns the square into a disc. `stroke_width` plays no
  // part for a radio button.
  fill_gradient_rounded(p, dot, 2.5f * unit, 2.5f * unit, stops);
}

bool paint_gradient_check(const paint::Painter& p, const RectF& box, bool checked, ControlState state, bool is_radio) {
  const theme::Theme& t = theme::current_theme();
  const auto look = static_cast<CheckLook>(t.looks.check);
  // Must stay ahead of all drawing: callers take false to mean the box is still untouched and
  // paint a flat look.
  if (look != CheckLook::luna && look != CheckLook::aero && look != CheckLook::aqua) return false;
  const theme::ThemePalette& pal = theme::current_palette();
  const float unit = window::points_to_pixels(1);
  const float border = t.sizes[Size::border] * unit;
  // The outer corner radius. For a radio button it is half of the 13 pt box, which makes the
  // rounded rectangle a circle.
  const float u = (is_radio ? 6.5f : t.sizes[Size::radius_check]) * unit;
  const bool disabled = state == ControlState::disabled;
  const CheckRoles roles = check_roles(state);
  // Disabled boxes take the field's disabled colour, since check_roles gives them the normal fill.
  const Colour f = disabled ? pal[Role::field_disabled] : pal[roles.fill];
  const Colour b = pal[roles.border];
  const Colour on = pal[roles.on];

  switch (look) {
    case CheckLook::luna: {
      const RectF inner = shrunk(box, border);
      // The inner radius is smaller by the border so both curves share a centre: a radio button
      // with a 1 pt border gets 6.5 - 1 = 5.5, half of the 11 pt inside. The max keeps square
      // corners from going negative.
      fill_gradient_rounded(p, inner, std::max(u - border, 0.0f), std::max(u - border, 0.0f),
                            two(palette::mix(f, b, 0.18f), f));
      const Colour glow = pal[Role::button_glow];
      // The hot glow is two nested rings just inside the border, the second 1 pt further in. A
      // theme with a transparent glow colour has none.
      if (state == ControlState::hot && glow.a() != 0) {
        stroke_inside(p, inner, theme::corner_radius(std::max(u - unit, 0.0f)), border, glow);
        stroke_inside(p, shrunk(box, border + unit), theme::corner_radius(std::max(u - 2 * unit, 0.0f)), border, glow);
      }
      stroke_inside(p, box, theme::corner_radius(u), border, b);
      if (checked) paint_check_mark(p, box, is_radio, disabled ? pal[Role::check_on_disabled] : on, 2.5f * unit);
      return true;
    }
    case CheckLook::aero: {
      fill_box(p, box, pal[Role::field], theme::corner_radius(u));
      stroke_inside(p, box, theme::corner_radius(u), border, b);
      // A selected radio button leaves out the inner gradient, as its dot goes there. Otherwise
      // the 3 pt inset leaves 13 - 6 = 7 pt, and a radius of 3.5 makes that a circle.
      if (!(is_radio && checked)) {
        const float inner = (is_radio ? 3.5f : 0) * unit;
        fill_gradient_rounded(p, shrunk(box, 3 * unit), inner, inner, two(palette::mix(f, b, 0.35f), f));
      }
      if (checked) {
        // The radio dot takes the on-colour, the check takes the mark's own colour; disabled
        // overrides both.
        const Colour mark = disabled ? pal[Role::check_on_disabled] : is_radio ? on : pal[Role::check_mark];
        paint_check_mark(p, box, is_radio, mark, 2 * unit);
      }
      return true;
    }
    // Only aqua gets here, because the test at the top lets just three looks through.
    default: {
      // When checked, the whole face takes the on-colour; a disabled box keeps its disabled fill,
      // checked or not.
      const Colour a = checked && !disabled ? on : f;
      const Colour gloss = pal[Role::gloss];
      // Two stops at 0.5 make a hard edge: the upper half fades from 85% to 40% gloss, then the
      // colour drops at once to the plain face and brightens again towards the bottom.
      const std::array<palette::GradientStop, 4> stops{{{0, palette::mix(a, gloss, 0.85f)},
                                                        {0.5f, palette::mix(a, gloss, 0.4f)},
                                                        {0.5f, a},
                                                        {1, palette::mix(a, gloss, 0.45f)}}};
      fill_gradient_rounded(p, box, u, u, stops);
      if (!checked) {
        stroke_inside(p, box, theme::corner_radius(u), border, b);
        return true;
      }
      palette::Oklab lab = palette::srgb_to_oklab(a);
      // The border of a checked box is its face colour made darker, so it follows the theme's
      // on-colour: a lightness of 0.6 becomes 0.45. The clamp stops very dark faces from going
      // below 0.
      lab.l = std::clamp(lab.l - 0.15f, 0.0f, 1.0f);
      stroke_inside(p, box, theme::corner_radius(u), border,
                    disabled ? pal[Role::check_border_disabled] : palette::oklab_to_srgb(lab));
      const Colour mark = disabled ? pal[Role::check_on_disabled] : pal[Role::check_mark];
      if (is_radio) {
        // A plain disc, unlike the glossy one paint_check_mark would draw.
        disc(p, centre(box), 2.5f, mark);
      } else {
        paint_check_mark(p, box, false, mark, 2 * unit);
      }
      return true;
    }
  }
}

FlatCheck flat_check(CheckLook look, bool checked, ControlState state, const theme::ThemePalette& pal,
                     float border_pt) {
  FlatCheck out;
  const bool disabled = state == ControlState::disabled;
  const CheckRoles roles = check_roles(state);
  if (look == CheckLook::breeze) {
    // The state is passed by its number, so the order of ControlState has to match what
    // control_colors expects.
    const theme::ControlColours c = theme::control_colors(pal, static_cast<std::uint8_t>(state), checked);
    if (c.has_face) out.fill = c.face;
    out.border = c.edge;
    out.border_width = border_pt;
    if (checked) out.mark = disabled ? pal[Role::check_on_disabled] : pal[Role::check_mark];
    return out;
  }
  const bool square = look == CheckLook::square;
  // These looks show a checked box as a solid fill with the mark on it. Border stays empty, so
  // none is stroked.
  if (checked && !square) {
    out.fill = pal[roles.on];
    out.mark = pal[Role::check_mark];
    return out;
  }
  // A disabled box gets no fill, and what lies behind it shows through.
  if (!disabled) out.fill = pal[roles.fill];
  const bool live = state == ControlState::hot || state == ControlState::pressed;
  // The square look answers hover and press with the accent colour; the others use the state's own
  // border role.
  out.border = square && live ? pal[Role::accent] : pal[roles.border];
  out.border_width = look == CheckLook::adwaita ? 2 : border_pt;
  // Only the square look is still checked at this point. Its box is not filled with the on-colour,
  // so the mark itself carries it.
  if (checked) out.mark = pal[roles.on];
  return out;
}

void paint_check_box(const paint::Painter& p, const RectF& box, bool checked, ControlState state) {
  if (paint_gradient_check(p, box, checked, state, false)) return;
  const theme::Theme& t = theme::current_theme();
  const auto look = static_cast<CheckLook>(t.looks.check);
  const float unit = window::points_to_pixels(1);
  const float radius = theme::corner_radius(t.sizes[Size::radius_check] * unit);
  const FlatCheck f = flat_check(look, checked, state, theme::current_palette(), t.sizes[Size::border]);
  if (f.fill) fill_box(p, box, *f.fill, radius);
  // Border widths are points up to here, so the zoom is applied to them once.
  if (f.border) stroke_inside(p, box, radius, f.border_width * unit, *f.border);
  if (f.mark) polyline(p, box, check_mark(look), *f.mark);
}

void paint_radio(const paint::Painter& p, const RectF& box, bool selected, ControlState state) {
  if (paint_gradient_check(p, box, selected, state, true)) return;
  const theme::ThemePalette& pal = theme::current_palette();
  const auto look = static_cast<CheckLook>(theme::current_theme().looks.check);
  const float unit = window::points_to_pixels(1);
  // 6.5 pt is the middle of the 13 pt box.
  const ImVec2 c(box.min_x + 6.5f * unit, box.min_y + 6.5f * unit);
  const bool disabled = state == ControlState::disabled;
  const CheckRoles roles = check_roles(state);

  if (look == CheckLook::breeze) {
    const theme::ControlColours cc = theme::control_colors(pal, static_cast<std::uint8_t>(state), selected);
    if (cc.has_face) disc(p, c, 6.0f, cc.face);
    ring(p, c, 6.0f, 1, cc.edge);
    if (selected) disc(p, c, 2.5f, disabled ? pal[Role::check_on_disabled] : pal[Role::check_mark]);
    return;
  }
  if (selected) {
    // The filled disc reaches as far as the outer edge of the unselected ring, so selecting does
    // not change the button's size.
    disc(p, c, 6.5f, pal[roles.on]);
    disc(p, c, radio_dot_radius(state), pal[Role::check_mark]);
    return;
  }
  if (!disabled) disc(p, c, 6.0f, pal[roles.fill]);
  if (look == CheckLook::adwaita) {
    // Radius 5.5 with width 2 covers 4.5 to 6.5 pt: a thicker ring with the same outer edge as the
    // thin one below.
    ring(p, c, 5.5f, 2, pal[roles.border]);
    return;
  }
  ring(p, c, 6.0f, 1, pal[roles.border]);
  // While pressed, an unselected button already shows a small dot, in the border's colour rather
  // than the mark's.
  if (state == ControlState::pressed) disc(p, c, 2.1f, pal[roles.border]);
}

}  // namespace winui
