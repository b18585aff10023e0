#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string_view>
#include <vector>

#include "texts/ui_language.h"
#include "i18n/catalogue.h"
#include "ui/text/text_measure.h"
#include "windows/menus/toolbar_widths.h"

namespace {

// 5.3 points per byte: widths that need rounding.
class Wide53 : public text::TextMeasure {
 public:
  [[nodiscard]] float width(std::string_view text) const override { return 5.3f * static_cast<float>(text.size()); }
};

// Switches the UI to the pseudo-language, whose texts differ from the English ones, for a scope.
class PseudoLanguage {
 public:
  PseudoLanguage() { i18n::set_language(intl::kPseudo); }
  ~PseudoLanguage() { i18n::set_language(intl::kEnglish); }
  PseudoLanguage(const PseudoLanguage&) = delete;
  PseudoLanguage& operator=(const PseudoLanguage&) = delete;
};

TEST(ToolbarWidths, CaptionsMeasuredWithTheirIcons) {
  const Wide53 wide53;
  const std::array<chrome::ToolbarCaption, 4> buttons{
      {{"Add URL", 0}, {"Stop All", 4}, {"Stop Queue", 10}, {"Extra", 11}}};
  const auto widths = chrome::toolbar_button_widths(wide53, buttons);
  EXPECT_EQ(widths, (std::vector<chrome::ToolbarButtonWidth>{{"Add URL", 37, "tb-add-url"},
                                                             {"Stop All", 42, "tb-stop-all"},
                                                             {"Stop Queue", 53, "tb-stop-queue"},
                                                             {"Extra", 27, ""}}));
  EXPECT_EQ(chrome::toolbar_icon(1), "tb-add-torrent");
  EXPECT_EQ(chrome::toolbar_icon(255), "");

  const PseudoLanguage pseudo;
  const auto translated = chrome::toolbar_button_widths(wide53, std::span(buttons).first(1));
  EXPECT_EQ(translated[0].caption,
            i18n::catalogue().translate_in_context(intl::kPseudo, "toolbar", "Add URL"));
  EXPECT_NE(translated[0].caption, "Add URL");
  EXPECT_EQ(translated[0].width, std::round(wide53.width(translated[0].caption)));
}

}  // namespace
