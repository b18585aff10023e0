// The push button's rules: face colours by kind, state and look; corner radii by shape and look;
// the shown caption with its access key; the caption's baseline; where a row's buttons go.
#include "ui/controls/button_face.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "ui/controls/button.h"
#include "ui/controls/button_row.h"

namespace {

using theme::Role;
using winui::ButtonColors;
using winui::ButtonKind;
using winui::ButtonLook;
using winui::ControlState;

// Every role its own colour, so a wrong role shows as a wrong colour.
theme::ThemePalette distinct_palette() {
  theme::ThemePalette p;
  for (std::size_t i = 0; i < theme::kRoleCount; ++i) {
    // Red is the index and green its complement, so role 3 becomes (3, 252, 64). No two roles
    // share a colour as long as there are at most 256 of them; beyond that the byte casts would
    // wrap and repeat.
    p.roles[i] = palette::Colour::rgb(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 0x40);
  }
  return p;
}

TEST(ButtonColors, ByKindStateAndLook) {
  const theme::ThemePalette p = distinct_palette();
  const auto c = [&](Role r) { return p[r]; };
  struct Case {
    const char* name;
    ButtonKind kind;
    ControlState state;
    ButtonLook look;
    ButtonColors want;
  };
  // Each expected set is in the order face, border, bottom line, text. Breeze and aero replace
  // both edges with the accent once the button is hot or pressed, and this wins over the default
  // button's own border. Face and text still follow the state. The rows at rest and the aqua row
  // pin down where such overrides must not apply.
  const Case cases[] = {
      {"normal", ButtonKind::normal, ControlState::normal, ButtonLook::fluent,
       {c(Role::button), c(Role::button_border), c(Role::button_bottom), c(Role::button_text)}},
      {"hot", ButtonKind::normal, ControlState::hot, ButtonLook::fluent,
       {c(Role::button_hot), c(Role::button_border), c(Role::button_bottom), c(Role::button_text)}},
      {"pressed: the bottom line takes the border", ButtonKind::normal, ControlState::pressed, ButtonLook::luna,
       {c(Role::button_pressed), c(Role::button_border), c(Role::button_border), c(Role::button_text_pressed)}},
      {"default", ButtonKind::default_button, ControlState::normal, ButtonLook::fluent,
       {c(Role::button), c(Role::button_default_border), c(Role::button_default_bottom), c(Role::button_text)}},
      {"disabled", ButtonKind::disabled, ControlState::disabled, ButtonLook::fluent,
       {c(Role::button_disabled), c(Role::button_disabled_border), c(Role::button_disabled_border),
        c(Role::text_disabled)}},
      {"breeze hot: accent edges", ButtonKind::normal, ControlState::hot, ButtonLook::breeze,
       {c(Role::button_hot), c(Role::accent), c(Role::accent), c(Role::button_text)}},
      {"aero pressed: accent edges", ButtonKind::default_button, ControlState::pressed, ButtonLook::aero,
       {c(Role::button_pressed), c(Role::accent), c(Role::accent), c(Role::button_text_pressed)}},
      {"breeze normal keeps its border", ButtonKind::normal, ControlState::normal, ButtonLook::breeze,
       {c(Role::button), c(Role::button_border), c(Role::button_bottom), c(Role::button_text)}},
      {"aqua normal kind is not the accent set", ButtonKind::normal, ControlState::hot, ButtonLook::aqua,
       {c(Role::button_hot), c(Role::button_border), c(Role::button_bottom), c(Role::button_text)}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The look crosses this interface as a plain byte, hence the cast from the enum here and in
    // the tests below.
    EXPECT_EQ(winui::button_colors(k.kind, k.state, p, static_cast<std::uint8_t>(k.look)), k.want);
  }
}

// An accent button wears the default's face in every look and state, but is not the default.
TEST(ButtonColors, AccentKindWearsTheDefaultFace) {
  const theme::ThemePalette p = distinct_palette();
  for (const ButtonLook look : {ButtonLook::fluent, ButtonLook::breeze, ButtonLook::luna, ButtonLook::aero, ButtonLook::aqua}) {
    for (const ControlState state : {ControlState::normal, ControlState::hot, ControlState::pressed}) {
      SCOPED_TRACE(fmt::format("look {} state {}", static_cast<int>(look), static_cast<int>(state)));
      const auto l = static_cast<std::uint8_t>(look);
      const ButtonColors accent = winui::button_colors(ButtonKind::accent, state, p, l);
      // Compared with the default kind's result instead of listed roles, so a change to the
      // default face must reach the accent kind too. The disabled state is not among those tried.
      EXPECT_EQ(accent, winui::button_colors(ButtonKind::default_button, state, p, l));
      // At rest it stands out from a plain button (hot and pressed, some looks edge both in the accent).
      if (state == ControlState::normal) EXPECT_NE(accent, winui::button_colors(ButtonKind::normal, state, p, l));
    }
  }
  EXPECT_TRUE(winui::accent_face(ButtonKind::accent));
  EXPECT_FALSE(winui::accent_face(ButtonKind::normal));
}

TEST(ButtonColors, AquaDefaultTakesTheAccentSetWithADarkerBorder) {
  theme::ThemePalette p = distinct_palette();
  // The border checked below is computed from this colour. A fixed blue keeps that check
  // independent of the role's position in the enum, which decides the generated colours.
  p[Role::button_accent] = palette::Colour::hex(0x3D7EFF);
  const auto look = static_cast<std::uint8_t>(ButtonLook::aqua);
  const ButtonColors normal = winui::button_colors(ButtonKind::default_button, ControlState::normal, p, look);
  EXPECT_EQ(normal.face, p[Role::button_accent]);
  EXPECT_EQ(normal.bottom, p[Role::button_accent_bottom]);
  EXPECT_EQ(normal.text, p[Role::button_accent_text]);
  // The aqua border has no role of its own: it is the face with its OKLab lightness lowered by
  // 0.12. The comparison is approximate because colours pass through 8-bit channels, and it covers
  // lightness only, not hue or chroma.
  EXPECT_NEAR(palette::srgb_to_oklab(normal.border).l, palette::srgb_to_oklab(normal.face).l - 0.12f, 0.01f);

  const ButtonColors pressed = winui::button_colors(ButtonKind::default_button, ControlState::pressed, p, look);
  EXPECT_EQ(pressed.face, p[Role::button_accent_pressed]);
  // A pressed aqua default button loses its separate bottom line to the face colour, whereas the
  // pressed luna button in the table above gives it the border colour.
  EXPECT_EQ(pressed.bottom, pressed.face);
  EXPECT_EQ(pressed.text, p[Role::button_accent_text_pressed]);
  EXPECT_EQ(winui::button_colors(ButtonKind::default_button, ControlState::hot, p, look).face,
            p[Role::button_accent_hot]);
}

TEST(ButtonFace, RadiusByShapeAndLook) {
  theme::ThemeSizes s;
  // The two sizes differ so that a result of 4 or 3 tells which one a push button took.
  s[theme::Size::radius] = 4;
  s[theme::Size::radius_button] = 3;
  using winui::FaceShape;
  struct Case {
    FaceShape shape;
    ButtonLook look;
    float height;
    float want;
  };
  // Fluent and breeze push buttons take the general radius, luna and aero the button radius. Aqua
  // push buttons get half their height without the fraction: 21 gives 10.5, so 10, and 25 gives
  // 12.5, so 12. Icon and combo faces do not get those round ends on aqua, and an icon face only 9
  // high drops from 4 to 3.
  const Case cases[] = {
      {FaceShape::push, ButtonLook::fluent, 21, 4}, {FaceShape::push, ButtonLook::breeze, 21, 4},
      {FaceShape::push, ButtonLook::luna, 21, 3},   {FaceShape::push, ButtonLook::aero, 21, 3},
      {FaceShape::push, ButtonLook::aqua, 21, 10},  {FaceShape::push, ButtonLook::aqua, 25, 12},
      {FaceShape::icon, ButtonLook::aqua, 21, 4},   {FaceShape::icon, ButtonLook::fluent, 9, 3},
      {FaceShape::combo, ButtonLook::aqua, 21, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.shape) << " look " << int(c.look) << " height " << c.height);
    EXPECT_EQ(winui::face_radius(c.shape, static_cast<std::uint8_t>(c.look), c.height, s), c.want);
  }
}

TEST(ButtonCaptionShown, AccessKeyFromTheFirstAmpersand) {
  struct Case {
    const char* caption;
    const char* text;
    std::optional<std::size_t> key_byte;
  };
  // The key is a byte offset into the shown text, after the mark is removed: the two kanji and
  // kana take 3 bytes each and the bracket 1, so O is at 7. An ampersand with nothing after it
  // stays as text and marks nothing. A doubled one is no escape here: the first is dropped and the
  // second becomes the marked character, at byte 1.
  const Case cases[] = {
      {"&Open", "Open", 0},       {"Save&", "Save&", std::nullopt}, {"A&&B", "A&B", 1},
      {"Plain", "Plain", std::nullopt}, {"E&xit", "Exit", 1},      {"&", "&", std::nullopt},
      {"開く(&O)", "開く(O)", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    EXPECT_EQ(winui::shown_caption(c.caption), (winui::ShownCaption{c.text, c.key_byte}));
  }
}

TEST(ButtonCaptionShown, Baseline) {
  // Dots alone sit one unit higher than letters at the same height, 12 against 13 at height 21,
  // and spaces around them do not change that.
  EXPECT_EQ(winui::caption_baseline("...", 21), 12);
  EXPECT_EQ(winui::caption_baseline(" ... ", 25), 14);
  EXPECT_EQ(winui::caption_baseline("OK", 21), 13);
  // Letters keep 13 in a button lower than 21. Above that the baseline moves by half the extra
  // height: 4 more gives 15, and 9 more gives 17.5, rounded up to 18.
  EXPECT_EQ(winui::caption_baseline("OK", 15), 13);
  EXPECT_EQ(winui::caption_baseline("OK", 25), 15);
  EXPECT_EQ(winui::caption_baseline("OK", 30), 18);
}

TEST(ButtonRow, RightAlignedWithGaps) {
  struct Case {
    const char* name;
    std::vector<float> widths;
    std::vector<float> lefts;
  };
  // The row's right edge is 10 + 300 = 310, and positions are found from there leftwards with 8
  // between buttons and none after the last. Three buttons of 73, 90 and 73 start at 58, 139 and
  // 237. The results keep the order of the widths, and no widths give no positions.
  const Case cases[] = {
      {"OK and Cancel in 300 from 10", {73, 73}, {10 + 300 - 73 - 8 - 73, 10 + 300 - 73}},
      {"one wide button", {120}, {190}},
      {"three", {73, 90, 73}, {10 + 300 - 73 - 8 - 90 - 8 - 73, 10 + 300 - 73 - 8 - 90, 10 + 300 - 73}},
      {"none", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Exact float comparison works because every width, gap and edge here is a small whole number.
    EXPECT_EQ(winui::button_row_lefts(10, 300, c.widths, 8), c.lefts);
  }
}

}  // namespace
