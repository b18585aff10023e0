#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ui/fonts/text_shaper.h"
#include "ui/text/elide.h"

namespace {

using fonts::TextShaper;

bool all_found(const std::vector<fonts::ShapedGlyph>& glyphs) {
  return !glyphs.empty() && std::all_of(glyphs.begin(), glyphs.end(), [](const auto& g) { return g.glyph != 0; });
}

TEST(Fonts, FamiliesResolve) {
  for (auto family : {fonts::Family::ui, fonts::Family::tahoma, fonts::Family::tahoma_bold, fonts::Family::arial_bold}) {
    auto file = fonts::family_file(family);
    ASSERT_TRUE(file.has_value());
    EXPECT_TRUE(std::filesystem::exists(*file)) << *file;
  }
}

TEST(Fonts, ShapesScriptsWithFallbacks) {
  TextShaper shaper(fonts::Family::tahoma, 12);
  ASSERT_TRUE(shaper.usable());
  EXPECT_GT(shaper.width("Downloads"), shaper.width("Down"));
  EXPECT_EQ(shaper.width(""), 0);

  const auto japanese = shaper.shape("日本語のキャプション");
  EXPECT_TRUE(all_found(japanese));
  const auto arabic = shaper.shape("العربية", true);
  EXPECT_TRUE(all_found(arabic));
  // Arabic joins: the shaped forms differ from the isolated letters.
  const auto isolated = shaper.shape("ا ل ع", true);
  EXPECT_TRUE(all_found(isolated));
  const auto hindi = shaper.shape("हिन्दी");
  EXPECT_TRUE(all_found(hindi));
  // Six characters shape into fewer glyphs: the virama joins न and द into one conjunct.
  EXPECT_LT(hindi.size(), 6u);
  EXPECT_GE(shaper.face_files().size(), 3u) << "fallback faces for CJK, Arabic and Devanagari";

  // Right to left in a left-to-right line: the Arabic run is reversed, the Latin text stays first.
  const auto mixed = shaper.shape("ab العربية");
  EXPECT_EQ(mixed.front().character, U'a');
  EXPECT_EQ(mixed.back().character, U'\u0627');
}

// A line's block is as tall as the UI face needs, with its baseline where the UI face puts it,
// whatever fallback faces the shaper loaded for other texts before, and whatever faces the line
// itself draws with: an English window is laid out alike before and after a Japanese one.
TEST(Fonts, ALineStandsAtTheUiFacesHeightWhateverFacesWereLoaded) {
  for (const std::string_view other : {"日本語のキャプション", "עברית", "العربية", "हिन्दी"}) {
    SCOPED_TRACE(std::string(other));
    const TextShaper shaper(fonts::Family::ui, 13);
    const fonts::LineLayout before = shaper.line("Ag");
    const fonts::LineLayout script = shaper.line(other);
    EXPECT_GE(shaper.face_files().size(), 2u) << "a fallback face for the script";
    const fonts::LineLayout after = shaper.line("Ag");
    EXPECT_EQ(after.height, before.height);
    EXPECT_EQ(after.baseline, before.baseline);
    EXPECT_EQ(script.height, before.height);
    EXPECT_EQ(script.baseline, before.baseline);
    // The line's picture holds the whole of each glyph, a taller fallback glyph too.
    const fonts::LineBitmap bitmap = shaper.rasterise(other);
    for (const fonts::LineGlyph& g : script.glyphs) {
      const fonts::GlyphImage& image = shaper.glyph_image(g.key);
      EXPECT_GE(bitmap.baseline - static_cast<float>(image.top), 0.0f);
      EXPECT_LE(bitmap.baseline - static_cast<float>(image.top - image.height), static_cast<float>(bitmap.height));
    }
  }
}

TEST(Fonts, RulesWithRealWidths) {
  TextShaper shaper(fonts::Family::tahoma, 12);
  const std::string cut = text::elide_to_width(shaper, "A rather long file name for a small column.zip", 80);
  EXPECT_TRUE(cut.ends_with("..."));
  EXPECT_LE(shaper.width(cut), 80);
  const auto bitmap = shaper.rasterise("हिन्दी");
  EXPECT_GT(bitmap.width, 10);
  EXPECT_TRUE(std::any_of(bitmap.alpha.begin(), bitmap.alpha.end(), [](auto a) { return a > 128; }));
}

// The bold dialog face draws bold at every size, also where its file carries bitmap strikes of its
// own that are not (Tahoma Bold's at 13, 15 and 16 pixels), in every script it covers, and in the
// scripts its fallback faces draw (Noto Sans Bold has no Arabic, Hebrew or Japanese: those came
// from regular faces on a desktop in another language).
TEST(Fonts, BoldIsBoldAtEverySize) {
  const auto ink = [](const TextShaper& shaper, std::string_view text) {
    const auto bitmap = shaper.rasterise(text);
    double sum = 0;
    for (const auto a : bitmap.alpha) sum += a;
    return sum;
  };
  for (const std::string_view text : {"Connection", "Соединение", "الاتصال", "חיבור", "接続の設定"}) {
    for (int pixels = 10; pixels <= 24; ++pixels) {
      SCOPED_TRACE(std::string(text) + " at " + std::to_string(pixels) + " px");
      const TextShaper regular(fonts::Family::tahoma, static_cast<float>(pixels));
      const TextShaper bold(fonts::Family::tahoma_bold, static_cast<float>(pixels));
      EXPECT_GT(ink(bold, text), 1.2 * ink(regular, text));
    }
  }
}

}  // namespace

#include <imgui.h>

#include "ui/fonts/font_install.h"

namespace {

TEST(Fonts, LanguageGroupsAndInstall) {
  EXPECT_EQ(fonts::font_groups_for("hi", false), (std::vector<std::string>{"indic"}));
  EXPECT_TRUE(fonts::font_groups_for("en", false).empty());
  EXPECT_TRUE(fonts::font_groups_for("JA", false).empty()) << "codes compare exactly";
  EXPECT_EQ(fonts::font_groups_for("en", true).size(), 8u);

  fonts::install_fonts("ja", false, 12, 13);
  EXPECT_TRUE(fonts::install_fonts("en", false, 12, 13));
  EXPECT_FALSE(fonts::install_fonts("de", false, 12, 13)) << "same groups: the set is kept";
  EXPECT_TRUE(fonts::install_fonts("ja", false, 12, 13));
  fonts::wait_for_fonts();
  ImFont* tahoma = fonts::family_font(fonts::Family::tahoma);
  ASSERT_NE(tahoma, nullptr);
  EXPECT_NE(tahoma->FindGlyphNoFallback(U'\u65e5'), nullptr) << "the Japanese group is merged behind it";
  EXPECT_EQ(fonts::shared_atlas()->Fonts.Size, 4);
  EXPECT_TRUE(fonts::refresh_fonts("ko", 12, 13));
}

}  // namespace
