#pragma once
// The 13 x 13 pt box of check boxes and row checks, the circle of radio buttons and their marks in
// each check look of the theme. Boxes are in window units, already mirrored; offsets of marks are
// in points from the box's top-left corner. The choice of roles and marks is pure; painting is on the
// UI thread inside a window's frame.
#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "ui/controls/button_face.h"

namespace winui {

// The theme's `[controls]` check look.
enum class CheckLook : std::uint8_t { fluent = 0, square = 1, adwaita = 2, breeze = 3, luna = 4, aero = 5, aqua = 6 };

inline constexpr float kCheckBox = 13;  // points

// The state's fill, border and on-colour roles.
struct CheckRoles {
  theme::Role fill, border, on;
};
[[nodiscard]] CheckRoles check_roles(ControlState state);

// An open three-point polyline.
struct CheckMark {
  std::array<std::pair<float, float>, 3> points;
  float width = 0;
};
// The mark of a checked box under a flat look (fluent, square, adwaita, breeze); the mark of the
// gradient looks for the others.
[[nodiscard]] CheckMark check_mark(CheckLook look);

// The dot of a selected radio button under fluent, square and adwaita, in points.
[[nodiscard]] float radio_dot_radius(ControlState state);

// What a box shows under a flat look (fluent, square, adwaita, breeze): its fill, its border and
// width (points) and the colour of its mark, each left out when the look draws none. Pure.
struct FlatCheck {
  std::optional<Colour> fill, border, mark;
  float border_width = 0;
};
[[nodiscard]] FlatCheck flat_check(CheckLook look, bool checked, ControlState state, const theme::ThemePalette& palette,
                                   float border_pt);

void paint_check_box(const paint::Painter& p, const RectF& box, bool checked, ControlState state);
// The gradient looks (luna, aero, aqua): true when it drew, false (nothing drawn) for the others.
bool paint_gradient_check(const paint::Painter& p, const RectF& box, bool checked, ControlState state, bool is_radio);
// The mark of the gradient looks: the check's polyline, or a radio button's disc.
void paint_check_mark(const paint::Painter& p, const RectF& box, bool is_radio, Colour colour, float stroke_width);
// A radio button's circle and dot in the current look.
void paint_radio(const paint::Painter& p, const RectF& box, bool selected, ControlState state);

}  // namespace winui
