/*
 * Derives whole palettes from a handful of seed colours and compares chosen roles with fixed hex
 * text, then checks the name lookups, the classic theme and the contrast of lines in the built-in
 * themes. The light seeds come from one helper and are altered where a test needs an edge case;
 * another helper turns a role's key into the palette entry to compare. A change to the derivation
 * shows up here as different hex text.
 */
#include <gtest/gtest.h>

#include "ui/theme/classic_theme.h"
#include "ui/theme/palette_derivation.h"
#include "ui/theme/theme_file.h"

namespace {

using namespace theme;
using palette::colour_text;

Colour seed(std::uint32_t v) { return Colour::hex(v); }

// No selection seed is set, so the derived selection follows the accent: both come out as #b78f00
// in LightGold.
PaletteSeeds gold_on_white() {
  PaletteSeeds s;
  s.background = s.surface = s.header = palette::kWhite;
  s.text = palette::kBlack;
  s.accent = seed(0xffd700);
  s.error = seed(0xff0000);
  s.warning = seed(0xffa500);
  s.success = seed(0x00ff00);
  return s;
}

struct Want {
  const char* key;
  const char* colour;
};

void expect_roles(const ThemePalette& p, std::initializer_list<Want> wants) {
  for (const auto& w : wants) {
    SCOPED_TRACE(w.key);
    auto role = role_by_key(w.key);
    // ASSERT leaves only this helper, so an unknown key skips the remaining wants while the
    // calling test goes on.
    ASSERT_TRUE(role.has_value());
    EXPECT_EQ(colour_text(p[*role]), w.colour);
  }
}

TEST(PaletteDerivation, LightGold) {
  ThemePalette p = derive_palette(gold_on_white());
  EXPECT_FALSE(p.flags.dark);
  // The gold seed is darkened by different amounts for different roles: against white the accent
  // has a contrast of about 3.0, the link about 4.6.
  expect_roles(p, {{"accent", "#b78f00"}, {"selection", "#b78f00"}, {"link", "#966e00"}, {"selection.text", "#000000"},
                   {"text.disabled", "#717171"}, {"text.muted", "#2e2e2e"}, {"error", "#eb0000"}, {"warning", "#b75d00"},
                   {"success", "#008a00"}, {"meter.fill", "#00ab00"}, {"chip.web", "#00ab00"}, {"button", "#ffffff"},
                   {"button.hot", "#eeeeee"}, {"button.pressed", "#f5f5f5"}, {"field.border", "#d1d1d1"},
                   {"field.bottom", "#808080"}});
  EXPECT_EQ(colour_text(p.segments_missing.front()), "#f2f2f2");
  EXPECT_EQ(colour_text(p.segments_missing.back()), "#dadada");

  // Changes p in place, so the checks of the plain palette have to come first. field.border goes
  // from #d1d1d1 to black, while the muted and disabled text colours stay.
  apply_high_contrast(p);
  expect_roles(p, {{"field.border", "#000000"}, {"grid", "#717171"}, {"focus.ring", "#b78f00"}, {"subtle.hot", "#ede3cb"},
                   {"button.hot", "#f0e9d5"}, {"button.pressed", "#e6d8b6"}, {"text.muted", "#2e2e2e"},
                   {"text.disabled", "#717171"}});
}

TEST(PaletteDerivation, DarkBlue) {
  PaletteSeeds s;
  s.background = seed(0x22272e);
  s.surface = s.header = seed(0x1a1e24);
  s.text = palette::kWhite;
  s.accent = seed(0x5aa4e6);
  s.selection = seed(0x25476b);
  s.error = seed(0xff8f8f);
  s.warning = seed(0xf7c35c);
  s.success = seed(0x6ccb5f);
  const ThemePalette p = derive_palette(s);
  EXPECT_TRUE(p.flags.dark);
  EXPECT_TRUE(p.flags.tree_chevrons);
  EXPECT_FALSE(p.flags.access_keys_always);
  // The button adds 11 to each channel of the background (0x22 to 0x2d), hot adds 9 more (0x36)
  // and pressed lies 3 below the button (0x2a). The accent and selection seeds come through
  // unchanged.
  expect_roles(p, {{"accent", "#5aa4e6"}, {"button.accent.hot", "#63aef0"}, {"button.accent.pressed", "#6db7fa"},
                   {"button", "#2d3239"}, {"button.hot", "#363b42"}, {"button.pressed", "#2a2f36"},
                   {"etch.light", "#31363c"}, {"text.muted", "#b6b8bb"}, {"text.disabled", "#7d8085"},
                   {"chip.web", "#48a73b"}, {"selection", "#25476b"}});
  EXPECT_EQ(colour_text(p.segments_done.front()), "#80cbff");
}

TEST(PaletteDerivation, Edges) {
  PaletteSeeds s = gold_on_white();
  // The dark flag flips between these two greys. On 0x757575 white has more contrast than black
  // (about 4.61 to 4.56), on 0x767676 black has more (about 4.62 to 4.54).
  s.background = seed(0x757575);
  EXPECT_TRUE(derive_palette(s).flags.dark);
  s.background = seed(0x767676);
  EXPECT_FALSE(derive_palette(s).flags.dark);
  s.background = seed(0x777777);
  // On this middle grey the red seed loses its hue altogether and ends as white.
  expect_roles(derive_palette(s), {{"error", "#ffffff"}, {"error.strong", "#ffffff"}, {"reach.far", "#ffffff"}});
  const ThemePalette p = derive_palette(gold_on_white());
  EXPECT_EQ(p[Role::toolkit_selection_text], palette::text_on(p[Role::selection]));
}

TEST(ThemeRecord, KeysAndClassic) {
  // Adding or removing a role has to be matched here.
  EXPECT_EQ(kRoleCount, 156u);
  EXPECT_EQ(role_by_key("button.hot"), Role::button_hot);
  EXPECT_EQ(role_key(Role::toolkit_widget_border), "toolkit.widget.border");
  EXPECT_EQ(role_by_key("Button.hot"), std::nullopt);
  EXPECT_EQ(role_by_key("dark"), std::nullopt) << "flags are no roles";
  EXPECT_EQ(role_by_key("segments.done"), std::nullopt) << "ramps are no roles";
  EXPECT_EQ(size_by_key("tooltip.margin-bottom"), theme::Size::tooltip_margin_bottom);
  // Look names belong to one control and are matched by exact case: "aqua" is known for "check",
  // while "square" is refused for "button".
  EXPECT_EQ(parse_control_look("check", "aqua"), 6);
  EXPECT_EQ(parse_control_look("check", "Aqua"), std::nullopt);
  EXPECT_EQ(parse_control_look("button", "square"), std::nullopt);
  EXPECT_EQ(icon_mode_by_word("colour"), IconMode::colour);
  EXPECT_EQ(icon_mode_by_word("color"), IconMode::colour);
  EXPECT_EQ(icon_mode_by_word("colours"), std::nullopt);

  const Theme& c = classic_theme();
  EXPECT_EQ(c.id, "classic");
  EXPECT_EQ(c.name, "Classic");
  EXPECT_EQ(c.sizes[theme::Size::chevron_width], 1.2f);
  EXPECT_EQ(c.sizes[theme::Size::tooltip_width], 320.0f);
  EXPECT_EQ(colour_text(c.light[Role::window]), "#f0f0f0");
  EXPECT_EQ(colour_text(c.dark[Role::link]), "#c4b5fd");
  EXPECT_EQ(c.light[Role::flag_edge], palette::with_alpha(palette::kBlack, 0x28));
  EXPECT_TRUE(c.dark.flags.dark && c.dark.flags.access_keys_always);
  EXPECT_FALSE(c.light.flags.dark);
  EXPECT_EQ(colour_text(c.light.segments_done[5]), "#1a3cb7");
  Theme other = c;
  EXPECT_EQ(other, c);
  // Themes compare their sizes exactly, with no tolerance. The step is small but survives float
  // rounding: even near 320, neighbouring floats are only about 0.00003 apart.
  other.sizes[theme::Size::radius] += 0.0001f;
  EXPECT_NE(other, c);
}

// The etched lines between the menu bar and the toolbar stay faint on a dark background: a line
// near the text's brightness reads as a bright bar under the menu bar. The high-contrast theme's
// lines are meant to stand out.
TEST(ThemeRecord, DarkPalettesDrawTheBandLinesFaint) {
  for (const Theme& t : themefile::builtin_themes()) {
    SCOPED_TRACE(t.id);
    // A theme whose dark palette isn't flagged as dark has nothing to check here.
    if (!t.dark.flags.dark || t.id == "high-contrast") continue;
    for (const Role r : {Role::menubar_line, Role::toolbar_line, Role::toolbar_line_light}) {
      SCOPED_TRACE(role_key(r));
      EXPECT_LT(palette::contrast_ratio(t.dark[r], t.dark[Role::window]), 3.0f) << colour_text(t.dark[r]) << " on " << colour_text(t.dark[Role::window]);
    }
  }
}

}  // namespace
