/*
 * Checks how the toolkit's styles follow from the theme: text sizes, tooltip margins, the text
 * coverage curve and the border colours, and also the captions of a menu bar. The size tests work
 * on a size record of their own, while the context tests set a theme or the dark-mode flag, apply
 * the visuals to a fresh ImGui context and read the result back. The theme and the flag outlive a
 * single test, so a test that changes one saves the old value first and puts it back at the end.
 */
#include <gtest/gtest.h>
#include <imgui.h>

#include "ui/theme/apply_theme.h"
#include "ui/theme/classic_theme.h"
#include "ui/theme/current_theme.h"
#include "ui/theme/toolkit_styles.h"

namespace {

using namespace theme;

// Three sizes feed five styles: the body size 12 serves body, button and monospace alike. The
// sizes 9, 12 and 17 differ so that a mix-up between them shows.
TEST(ToolkitStyles, FiveTextStylesFromTheThemeSizes) {
  ThemeSizes sizes = classic_theme().sizes;
  sizes[theme::Size::font_small] = 9;
  sizes[theme::Size::font_body] = 12;
  sizes[theme::Size::font_heading] = 17;
  const TextStyles want{{{TextStyle::small, FontFamily::proportional, 9},
                         {TextStyle::body, FontFamily::proportional, 12},
                         {TextStyle::button, FontFamily::proportional, 12},
                         {TextStyle::monospace, FontFamily::monospace, 12},
                         {TextStyle::heading, FontFamily::proportional, 17}}};
  EXPECT_EQ(text_styles_of(sizes), want);
}

TEST(ToolkitStyles, TooltipMarginsAreWholeClampedPoints) {
  struct Case {
    float in, out;
  };
  // Margins are clamped to 0..127 and rounded, with a half going up: -3 gives 0, 200.4 gives 127,
  // and 6.5 gives 7 where rounding half to even would give 6.
  for (const Case& c : {Case{-3, 0}, Case{200.4f, 127}, Case{6.6f, 7}, Case{6.5f, 7}}) {
    ThemeSizes sizes = classic_theme().sizes;
    sizes[theme::Size::tooltip_margin_x] = c.in;
    sizes[theme::Size::tooltip_width] = 280;
    const TooltipStyle s = tooltip_style_of(sizes);
    EXPECT_EQ(s.margin_left, c.out) << c.in;
    EXPECT_EQ(s.margin_right, c.out) << c.in;
    EXPECT_EQ(s.width, 280) << "the width is kept as it is";
  }
}

TEST(ToolkitStyles, ASwitchOfModeKeepsTheThemesTextSizes) {
  ImGuiContext* context = ImGui::CreateContext();
  const bool was_dark = exchange_dark_mode(false);
  apply_visuals(context);
  const TextStyleEntry heading = text_style(context, TextStyle::heading);
  EXPECT_EQ(heading.size, current_sizes()[theme::Size::font_heading]);
  exchange_dark_mode(true);
  // Only the sync runs after the flag changes, not a second apply_visuals, so the sync alone must
  // bring the context up to date without losing the text sizes.
  sync_ctx_style(context);
  EXPECT_EQ(text_style(context, TextStyle::heading), heading);
  EXPECT_EQ(tooltip_style(context), tooltip_style_of(current_sizes()));
  // Forgotten while the context still exists, because a context created later can be given the
  // same address.
  forget_toolkit_styles(context);
  ImGui::DestroyContext(context);
  exchange_dark_mode(was_dark);
}

}  // namespace

#include "ui/theme/menubar_captions.h"

