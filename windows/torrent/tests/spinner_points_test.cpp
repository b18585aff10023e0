/*
 * Checks the points along a spinner's arc against hand-worked coordinates, with both ends of the
 * index range included, and the inputs that must give no points.
 */
#include <gtest/gtest.h>

#include <array>
#include <numbers>

#include "windows/torrent/spinner_points.h"

namespace {

TEST(SpinnerPoints, ThreeQuartersOfACircle) {
  const torrentdlg::SpinnerArc arc{.centre = {100, 50}, .radius = 10, .start_angle = 0, .steps = 6};
  const auto points = torrentdlg::spinner_points(arc, 0, 6);
  ASSERT_EQ(points.size(), 7U);
  // i = 0 at the start angle, i = 2 a quarter turn on, i = 6 three quarters.
  const std::array<torrentdlg::Point, 4> want{{{110, 50}, {100, 60}, {90, 50}, {100, 40}}};
  // Six steps share 270 degrees, 45 each, so each second point lies a quarter turn on: index 2 is
  // at (100, 60).
  for (std::size_t k = 0; k < want.size(); ++k) {
    EXPECT_NEAR(points[k * 2].x, want[k].x, 1e-4) << k;
    EXPECT_NEAR(points[k * 2].y, want[k].y, 1e-4) << k;
  }

  const torrentdlg::SpinnerArc turned{.centre = {0, 0}, .radius = 2, .start_angle = std::numbers::pi_v<float>, .steps = 3};
  const auto part = torrentdlg::spinner_points(turned, 1, 1);
  ASSERT_EQ(part.size(), 1U);
  EXPECT_NEAR(part[0].x, 0, 1e-5);  // pi + pi/2
  EXPECT_NEAR(part[0].y, -2, 1e-5);

  // A first index past the last gives an empty list.
  EXPECT_TRUE(torrentdlg::spinner_points(arc, 3, 2).empty());
  EXPECT_TRUE(torrentdlg::spinner_points({.radius = 1, .steps = 0}, 0, 3).empty()) << "no steps, no division by 0";
}

}  // namespace
