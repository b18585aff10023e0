// The gradient fill's slices: one stop is a plain rounded rectangle, radii shrink to half the
// smaller side, colours follow the stops, corners are cut finely and the middle in one piece.
#include "ui/controls/gradient_fill.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using palette::Colour;
using winui::gradient_pieces;
using winui::GradientPiece;

constexpr Colour kRed = Colour::rgb(200, 0, 0), kBlue = Colour::rgb(0, 0, 200);

TEST(GradientFill, NothingForNoStopsOrAnEmptyRectangle) {
  const std::array<palette::GradientStop, 1> one{{{0.5f, kRed}}};
  EXPECT_TRUE(gradient_pieces({0, 0, 10, 10}, 2, 2, {}).empty());
  EXPECT_TRUE(gradient_pieces({0, 0, 0, 10}, 2, 2, one).empty());
  EXPECT_TRUE(gradient_pieces({0, 5, 10, 5}, 2, 2, one).empty());
}

TEST(GradientFill, OneStopIsAPlainRoundedRectangle) {
  // Wherever the one stop sits, its colour fills the whole rectangle.
  for (const float at : {0.3f, 1.0f}) {
    const std::array<palette::GradientStop, 1> stop{{{at, kRed}}};
    for (const GradientPiece& q : gradient_pieces({0, 0, 40, 20}, 4, 4, stop)) {
      EXPECT_EQ(q.top_colour, kRed);
      EXPECT_EQ(q.bottom_colour, kRed);
    }
  }
  const std::array<palette::GradientStop, 1> one{{{0, kRed}}};
  const auto pieces = gradient_pieces({0, 0, 40, 20}, 4, 4, one);
  ASSERT_FALSE(pieces.empty());
  EXPECT_EQ(pieces.front().top, 0);
  EXPECT_EQ(pieces.back().bottom, 20);
  // The top edge sits inset by the whole radius, the middle reaches the sides.
  EXPECT_FLOAT_EQ(pieces.front().top_left, 4);
  EXPECT_FLOAT_EQ(pieces.front().top_right, 36);
  const auto middle = std::find_if(pieces.begin(), pieces.end(), [](const GradientPiece& q) { return q.top == 4; });
  ASSERT_NE(middle, pieces.end());
  EXPECT_EQ(middle->bottom, 16) << "the straight middle is one piece";
  EXPECT_EQ(middle->top_left, 0);
  EXPECT_EQ(middle->bottom_right, 40);
}

TEST(GradientFill, RadiiShrinkToHalfTheSmallerSide) {
  const std::array<palette::GradientStop, 1> one{{{0, kRed}}};
  const auto pieces = gradient_pieces({0, 0, 40, 10}, 30, 0, one);
  EXPECT_FLOAT_EQ(pieces.front().top_left, 5);
  EXPECT_FLOAT_EQ(pieces.back().bottom_left, 0) << "the bottom corners stay square";
  EXPECT_FLOAT_EQ(pieces.back().bottom_right, 40);
}

TEST(GradientFill, ColoursFollowTheStops) {
  const std::array<palette::GradientStop, 2> two{{{0, kRed}, {1, kBlue}}};
  const auto pieces = gradient_pieces({0, 0, 10, 10}, 0, 0, two);
  ASSERT_EQ(pieces.size(), 1u) << "square corners need no cuts";
  EXPECT_EQ(pieces[0].top_colour, kRed);
  EXPECT_EQ(pieces[0].bottom_colour, kBlue);

  // A stop at 0.5 splits the rectangle; the first colour runs out to the top.
  const std::array<palette::GradientStop, 2> half{{{0.5f, kRed}, {1, kBlue}}};
  const auto split = gradient_pieces({0, 0, 10, 10}, 0, 0, half);
  ASSERT_EQ(split.size(), 2u);
  EXPECT_EQ(split[0].top_colour, kRed);
  EXPECT_EQ(split[0].bottom_colour, kRed);
  EXPECT_EQ(split[1].top, 5);
  EXPECT_EQ(split[1].bottom_colour, kBlue);

  // Within a rounded strip, each cut takes the colour at its height.
  const auto rounded = gradient_pieces({0, 0, 10, 10}, 2, 2, two);
  for (const GradientPiece& q : rounded) {
    EXPECT_EQ(q.top_colour.r(), static_cast<std::uint8_t>(std::lround(200 * (1 - q.top / 10))));
  }
}

}  // namespace
