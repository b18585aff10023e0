// How large a window may be on its monitor, and how it is shrunk and moved to fit.
#include "ui/window/monitor_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace {

using window::RectF;
using window::SizeF;

// The value is read strictly: a capital X, a leading blank or a decimal point makes it invalid as
// a whole, and no part of it is used. An unset value gives no size either.
TEST(MonitorFit, TestScreenNeedsTwoWholeNumbersJoinedByX) {
  struct Case {
    std::optional<std::string_view> value;
    std::optional<window::Size> size;
  };
  const Case cases[] = {{"1024x768", window::Size{1024, 768}}, {"1024X768", std::nullopt}, {"1024", std::nullopt},
                        {"1024x76.8", std::nullopt},           {"x768", std::nullopt},     {" 1024x768", std::nullopt},
                        {std::nullopt, std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(window::test_screen_size(c.value), c.size) << c.value.value_or("(unset)");
}

// The test screen loses 16 by 80: 1024 - 16 = 1008 and 768 - 80 = 688. The second call takes off
// 16 by 40 pixels, halved with the screen: 640 - 8 = 632 and 400 - 20 = 380.
TEST(MonitorFit, WorkSizeTakesTheFrameAllowanceOff) {
  EXPECT_EQ(window::work_size_of_test_screen({1024, 768}, 1.0f, 1.0f), (SizeF{1008, 688}));
  // At 200 % the monitor's pixels are half as many points, and so is the allowance.
  EXPECT_EQ(window::work_size_of({1280, 800}, 2.0f, 2.0f), (SizeF{632, 380}));
}

// x and y place the outer corner, while w and h are the inner size; the first rectangle is the
// inner one, the second the outer.
window::WindowGeometry at(float x, float y, float w, float h) {
  // A frame of 2 points at the sides and the bottom, 20 at the top.
  return {{x + 2, y + 20, x + 2 + w, y + 20 + h}, {x, y, x + w + 4, y + h + 22}};
}

TEST(MonitorFit, ShrinksToTheWorkSizeAndMovesInsideTheWorkArea) {
  const SizeF work{1264, 720};
  const RectF area{0, 0, 1280, 800};
  struct Case {
    const char* name;
    window::WindowGeometry g;
    SizeF minimum;
    std::optional<SizeF> content;
    std::optional<SizeF> size, position;
  };
  // An empty size or position means that nothing has to change. Moves count the frame: 400 by 300
  // is 404 by 322 outside, so it goes to 1280 - 404 = 876 and 800 - 322 = 478. Content 900 tall is
  // cut to 720 and then needs a scroll bar, hence 600 + 17 = 617 across.
  const Case cases[] = {
      {"fits already", at(100, 100, 400, 300), {120, 120}, std::nullopt, std::nullopt, std::nullopt},
      {"past the right and bottom", at(1100, 650, 400, 300), {120, 120}, std::nullopt, std::nullopt,
       SizeF{876, 478}},
      {"too large", at(-50, -10, 1500, 900), {600, 300}, std::nullopt, SizeF{1264, 720}, SizeF{0, 0}},
      {"content too tall gets a scroll bar's width", at(0, 0, 300, 300), {120, 120}, SizeF{600, 900},
       SizeF{617, 720}, std::nullopt},
      {"the minimum wins over a smaller window", at(0, 0, 300, 200), {600, 300}, std::nullopt, SizeF{600, 300},
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto moves = window::fit_on_monitor(c.g, work, area, c.minimum, c.content);
    EXPECT_EQ(moves.inner_size, c.size);
    EXPECT_EQ(moves.outer_position, c.position);
  }
}

TEST(MonitorFit, NoWorkRectangleNoMoveAndUnknownEdgesKeepTheWindowsPlace) {
  EXPECT_FALSE(window::fit_on_monitor(at(1100, 650, 400, 300), {1264, 720}, std::nullopt, {120, 120}, std::nullopt)
                   .outer_position);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Top and bottom are unknown here, so y stays at 650 while x is still moved to 876: each axis is
  // fitted by itself.
  const auto moves = window::fit_on_monitor(at(1100, 650, 400, 300), {1264, 720}, RectF{0, nan, 1280, nan},
                                            {120, 120}, std::nullopt);
  EXPECT_EQ(moves.outer_position, (SizeF{876, 650}));
}

}  // namespace
