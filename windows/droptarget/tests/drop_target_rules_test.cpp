// The drop target's numbers: its first place, when a move counts, the stored form of a place and
// a place across a zoom change.
#include "windows/droptarget/drop_target_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using droptarget::PointF;
using settings::DropTargetPosition;

// A stored place wins and comes back unchanged, even with a negative coordinate. Without one, the
// place is derived from the main window's rectangle, and without that it is a fixed point.
TEST(DropTargetRules, FirstPosition) {
  EXPECT_EQ(droptarget::first_position(DropTargetPosition{-5, 700}, droptarget::OuterRect{100, 50, 1030, 520}),
            (PointF{-5, 700}));
  // 90 points in from the right edge and 90 below the top: 1030 - 90 = 940 and 50 + 90 = 140.
  EXPECT_EQ(droptarget::first_position(std::nullopt, droptarget::OuterRect{100, 50, 1030, 520}), (PointF{940, 140}));
  EXPECT_EQ(droptarget::first_position(std::nullopt, std::nullopt), (PointF{200, 200}));
}

TEST(DropTargetRules, MovesAndStoredPlaces) {
  struct Case {
    const char* name;
    PointF from, to;
    bool moved;
    DropTargetPosition stored;
  };
  // A NaN coordinate must count as no move, although the other coordinate went from 0 to 7.4.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"half a point is no move", {10, 10}, {10.5f, 10}, false, {11, 10}},
      {"diagonal just under", {10, 10}, {10.35f, 10.35f}, false, {10, 10}},
      {"one point is", {10, 10}, {11, 10}, true, {11, 10}},
      {"halves away from zero", {0, 0}, {-2.5f, 2.5f}, true, {-3, 3}},
      {"held to 32 bits", {0, 0}, {1e12f, -1e12f}, true, {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min()}},
      {"not a number becomes 0", {0, 0}, {nan, 7.4f}, false, {0, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(droptarget::moved_beyond(c.from, c.to), c.moved);
    EXPECT_EQ(droptarget::stored_position(c.to), c.stored);
  }
}

// The window is 56 points a side here, so the furthest place on this screen is 1600 - 56 = 1544
// and 1000 - 56 = 944. Where the work area is narrower than that, its left edge wins.
TEST(DropTargetRules, APlaceOffTheMonitorComesBackWhole) {
  struct Case {
    const char* name;
    PointF place;
    droptarget::OuterRect work;
    PointF kept;
  };
  const droptarget::OuterRect screen{0, 0, 1600, 1000};
  const Case cases[] = {
      {"on the monitor it stays", {1000, 600}, screen, {1000, 600}},
      {"at the corner it stays", {1544, 944}, screen, {1544, 944}},
      {"beyond the right and the bottom", {2400, 1500}, screen, {1544, 944}},
      {"partly over the right edge", {1590, 300}, screen, {1544, 300}},
      {"above and left of it", {-300, -5}, screen, {0, 0}},
      {"a work area beside another monitor", {100, 100}, {1600, 30, 3520, 1080}, {1600, 100}},
      {"a work area narrower than the window", {500, 40}, {10, 20, 50, 1000}, {10, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(droptarget::kept_on_monitor(c.place, c.work), c.kept);
  }
}

TEST(DropTargetRules, ZoomKeepsTheScreenPlace) {
  // 141 / 2 = 70.5 is rounded to 71, so going back to the old zoom need not restore the exact
  // point.
  EXPECT_EQ(droptarget::rezoomed({940, 141}, 1.0f, 2.0f), (PointF{470, 71}));
  EXPECT_EQ(droptarget::rezoomed({470, 70}, 2.0f, 1.0f), (PointF{940, 140}));
  EXPECT_EQ(droptarget::rezoomed({300, 301}, 1.25f, 1.25f), (PointF{300, 301}));
}

}  // namespace
