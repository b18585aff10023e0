/*
 * Checks how saved geometry, UI scale, zoom and off-screen inputs become a window's size,
 * position, minimum size and flags, and how the off-screen position is read from text. A table of
 * cases runs through one loop, and single inputs then cover maximising and a hidden start.
 */
#include <gtest/gtest.h>

#include "ui/window/window_options.h"

namespace {

using namespace window;

TEST(WindowOptions, Geometry) {
  const auto anywhere = [](Point) { return true; };
  const auto nowhere = [](Point) { return false; };
  struct Case {
    const char* name;
    MainWindowInputs in;
    Size size;
    std::optional<Point> position;
    Size min;
  };
  const auto saved = [&](SavedGeometry g, float scale, auto monitor) {
    MainWindowInputs in;
    in.version = "0.5.2";
    in.saved = g;
    in.ui_scale = scale;
    in.on_monitor = monitor;
    return in;
  };
  MainWindowInputs zoomed = saved({100, 100, 800, 500}, 2.0f, anywhere);
  zoomed.zoom_override = true;
  MainWindowInputs offscreen = saved({100, 100, 800, 500}, 1.0f, anywhere);
  // The loop expects maximised to be false in each row, so this input shows that off-screen wins
  // over a remembered maximised window.
  offscreen.window_maximized = true;
  offscreen.offscreen = true;
  offscreen.offscreen_at = "10, 20";
  // The minimum follows the scale: 600x300 times 1.5 is 900x450. A saved width of 590 drops the
  // saved position as well as the size. The zoom override ignores the saved 800x500 and doubles
  // the default 930x470 to 1860x940.
  const Case cases[] = {
      {"saved, scale 1.5", saved({100, 100, 800, 500}, 1.5f, anywhere), {800, 500}, Point{100, 100}, {900, 450}},
      {"saved too narrow", saved({100, 100, 590, 500}, 1.0f, anywhere), {930, 470}, std::nullopt, {600, 300}},
      {"saved off every monitor", saved({5000, 5000, 800, 500}, 1.0f, nowhere), {930, 470}, std::nullopt, {600, 300}},
      {"zoom override", zoomed, {1860, 940}, std::nullopt, {1200, 600}},
      {"off-screen", offscreen, {930, 470}, Point{10, 20}, {600, 300}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const WindowOptions o = main_window_options(c.in);
    EXPECT_EQ(o.inner_size, c.size);
    EXPECT_EQ(o.position, c.position);
    EXPECT_EQ(o.min_inner_size, c.min);
    EXPECT_EQ(o.title, "Zaro Download 0.5.2");
    EXPECT_EQ(o.app_id, "zarodownload");
    EXPECT_EQ(o.takes_focus, !c.in.offscreen);
    EXPECT_EQ(o.taskbar_button, !c.in.offscreen);
    EXPECT_FALSE(o.maximised);
  }
  MainWindowInputs maximised;
  maximised.window_maximized = true;
  EXPECT_TRUE(main_window_options(maximised).maximised);
  maximised.offscreen = true;
  EXPECT_FALSE(main_window_options(maximised).maximised);
  MainWindowInputs hidden;
  hidden.started_with_session = true;
  EXPECT_FALSE(main_window_options(hidden).visible);
}

TEST(WindowOptions, OffscreenPosition) {
  // No value and text that isn't exactly two numbers give the same far-off position.
  EXPECT_EQ(offscreen_position(std::nullopt), (Point{-20000, -20000}));
  EXPECT_EQ(offscreen_position(" 10 ,20 "), (Point{10, 20}));
  EXPECT_EQ(offscreen_position("-5,-7"), (Point{-5, -7}));
  EXPECT_EQ(offscreen_position("10"), (Point{-20000, -20000}));
  EXPECT_EQ(offscreen_position("10,x"), (Point{-20000, -20000}));
  EXPECT_EQ(offscreen_position("1,2,3"), (Point{-20000, -20000}));
}

}  // namespace
