// The interface size the window starts at, and the pass's exit request.
#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "app/app.h"
#include "windows/main/dialog_pass.h"
#include "windows/main/main_start.h"

namespace {

TEST(MainStart, ZoomVariableIsTakenOnlyBetweenHalfAndFour) {
  struct Case {
    std::optional<std::string_view> value;
    std::optional<float> zoom;
  };
  // Both bounds are accepted and blanks around the number are ignored, but a trailing letter voids
  // the whole value. The nan case matters because NaN compares false with either bound, so a test
  // for too small or too large would let it through.
  const Case cases[] = {{std::nullopt, std::nullopt}, {"3", 3.0f},  {" 1.5 ", 1.5f},    {"0.5", 0.5f},
                        {"4", 4.0f},                  {"5", std::nullopt}, {"0.4", std::nullopt}, {"big", std::nullopt},
                        {"", std::nullopt},           {"2x", std::nullopt}, {"nan", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(mainwin::parse_zoom(c.value), c.zoom) << c.value.value_or("(unset)");
}

TEST(MainStart, InterfaceSizePicksTheNearestLevelUnlessTheVariableGivesOne) {
  struct Case {
    std::optional<float> zoom;
    std::uint16_t size;
    float scale;
  };
  // 112 is 12 away from 100 but 13 from 125, so it gives 1.0, while 113 tips to 1.25; sizes beyond
  // the levels take the end one. A given zoom is used unrounded, even below the lowest level.
  const Case cases[] = {{std::nullopt, 112, 1.0f}, {std::nullopt, 113, 1.25f}, {std::nullopt, 137, 1.25f},
                        {std::nullopt, 138, 1.5f}, {std::nullopt, 0, 1.0f},    {std::nullopt, 500, 2.0f},
                        {3.0f, 100, 3.0f},         {0.75f, 200, 0.75f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(mainwin::ui_scale(c.zoom, c.size), c.scale) << c.size;
}

TEST(MainStart, AnExitRequestClosesTheMainWindowOnce) {
  app::App app;
  EXPECT_FALSE(mainwin::dialog_pass(app).close_main_window);
  app.exit_requested = true;
  // The pass that reports the request also clears it, so the next one returns false.
  EXPECT_TRUE(mainwin::dialog_pass(app).close_main_window);
  EXPECT_FALSE(app.exit_requested);
  EXPECT_FALSE(mainwin::dialog_pass(app).close_main_window);
}

}  // namespace
