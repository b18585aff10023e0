// The check controls' rules: roles by state, the marks of each look, the radio dot, the caption's
// fit, the arrow step inside a group and the tree marks' triangle.
#include "ui/controls/check_box.h"

#include <gtest/gtest.h>

#include <vector>

#include "ui/controls/check_paint.h"
#include "ui/controls/tree_marks.h"
#include "ui/theme/apply_theme.h"

namespace {

using theme::Role;
using winui::CheckLook;
using winui::ControlState;

// 5 points per character.
class CheckMeasure : public text::TextMeasure {
 public:
  // "Keep files" has ten characters and so measures 50 points, and "Kee..." measures 30; the
  // caption test picks its limits from these figures.
  float width(std::string_view s) const override { return 5.0f * static_cast<float>(text::characters(s).size()); }
};

TEST(CheckRoles, ByState) {
  struct Case {
    ControlState state;
    Role fill, border, on;
  };
  // A disabled control keeps the fill role of the normal state and differs only in border and
  // mark. The flat looks that show no fill when disabled drop it in flat_check, not here.
  const Case cases[] = {
      {ControlState::normal, Role::check, Role::check_border, Role::check_on},
      {ControlState::hot, Role::check_hot, Role::check_border_hot, Role::check_on_hot},
      {ControlState::pressed, Role::check_pressed, Role::check_border_pressed, Role::check_on_pressed},
      {ControlState::disabled, Role::check, Role::check_border_disabled, Role::check_on_disabled},
  };
  for (const Case& c : cases) {
    const winui::CheckRoles r = winui::check_roles(c.state);
    EXPECT_EQ(r.fill, c.fill);
    EXPECT_EQ(r.border, c.border);
    EXPECT_EQ(r.on, c.on);
  }
}

TEST(CheckMarks, ByLook) {
  using P = std::pair<float, float>;
  struct Case {
    CheckLook look;
    P a, b, c;
    float width;
  };
  // Each mark is one stroke through three points: from the left end down to the low corner, then
  // up to the right end. With y growing downwards, fluent runs from 6.5 down to 9 and up to 3.5.
  // Adwaita and breeze share one shape.
  const Case cases[] = {
      {CheckLook::fluent, {3, 6.5f}, {5.5f, 9}, {10, 3.5f}, 1.4f},
      {CheckLook::square, {2.5f, 6.5f}, {5.5f, 9.5f}, {10.5f, 3}, 2},
      {CheckLook::adwaita, {3, 6.5f}, {5.5f, 9}, {10, 4}, 2},
      {CheckLook::breeze, {3, 6.5f}, {5.5f, 9}, {10, 4}, 2},
      {CheckLook::luna, {3, 6}, {5.5f, 8.5f}, {10, 3.5f}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.look));
    const winui::CheckMark m = winui::check_mark(c.look);
    // The comparison is exact, with no tolerance. It suits these coordinates because whole and
    // half points have exact float values.
    EXPECT_EQ(m.points[0], c.a);
    EXPECT_EQ(m.points[1], c.b);
    EXPECT_EQ(m.points[2], c.c);
    EXPECT_EQ(m.width, c.width);
  }
  // The dot grows by half a point under the pointer and shrinks by half a point when pressed; a
  // disabled one keeps the normal size.
  EXPECT_EQ(winui::radio_dot_radius(ControlState::normal), 2.6f);
  EXPECT_EQ(winui::radio_dot_radius(ControlState::hot), 3.1f);
  EXPECT_EQ(winui::radio_dot_radius(ControlState::pressed), 2.1f);
  EXPECT_EQ(winui::radio_dot_radius(ControlState::disabled), 2.6f);
}

// Every role its own colour, so a wrong role shows as a wrong colour.
theme::ThemePalette numbered_palette() {
  theme::ThemePalette p;
  for (std::size_t i = 0; i < theme::kRoleCount; ++i) {
    // Red counts up and blue counts down with the role's index, so role 3 becomes (3, 0x20, 252).
    // The casts to eight bits keep the colours distinct for up to 256 roles; beyond that they
    // would repeat.
    p.roles[i] = palette::Colour::rgb(static_cast<std::uint8_t>(i), 0x20, static_cast<std::uint8_t>(255 - i));
  }
  return p;
}

