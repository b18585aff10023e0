/*
 * Pins the arithmetic behind two drawn pieces: the rows of a help box and the points of a spinner
 * arc. The expected numbers are exact for the layouts, since those round to whole points, and
 * within a small tolerance for the arc, which goes through sine and cosine.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/texts/ui_language.h"
#include "i18n/catalogue.h"
#include "scheduler/help_box_layout.h"
#include "scheduler/spinner_points.h"

namespace {

// 5.3 points per byte: widths that need rounding.
float wide53(std::string_view text) { return 5.3f * static_cast<float>(text.size()); }

// Switches the UI to the pseudo-language, whose texts differ from the English ones, for a scope.
class PseudoLanguage {
 public:
  // Leaving the scope sets English, even when a failed ASSERT returns early, so later tests still
  // see English texts.
  PseudoLanguage() { i18n::set_language(intl::kPseudo); }
  ~PseudoLanguage() { i18n::set_language(intl::kEnglish); }
  PseudoLanguage(const PseudoLanguage&) = delete;
  PseudoLanguage& operator=(const PseudoLanguage&) = delete;
};

TEST(HelpBoxLayout, LabelWidthsAreTranslatedAndRoundedUp) {
  const std::array<std::string_view, 3> labels{"", "Port", "Network adapter"};
  // Four letters make 21.2, rounded up to 22, and fifteen make 79.5, rounded up to 80. An empty
  // label takes no width.
  EXPECT_EQ(winui::label_widths(wide53, labels), (std::vector<float>{0, 22, 80}));

  const PseudoLanguage pseudo;
  const std::string translated(i18n::tr("Port"));
  ASSERT_NE(translated, "Port");
  EXPECT_EQ(winui::label_widths(wide53, std::span(labels).subspan(1, 1)),
            (std::vector<float>{std::ceil(wide53(translated))}));
}

TEST(HelpBoxLayout, RowsStackAndTheLastReachesTheBottom) {
  using winui::TextRow;
  struct Case {
    const char* name;
    std::vector<float> heights;
    winui::RowBand band;
    std::vector<TextRow> want;
  };
  // A row is its text plus 16, capped by max_height, and the text is centred in it: 13 gives 29,
  // with the text at 10 + 8 = 18. The last row runs to the bottom instead, 200 - 81 = 119, and its
  // text is centred in that height: 81 + 53 = 134. A text taller than its row starts above it: (60
  // - 90) / 2 = -15.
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

TEST(SpinnerPoints, ThreeQuartersOfACircle) {
  // Six steps over three quarters of a circle are 45 degrees each, and both end indices count,
  // hence seven points.
  const torrentdlg::SpinnerArc arc{.centre = {100, 50}, .radius = 10, .start_angle = 0, .steps = 6};
  const auto points = torrentdlg::spinner_points(arc, 0, 6);
  ASSERT_EQ(points.size(), 7U);
  // i = 0 at the start angle, i = 2 a quarter turn on, i = 6 three quarters.
  const std::array<torrentdlg::Point, 4> want{{{110, 50}, {100, 60}, {90, 50}, {100, 40}}};
  for (std::size_t k = 0; k < want.size(); ++k) {
    EXPECT_NEAR(points[k * 2].x, want[k].x, 1e-4) << k;
    EXPECT_NEAR(points[k * 2].y, want[k].y, 1e-4) << k;
  }

  const torrentdlg::SpinnerArc turned{.centre = {0, 0}, .radius = 2, .start_angle = std::numbers::pi_v<float>, .steps = 3};
  const auto part = torrentdlg::spinner_points(turned, 1, 1);
  ASSERT_EQ(part.size(), 1U);
  EXPECT_NEAR(part[0].x, 0, 1e-5);  // pi + pi/2
  EXPECT_NEAR(part[0].y, -2, 1e-5);

  // A first index past the last gives no points.
  EXPECT_TRUE(torrentdlg::spinner_points(arc, 3, 2).empty());
  EXPECT_TRUE(torrentdlg::spinner_points({.radius = 1, .steps = 0}, 0, 3).empty()) << "no steps, no division by 0";
}

}  // namespace
