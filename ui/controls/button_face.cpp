/*
 * Chooses and paints a button's face in steps that the caller links: the flags become one state,
 * kind and state become four colours, and the painter draws with those colours. The painter reads
 * look, sizes and palette from the current theme itself, so the colours passed in should come from
 * that same theme. It returns the radius it used, which lets the caller fit further marks to the
 * corners. Sizes are worked out in points and scaled to window units just before drawing.
 */
#include "ui/controls/button_face.h"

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

// The accent face of the default button under "aqua": its border is the face darkened in OKLab.
ButtonColors aqua_default(ControlState state, const theme::ThemePalette& p) {
  ButtonColors c;
  const bool pressed = state == ControlState::pressed;
  c.face = p[pressed ? Role::button_accent_pressed : state == ControlState::hot ? Role::button_accent_hot
                                                                                 : Role::button_accent];
  // A pressed face has the same colour at the bottom edge as elsewhere.
  c.bottom = pressed ? c.face : p[Role::button_accent_bottom];
  c.text = p[pressed ? Role::button_accent_text_pressed : Role::button_accent_text];
  palette::Oklab lab = palette::srgb_to_oklab(c.face);
  // Lightness drops by a fixed step and stops at black: 0.70 becomes 0.58, 0.05 becomes 0.
  lab.l = std::clamp(lab.l - 0.12f, 0.0f, 1.0f);
  c.border = palette::oklab_to_srgb(lab);
  return c;
}

}  // namespace

// The order of the tests sets the rank: a disabled control stays disabled whatever the pointer
// does, and pressed wins over hovered.
ControlState control_state(bool disabled, bool pressed, bool hovered) {
  if (disabled) return ControlState::disabled;
  if (pressed) return ControlState::pressed;
  return hovered ? ControlState::hot : ControlState::normal;
}

ButtonColors button_colors(ButtonKind kind, ControlState state, const theme::ThemePalette& p, std::uint8_t look) {
  const auto l = static_cast<ButtonLook>(look);
  // A disabled accent face is left out here and takes the common colours below.
  if (accent_face(kind) && l == ButtonLook::aqua && state != ControlState::disabled) {
    return aqua_default(state, p);
  }
  ButtonColors c;
  switch (state) {
    case ControlState::hot: c.face = p[Role::button_hot]; break;
    case ControlState::pressed: c.face = p[Role::button_pressed]; break;
    case ControlState::disabled: c.face = p[Role::button_disabled]; break;
    default: c.face = p[Role::button]; break;
  }
  c.text = p[state == ControlState::disabled  ? Role::text_disabled
             : state == ControlState::pressed ? Role::button_text_pressed
                                              : Role::button_text];
  // Face and text followed the state; the border and bottom edge follow the kind, and the state
  // adjusts them afterwards.
  switch (kind) {
    case ButtonKind::default_button:
    case ButtonKind::accent:
      c.border = p[Role::button_default_border];
      c.bottom = p[Role::button_default_bottom];
      break;
    case ButtonKind::disabled: c.border = c.bottom = p[Role::button_disabled_border]; break;
    default:
      c.border = p[Role::button_border];
      c.bottom = p[Role::button_bottom];
      break;
  }
  // Has to come after the switch, which sets the border copied here. The next rule may then
  // replace both: a pressed breeze button ends with the accent colour on border and bottom.
  if (state == ControlState::pressed) c.bottom = c.border;
  const bool live = state == ControlState::hot || state == ControlState::pressed;
  if (live && (l == ButtonLook::breeze || l == ButtonLook::aero)) c.border = c.bottom = p[Role::accent];
  return c;
}

ButtonColors button_colors(ButtonKind kind, ControlState state) {
  return button_colors(kind, state, theme::current_palette(), theme::current_theme().looks.button);
}