TEST(FlatCheck, FillBorderAndMarkByLookAndState) {
  const theme::ThemePalette p = numbered_palette();
  using C = std::optional<palette::Colour>;
  // An empty optional stands for a part that is not painted, which differs from a part painted in
  // a transparent colour.
  const C none;
  struct Case {
    const char* name;
    CheckLook look;
    bool checked;
    ControlState state;
    C fill, border, mark;
    float width;
  };
  // Fluent swaps the border for a solid fill once checked, while square keeps its fill and accent
  // border and shows the state through the mark.
  const Case cases[] = {
      {"fluent, normal", CheckLook::fluent, false, ControlState::normal, p[Role::check], p[Role::check_border], none, 1},
      {"fluent, disabled: no fill", CheckLook::fluent, false, ControlState::disabled, none,
       p[Role::check_border_disabled], none, 1},
      {"fluent, checked: no border", CheckLook::fluent, true, ControlState::normal, p[Role::check_on], none,
       p[Role::check_mark], 0},
      {"fluent, checked and hot", CheckLook::fluent, true, ControlState::hot, p[Role::check_on_hot], none,
       p[Role::check_mark], 0},
      {"square, hot: the accent border", CheckLook::square, false, ControlState::hot, p[Role::check_hot],
       p[Role::accent], none, 1},
      {"square, checked: the mark in the on-colour", CheckLook::square, true, ControlState::pressed,
       p[Role::check_pressed], p[Role::accent], p[Role::check_on_pressed], 1},
      {"square, disabled: no fill", CheckLook::square, false, ControlState::disabled, none,
       p[Role::check_border_disabled], none, 1},
      {"adwaita: a 2 pt border", CheckLook::adwaita, false, ControlState::normal, p[Role::check],
       p[Role::check_border], none, 2},
      {"adwaita, disabled: no fill", CheckLook::adwaita, false, ControlState::disabled, none,
       p[Role::check_border_disabled], none, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const winui::FlatCheck f = winui::flat_check(c.look, c.checked, c.state, p, 1);
    EXPECT_EQ(f.fill, c.fill);
    EXPECT_EQ(f.border, c.border);
    EXPECT_EQ(f.mark, c.mark);
    // Width counts only where a border is expected, so the 0 in the checked fluent rows is a
    // filler that is never compared.
    if (c.border) EXPECT_EQ(f.border_width, c.width);
  }
  // Breeze takes its colours from the theme's control colours.
  const theme::ControlColours breeze = theme::control_colors(p, 1, true);
  // The expected face and edge come from the same palette through control_colors, so this follows
  // any change to the theme's own mixing. The mark still comes straight from its role.
  const winui::FlatCheck b = winui::flat_check(CheckLook::breeze, true, ControlState::hot, p, 1);
  EXPECT_EQ(b.fill, breeze.face);
  EXPECT_EQ(b.border, breeze.edge);
  EXPECT_EQ(b.mark, p[Role::check_mark]);
}

// The room is the limit less 26. At 50 the ten characters fit exactly, so equality counts as
// fitting. At 30 the dots take 15 and leave 15 for "Kee". At 10 even the dots do not fit, and a
// limit of 20 lies before the caption's start; both give an empty text that still counts as cut.
TEST(CheckCaption, FitsItsRoomOrIsCut) {
  const CheckMeasure m;
  struct Case {
    const char* name;
    float limit;
    const char* text;
    bool cut;
  };
  // The caption starts at 10 + 16 = 26.
  const Case cases[] = {
      {"fits", 26 + 50, "Keep files", false},
      {"cut with dots", 26 + 30, "Kee...", true},
      {"no room: nothing", 20, "", true},
      {"room for less than the dots", 26 + 10, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const winui::FittedCaption f = winui::fit_check_caption(m, "Keep files", 10, c.limit);
    EXPECT_EQ(f.text, c.text);
    EXPECT_EQ(f.cut, c.cut);
    // The width must be that of the text returned, not of the full caption: 30 for "Kee..." and 0
    // for an empty one.
    EXPECT_EQ(f.width, m.width(c.text));
  }
}

TEST(GroupStep, WrapsAndSkipsMembersThatCannotTakeTheFocus) {
  const auto group = [](std::vector<bool> can) {
    std::vector<winui::ControlResponse> out;
    // Only can_focus is set and the other fields keep their defaults, so the step has nothing else
    // to tell the members apart by.
    for (const bool c : can) out.push_back({.can_focus = c});
    return out;
  };
  struct Case {
    const char* name;
    std::vector<bool> can;
    std::size_t focused;
    int direction;
    std::optional<std::size_t> want;
  };
  // The search goes round the group once and never returns the member it started from, even though
  // that one can take the focus; a group of one therefore gives nullopt. From 3 in the four-member
  // row it passes 0, which is disabled, and stops at 1. Going up from 0 must wrap to the last
  // index, as an unsigned index has no -1.
  const Case cases[] = {
      {"down", {true, true, true}, 0, 1, 1},
      {"down from the last wraps", {true, true, true}, 2, 1, 0},
      {"up from the first wraps", {true, true, true}, 0, -1, 2},
      {"a disabled member is skipped", {true, false, true}, 0, 1, 2},
      {"wrapping past disabled ones", {false, true, false, true}, 3, 1, 1},
      {"all others disabled", {false, true, false}, 1, 1, std::nullopt},
      {"a group of one", {true}, 0, 1, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(winui::next_in_group(group(c.can), c.focused, c.direction), c.want);
  }
}

TEST(TreeArrow, PointsByState) {
  using P = std::pair<float, float>;
  const auto collapsed = winui::tree_arrow_points(10, 20, false, 1);
  // The parentheses around P{12, 19} are needed: the macro would otherwise split its arguments at
  // the comma inside the braces.
  EXPECT_EQ(collapsed[0], (P{12, 19}));
  EXPECT_EQ(collapsed[1], (P{17, 23.5f}));
  EXPECT_EQ(collapsed[2], (P{12, 28}));
  // The expanded triangle points down: its top edge runs 16 across from the given corner, and its
  // tip lies midway along that, at 18, and 10 lower.
  const auto expanded = winui::tree_arrow_points(10, 20, true, 2);
  EXPECT_EQ(expanded[0], (P{10, 20}));
  EXPECT_EQ(expanded[1], (P{26, 20}));
  EXPECT_EQ(expanded[2], (P{18, 30}));
}

TEST(TreeNodeMark, TheDashShowsOnItsBox) {
  const palette::Colour green = palette::Colour::hex(0x21A121), white = palette::kWhite;
  EXPECT_EQ(winui::node_mark_dash(green, white), white) << "a mark that shows is kept";
  // Taking the expected colour from text_on ties the dash to the rule that picks readable text for
  // a background, instead of fixing black or white here.
  EXPECT_EQ(winui::node_mark_dash(green, green), palette::text_on(green)) << "a mark the colour of its box is not";
}

}  // namespace
