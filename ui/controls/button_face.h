#pragma once
// The face of a push button, shared with the icon button and the combo box: its four colours by
// kind, state, look and palette, its corner radius, and the painter of the face in each button
// look. Rectangles are in window units (points times the zoom), already mirrored. Colour and radius
// rules are pure; painting is on the UI thread inside a window's frame.
#include <cstdint>

#include "ui/paint/primitives.h"
#include "ui/theme/theme.h"

namespace winui {

using palette::Colour;
using widgets::RectF;

// An accent button wears the default button's face without being the dialog's default: Enter
// does not press it.
enum class ButtonKind : std::uint8_t { normal = 0, default_button = 1, disabled = 2, accent = 3 };

// The default button and the accent button share the accent face.
[[nodiscard]] constexpr bool accent_face(ButtonKind kind) {
  return kind == ButtonKind::default_button || kind == ButtonKind::accent;
}
// The state code of every control face; 3 is not used.
enum class ControlState : std::uint8_t { normal = 0, hot = 1, pressed = 2, disabled = 4 };
// The theme's `[controls]` button look.
enum class ButtonLook : std::uint8_t { fluent = 0, breeze = 1, luna = 2, aero = 3, aqua = 4 };
enum class FaceShape : std::uint8_t { push = 0, icon = 1, combo = 2 };

struct ButtonColors {
  Colour face, border, bottom, text;
  bool operator==(const ButtonColors&) const = default;
};

// Disabled, pressed while the pointer went down on it and is inside, hot while hovered.
[[nodiscard]] ControlState control_state(bool disabled, bool pressed, bool hovered);

[[nodiscard]] ButtonColors button_colors(ButtonKind kind, ControlState state, const theme::ThemePalette& palette,
                                         std::uint8_t look);
// In the current theme's look and palette.
[[nodiscard]] ButtonColors button_colors(ButtonKind kind, ControlState state);

// The corner radius in points for a face `height_pt` high.
[[nodiscard]] float face_radius(FaceShape shape, std::uint8_t look, float height_pt, const theme::ThemeSizes& sizes);

// Paints the face in the current look; returns the corner radius used, in window units.
float paint_button_face(const paint::Painter& p, const RectF& r, ButtonKind kind, ControlState state,
                        const ButtonColors& colours, FaceShape shape);

// A stroke `width` wide lying inside `r`, corners `radius` (window units).
void stroke_inside(const paint::Painter& p, const RectF& r, float radius, float width, Colour colour);

}  // namespace winui