float face_radius(FaceShape shape, std::uint8_t look, float height_pt, const theme::ThemeSizes& sizes) {
  switch (shape) {
    // The cap keeps corners small on low icons: with a theme radius of 6, a face 14 points high
    // gets floor(4.67) = 4.
    case FaceShape::icon: return std::min(sizes[Size::radius], std::floor(height_pt / 3));
    case FaceShape::combo: return sizes[Size::radius];
    // Push faces go on to the choice by look; the other two shapes have already returned.
    case FaceShape::push: break;
  }
  switch (static_cast<ButtonLook>(look)) {
    case ButtonLook::luna: case ButtonLook::aero: return sizes[Size::radius_button];
    // Half the height makes the ends round: 23 points high gives 11.
    case ButtonLook::aqua: return std::floor(height_pt / 2);
    default: return sizes[Size::radius];
  }
}

void stroke_inside(const paint::Painter& p, const RectF& r, float radius, float width, Colour colour) {
  if (!p.list || width <= 0 || colour.a() == 0) return;
  const float half = width / 2;
  p.list->AddRect(ImVec2(r.min_x + half, r.min_y + half), ImVec2(r.max_x - half, r.max_y - half),
                  palette::straight_rgba(colour), radius, ImDrawFlags_None, width);
}

float paint_button_face(const paint::Painter& p, const RectF& r, ButtonKind kind, ControlState state,
                        const ButtonColors& c, FaceShape shape) {
  const theme::Theme& t = theme::current_theme();
  const theme::ThemePalette& pal = theme::current_palette();
  const std::uint8_t look = t.looks.button;
  const float unit = window::points_to_pixels(1);
  // Back to points, the unit in which face_radius and the theme's sizes are given; the results are
  // multiplied by `unit` again.
  const float height_pt = (r.max_y - r.min_y) / unit;
  const float radius = face_radius(shape, look, height_pt, t.sizes) * unit;
  const float border = t.sizes[Size::border] * unit;
  const auto l = static_cast<ButtonLook>(look);

  // These two looks have a flat fill, an outline and a separate bottom line; the remaining looks
  // go on to the gradient.
  if (l == ButtonLook::fluent || l == ButtonLook::breeze) {
    p.list->AddRectFilled(ImVec2(r.min_x, r.min_y), ImVec2(r.max_x, r.max_y), palette::straight_rgba(c.face),
                          theme::corner_radius(radius));
    stroke_inside(p, r, theme::corner_radius(radius), border, c.border);
    const bool icon = shape == FaceShape::icon;
    if (icon && height_pt < 14) return radius;
    // The bottom line stops short of both sides, by the corner radius on an icon, so that it stays
    // between the rounded corners.
    const float inset = icon ? radius : 3 * unit;
    paint::fill_rect_snapped(p, RectF{r.min_x + inset, r.max_y - unit, r.max_x - inset, r.max_y}, c.bottom);
    return radius;
  }

  const std::uint8_t style = l == ButtonLook::luna ? 0 : l == ButtonLook::aero ? 1 : 2;
  const palette::GradientStops stops = palette::blend_three(style, c.face, pal[theme::Role::gloss]);
  fill_gradient_rounded(p, r, radius, radius, stops);
  Colour outer = c.border;
  if (l == ButtonLook::luna && state != ControlState::disabled) {
    // The ring begins where the outline ends: with a border of 1 the outline covers 0 to 1 and the
    // ring, 2 points wide, 1 to 3 at a unit of 1.
    const RectF ring{r.min_x + border, r.min_y + border, r.max_x - border, r.max_y - border};
    const float ring_radius = theme::corner_radius(std::max(radius - border, 0.0f));
    const Colour glow = pal[theme::Role::button_glow];
    // Hover shows the glow, an idle accent face its own border colour. A pressed face gets no
    // ring, nor does a hovered one whose glow is fully transparent.
    if (state == ControlState::hot && glow.a() != 0) {
      stroke_inside(p, ring, ring_radius, 2 * unit, glow);
    } else if (accent_face(kind) && state == ControlState::normal && c.border.a() != 0) {
      stroke_inside(p, ring, ring_radius, 2 * unit, c.border);
    }
    // On an accent face the ring carries the kind's colour, so the outline takes the ordinary
    // border.
    outer = accent_face(kind) ? pal[theme::Role::button_border] : c.border;
  }
  stroke_inside(p, r, theme::corner_radius(radius), border, outer);
  return radius;
}

}  // namespace winui