namespace {

TEST(ToolkitStyles, TextCoverageCurveFollowsThePalettesOwnDarkness) {
  struct Case {
    std::uint8_t coverage;
    bool heavy;
    std::uint8_t alpha;
  };
  // The heavy values fit 2c - c * c / 255, rounded: 128 gives 256 - 64.25 = 191.75, so 192, and 64
  // gives 111.94, so 112. The ends 0 and 255 stay put, and the other curve returns the coverage as
  // it is.
  for (const Case& c : {Case{0, true, 0}, Case{255, true, 255}, Case{128, true, 192}, Case{64, true, 112},
                        Case{128, false, 128}, Case{1, false, 1}}) {
    EXPECT_EQ(text_alpha(c.coverage, c.heavy), c.alpha) << int(c.coverage) << " heavy " << c.heavy;
  }

  // A light palette marked dark: with the dark-mode flag clear the light record is used, yet text
  // takes the heavy curve.
  const Theme before = current_theme();
  const bool flag_before = exchange_dark_mode(false);
  Theme t = classic_theme();
  t.light.flags.dark = true;
  install_theme(t);
  ImGuiContext* context = ImGui::CreateContext();
  apply_visuals(context);
  EXPECT_TRUE(heavy_text_coverage(context));
  // The dark-mode flag stays clear, so the palette's own mark is the one thing that changes
  // between the two checks, and the sync has to notice the newly installed theme.
  t.light.flags.dark = false;
  install_theme(t);
  sync_ctx_style(context);
  EXPECT_FALSE(heavy_text_coverage(context));
  ImGui::DestroyContext(context);
  install_theme(before);
  exchange_dark_mode(flag_before);
}

TEST(ToolkitStyles, WindowsAreStrokedInTheWindowBorderAndFramesInTheWidgetBorder) {
  const auto opaque = [](Colour c) { return ImVec4(c.r() / 255.0f, c.g() / 255.0f, c.b() / 255.0f, 1.0f); };
  // Compares floats exactly, which holds only while the style's colours come from the same
  // division by 255 as in `opaque`.
  const auto same = [](const ImVec4& a, const ImVec4& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; };
  const Colour window_border = Colour::rgb(0x12, 0x34, 0x56), widget_border = Colour::rgb(0xab, 0xcd, 0xef);
  struct Case {
    const char* what;
    bool dark;
    Colour widget;
    ImVec4 frame;  // the frames' border inside WidgetFrameBorder
    float frame_width;
  };
  // The width of an untouched ImGuiStyle, expected where a transparent widget border leaves the
  // frames as they were.
  const float default_width = ImGuiStyle().FrameBorderSize;
  const Case cases[] = {
      {"light", false, widget_border, opaque(widget_border), 1.0f},
      {"dark", true, widget_border, opaque(widget_border), 1.0f},
      {"transparent widget border keeps the record's", false, palette::kTransparent, opaque(window_border), default_width},
  };
  const Theme before = current_theme();
  const bool flag_before = exchange_dark_mode(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Theme t = classic_theme();
    // Both palettes get the same borders, so the expected colours hold whichever one the dark-mode
    // flag selects.
    for (ThemePalette* p : {&t.light, &t.dark}) {
      (*p)[Role::toolkit_window_border] = window_border;
      (*p)[Role::toolkit_widget_border] = c.widget;
    }
    install_theme(t);
    exchange_dark_mode(c.dark);
    ImGuiContext* context = ImGui::CreateContext();
    ImGui::SetCurrentContext(context);
    apply_visuals(context);
    // A reference, so the checks below see the scope's change and its undoing without fetching the
    // style again.
    const ImGuiStyle& style = ImGui::GetStyle();
    EXPECT_TRUE(same(style.Colors[ImGuiCol_Border], opaque(window_border)));
    EXPECT_EQ(style.WindowBorderSize, 1.0f);
    EXPECT_EQ(style.PopupBorderSize, 1.0f);
    {
      // ImGui has one border colour for windows and frames, so the frames' own colour and width
      // last only as long as this object.
      const WidgetFrameBorder frames;
      EXPECT_TRUE(same(style.Colors[ImGuiCol_Border], c.frame));
      EXPECT_EQ(style.FrameBorderSize, c.frame_width);
    }
    EXPECT_TRUE(same(style.Colors[ImGuiCol_Border], opaque(window_border))) << "the scope puts the windows' stroke back";
    forget_visuals(context);
    forget_toolkit_styles(context);
    ImGui::DestroyContext(context);
  }
  install_theme(before);
  exchange_dark_mode(flag_before);
}

TEST(MenubarCaptions, MenubarContextThenGeneralThenEnglish) {
  auto built = intl::Catalogue::build(
      {{"de", "", "menubar\t&File\t&Datei\n\t&File\tDatei (allgemein)\n\t&Edit\t&Bearbeiten\n"}}, {"de"});
  const intl::Catalogue& c = *built.catalogue;
  // One caption for each step of the lookup: &File has a menubar entry that wins over the general
  // one, &Edit has only a general entry, and &Help has none and stays English.
  const std::string_view bar[] = {"&File", "&Edit", "&Help"};
  const intl::LanguageIndex german = c.find_language("de").index;
  EXPECT_EQ(chrome::menubar_captions(c, german, bar), (std::vector<std::string>{"&Datei", "&Bearbeiten", "&Help"}));
  EXPECT_EQ(chrome::menubar_captions(c, intl::kEnglish, bar), (std::vector<std::string>{"&File", "&Edit", "&Help"}));
  EXPECT_TRUE(chrome::menubar_captions(c, german, {}).empty());
}

}  // namespace
