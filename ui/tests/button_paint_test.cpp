// The push-button face and the check box read back from the draw list: the flat looks' bottom line
// (inset, and left out on a low icon button), and a disabled box without fill.
#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "ui/controls/button_face.h"
#include "ui/controls/check_paint.h"
#include "ui/tests/draw_list_test.h"

namespace {

using theme::Role;
using winui::ButtonKind;
using winui::ControlState;
using winui::FaceShape;

// Tests call use_fluent() first, take a mark() before painting, then ask extent() what was drawn
// from that mark on in a given role's colour.
class ButtonPaint : public zdtest::DrawListTest {
 protected:
  // The fluent looks with a 4 pt radius and the face's parts told apart.
  static void use_fluent() {
    theme::Theme t = theme::current_theme();
    t.id = "button-paint-test";
    t.looks.button = static_cast<std::uint8_t>(winui::ButtonLook::fluent);
    t.looks.check = static_cast<std::uint8_t>(winui::CheckLook::fluent);
    t.sizes[theme::Size::radius] = 4;
    t.sizes[theme::Size::radius_check] = 0;
    t.sizes[theme::Size::border] = 1;
    // Both palettes get the same colours, so the results do not depend on whether dark mode is on.
    for (theme::ThemePalette* p : {&t.light, &t.dark}) {
      (*p)[Role::button] = palette::Colour::hex(0x101010);
      (*p)[Role::button_border] = palette::Colour::hex(0x202020);
      (*p)[Role::button_bottom] = palette::Colour::hex(0x303030);
      (*p)[Role::check] = palette::Colour::hex(0x404040);
      (*p)[Role::check_border_disabled] = palette::Colour::hex(0x505050);
      (*p)[Role::check_border] = palette::Colour::hex(0x606060);
    }
    theme::install_theme(t);
  }
};

TEST_F(ButtonPaint, TheBottomLineByShapeAndHeight) {
  use_fluent();
  using Extent = std::optional<std::pair<float, float>>;
  struct Case {
    const char* name;
    FaceShape shape;
    float height;
    Extent bottom;
  };
  // The face spans x 100 to 180: an inset of 3 gives 103 to 177, and the icon button's inset of
  // its radius 4 gives 104 to 176. nullopt means no line is drawn.
  const Case cases[] = {
      {"a push button: inset 3", FaceShape::push, 21, std::pair{103.0f, 177.0f}},
      {"an icon button: inset by its radius", FaceShape::icon, 21, std::pair{104.0f, 176.0f}},
      {"an icon button lower than 14: none", FaceShape::icon, 12, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh mark for each case keeps the lines of earlier cases out, which the nullopt case
    // relies on.
    const int from = mark();
    const winui::ButtonColors colours = winui::button_colors(ButtonKind::normal, ControlState::normal);
    const float r = winui::paint_button_face(painter(), {100, 10, 180, 10 + c.height}, ButtonKind::normal,
                                             ControlState::normal, colours, c.shape);
    // An icon button's radius is capped at a third of its height, rounded down: min(4, 7) at 21
    // and min(4, 4) at 12, so both give 4.
    EXPECT_EQ(r, c.shape == FaceShape::icon ? std::min(4.0f, std::floor(c.height / 3)) : 4);
    EXPECT_EQ(extent(from, Role::button_bottom), c.bottom);
    EXPECT_TRUE(extent(from, Role::button)) << "the face is filled";
  }
}

TEST_F(ButtonPaint, ADisabledCheckBoxHasNoFill) {
  use_fluent();
  const int enabled = mark();
  winui::paint_check_box(painter(), {10, 10, 23, 23}, false, ControlState::normal);
  // Finding the fill here gives its absence below a meaning.
  EXPECT_TRUE(extent(enabled, Role::check));
  EXPECT_TRUE(extent(enabled, Role::check_border));
  const int disabled = mark();
  winui::paint_check_box(painter(), {10, 10, 23, 23}, false, ControlState::disabled);
  EXPECT_FALSE(extent(disabled, Role::check));
  // The border shows that the disabled box was painted at all, so the missing fill is not just an
  // empty draw list.
  EXPECT_TRUE(extent(disabled, Role::check_border_disabled));
}

}  // namespace
