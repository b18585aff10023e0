#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>

#include "windows/toolbar/toolbar_fit.h"

namespace {

using chrome::ToolbarFitButton;

// Natural widths 100, 80, 70 (a split button) and 50: 331 points side by side at their natural
// widths, 279 at the smallest.
constexpr std::array<ToolbarFitButton, 4> kFitCase{{{100, false}, {80, false}, {70, true}, {50, false}}};

TEST(ToolbarFit, WidthsByTheCommonCap) {
  struct Case {
    float band;
    std::optional<float> cap;
    std::vector<float> widths;  // each button's whole width, drop-down part included
  };
  const Case cases[] = {
      {1000, std::nullopt, {100, 80, 85, 66}},  // room to spare: natural widths, small ones at 66
      {331, std::nullopt, {100, 80, 85, 66}},   // exactly fitting
      {330, 99, {99, 80, 85, 66}},              // one point short: the widest gives it up
      {300, 74, {74, 74, 85, 66}},              // the two widest at one whole-point cap
      {290, 69, {69, 69, 84, 66}},              // the cap reaches the split button too
      {279, 66, {66, 66, 81, 66}},              // the smallest widths just fit
      {200, 66, {66, 66, 81, 66}},              // far too narrow: the smallest, past the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.band);
    const std::optional<float> cap = chrome::toolbar_width_cap(kFitCase, c.band);
    EXPECT_EQ(cap, c.cap);
    std::vector<float> widths;
    float total = 0;
    for (const ToolbarFitButton& b : kFitCase) {
      widths.push_back(chrome::toolbar_full_width(b, cap));
      total += widths.back();
    }
    EXPECT_EQ(widths, c.widths);
    if (c.band >= 279) {
      EXPECT_LE(total, c.band);
    }
  }
}

TEST(ToolbarFit, SplitButtonsAndBodies) {
  EXPECT_EQ((std::vector<bool>{chrome::toolbar_split(0), chrome::toolbar_split(1), chrome::toolbar_split(8),
                               chrome::toolbar_split(9), chrome::toolbar_split(10), chrome::toolbar_split(11)}),
            (std::vector<bool>{false, true, false, true, true, false}));
  EXPECT_EQ(chrome::toolbar_body_width(40, std::nullopt), 66);
  EXPECT_EQ(chrome::toolbar_body_width(120, 90), 90);
  EXPECT_EQ(chrome::toolbar_body_width(120, 50), 66);
  EXPECT_EQ(chrome::toolbar_width_cap({}, 0), std::nullopt);
}

}  // namespace
