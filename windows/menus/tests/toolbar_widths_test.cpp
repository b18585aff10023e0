/*
 * Checks that each toolbar button gets its translated caption, that caption's measured width
 * rounded to a whole number, and its icon's name.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string_view>
#include <vector>

#include "testing/layout_rules.h"
#include "texts/ui_language.h"
#include "windows/menus/toolbar_widths.h"

namespace {

using fixture::PseudoLanguage;

TEST(ToolbarWidths, CaptionsMeasuredWithTheirIcons) {
  const fixture::PerByteMeasure wide53(5.3f);
  const std::array<chrome::ToolbarCaption, 4> buttons{
      {{"Add URL", 0}, {"Stop All", 4}, {"Stop Queue", 10}, {"Extra", 11}}};
  // At 5.3 a byte, "Add URL" measures 37.1 and gives 37, while the five bytes of "Extra" measure
  // 26.5 and round up to 27. Number 11 has no icon, so its name is empty.
  const auto widths = chrome::toolbar_button_widths(wide53, buttons);
  EXPECT_EQ(widths, (std::vector<chrome::ToolbarButtonWidth>{{"Add URL", 37, "tb-add-url"},
                                                             {"Stop All", 42, "tb-stop-all"},
                                                             {"Stop Queue", 53, "tb-stop-queue"},
                                                             {"Extra", 27, ""}}));
  EXPECT_EQ(chrome::toolbar_icon(1), "tb-add-torrent");
  EXPECT_EQ(chrome::toolbar_icon(255), "");

  // Declared after the English expectations, because captions built from here on come out in the
  // pseudo language.
  const PseudoLanguage pseudo;
  const auto translated = chrome::toolbar_button_widths(wide53, std::span(buttons).first(1));
  EXPECT_EQ(translated[0].caption,
            i18n::catalogue().translate_in_context(intl::kPseudo, "toolbar", "Add URL"));
  EXPECT_NE(translated[0].caption, "Add URL");
  EXPECT_EQ(translated[0].width, std::round(wide53.width(translated[0].caption)));
}

}  // namespace
