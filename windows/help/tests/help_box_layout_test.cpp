/*
 * Checks the label widths against a measure with a fixed width per byte, and the row layout
 * against a table of bands with hand-worked rows. Rows compare exactly, so every expected top,
 * height and text top counts.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testing/layout_rules.h"
#include "texts/ui_language.h"
#include "windows/help/help_box_layout.h"

namespace {

using fixture::PseudoLanguage;

TEST(HelpBoxLayout, LabelWidthsAreTranslatedAndRoundedUp) {
  // At 5.3 a byte, the 4 bytes of "Port" make 21.2, rounded up to 22, and the 15 of "Network
  // adapter" make 79.5, so 80.
  const fixture::PerByteMeasure wide53(5.3f);
  const std::array<std::string_view, 3> labels{"", "Port", "Network adapter"};
  EXPECT_EQ(winui::label_widths(wide53, labels), (std::vector<float>{0, 22, 80}));

  const PseudoLanguage pseudo;
  const std::string translated(i18n::tr("Port"));
  // Without a changed text the next check would pass even if nothing were translated.
  ASSERT_NE(translated, "Port");
  EXPECT_EQ(winui::label_widths(wide53, std::span(labels).subspan(1, 1)),
            (std::vector<float>{std::ceil(wide53.width(translated))}));
}

TEST(HelpBoxLayout, RowsStackAndTheLastReachesTheBottom) {
  using winui::TextRow;
  struct Case {
    const char* name;
    std::vector<float> heights;
    winui::RowBand band;
    std::vector<TextRow> want;
  };
  // In the first case 13 + 16 gives 29, 26 + 16 gives 42, and the last row takes 200 - 81 = 119.
  const Case cases[] = {
      {"fitted rows, the last stretched", {13, 26, 13}, {.top = 10, .bottom = 200, .max_height = 100},
       {{10, 29, 18}, {39, 42, 47}, {81, 119, 134}}},
      {"a tall text held at the maximum", {90, 13}, {.top = 0, .bottom = 100, .max_height = 60},
       {{0, 60, -15}, {60, 40, 73}}},
      {"a fixed height ignores the maximum", {13, 13}, {.top = 0, .bottom = 50, .fixed_height = 20, .max_height = 5},
       {{0, 20, 3}, {20, 30, 28}}},
      {"centring rounds down", {12}, {.top = 0.5f, .bottom = 31}, {{0.5f, 30.5f, 9}}},
      {"a bottom above the last row's top gives it no height", {13, 13}, {.top = 0, .bottom = 10, .max_height = 40},
       {{0, 29, 8}, {29, 0, 22}}},
      {"no texts", {}, {.top = 0, .bottom = 10}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(winui::row_layout(c.heights, c.band), c.want);
  }
}

}  // namespace
