// Designed button rows keep their English layout while the captions fit, and widen and move
// left for longer captions, keeping the last button's right end.
#include "ui/controls/button_positions.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class RowMeasure : public text::TextMeasure {
 public:
  float width(std::string_view s) const override { return 5.0f * static_cast<float>(text::characters(s).size()); }
};

TEST(ButtonPositions, KeepOrWidenForTheirCaptions) {
  const RowMeasure m;
  using winui::DesignedButton;
  using P = text::Placed;
  struct Case {
    const char* name;
    std::vector<DesignedButton> row;
    std::vector<P> want;
  };
  const Case cases[] = {
      {"English captions fit", {{"&Apply", 484, 73}, {"&Close", 565, 73}}, {{484, 73}, {565, 73}}},
      // "Yes, download them (recommended)": 32 characters, 160 pt + 16; the designed gap of 6 holds.
      {"a long caption widens to its width + 16 and the row keeps its right end",
       {{"Not now", 196, 90}, {"Yes, download them (recommended)", 292, 150}},
       {{170, 90}, {266, 176}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = winui::fit_button_positions(m, c.row, 8, 21, 200);
    ASSERT_EQ(got.size(), c.want.size());
    EXPECT_EQ(got.back().x + got.back().width, c.row.back().x + c.row.back().min_width) << "the right end holds";
    EXPECT_EQ(got, c.want);
  }
}

}  // namespace
