// Every flag the language table names is drawn, and each drawing is an SVG the picture decoder
// reads into a 20 by 15 picture that is not one plain colour.
#include <gtest/gtest.h>

#include <set>

#include "texts/ui_language.h"
#include "ui/paint/image_loader.h"
#include "windows/language/flag_pictures.h"

namespace {

TEST(FlagPictures, EveryTableFlagDecodes) {
  std::set<std::string> codes;
  for (const i18n::UiLanguage& l : i18n::ui_languages()) codes.emplace(l.flag);
  for (const std::string& code : codes) {
    SCOPED_TRACE(code);
    EXPECT_TRUE(langpick::has_flag(code));
    const std::string svg = langpick::flag_svg(code);
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size());
    ASSERT_TRUE(paint::is_svg(bytes));
    const auto pixels = paint::decode_image(bytes, 40, 30);
    ASSERT_TRUE(pixels) << pixels.error();
    ASSERT_EQ(pixels->width, 40);
    ASSERT_EQ(pixels->height, 30);
    std::set<std::uint32_t> colours;
    for (std::size_t i = 0; i + 3 < pixels->rgba.size(); i += 4)
      colours.insert(std::uint32_t(pixels->rgba[i]) << 16 | std::uint32_t(pixels->rgba[i + 1]) << 8 | pixels->rgba[i + 2]);
    EXPECT_GE(colours.size(), 2U);
  }
  EXPECT_FALSE(langpick::has_flag("zz"));
  const std::string plain = langpick::flag_svg("zz");
  EXPECT_TRUE(paint::decode_image(std::span(reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size()), 20, 15));
}

}  // namespace
