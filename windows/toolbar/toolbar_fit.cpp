/*
 * Works out button widths: one shared cap is searched for by bisection, and the same width
 * functions serve the search and the final layout.
 */
#include "windows/toolbar/toolbar_fit.h"

#include <algorithm>
#include <cmath>

namespace chrome {
namespace {

constexpr int kBisectionSteps = 30;

float total_width(std::span<const ToolbarFitButton> buttons, std::optional<float> cap) {
  float total = 0;
  for (const ToolbarFitButton& b : buttons) total += toolbar_full_width(b, cap);
  return total;
}

}  // namespace

bool toolbar_split(std::uint8_t slot) { return slot == 1 || slot == 9 || slot == 10; }

float toolbar_body_width(float natural, std::optional<float> cap) {
  // The minimum is applied last, so it wins over a smaller cap.
  return std::max(cap ? std::min(natural, *cap) : natural, kToolbarButtonMin);
}

float toolbar_full_width(const ToolbarFitButton& button, std::optional<float> cap) {
  return toolbar_body_width(button.natural, cap) + (button.split ? kToolbarDropDownWidth : 0.0f);
}

std::optional<float> toolbar_width_cap(std::span<const ToolbarFitButton> buttons, float width) {
  if (total_width(buttons, std::nullopt) <= width) return std::nullopt;
  float lo = kToolbarButtonMin;
  float hi = kToolbarButtonMin;
  for (const ToolbarFitButton& b : buttons) hi = std::max(hi, b.natural);
  for (int step = 0; step < kBisectionSteps; ++step) {
    const float mid = (lo + hi) / 2;
    // lo moves up only to a cap that fits. Bodies of 100 and 80 in 165.5 points approach 85.5,
    // which floors to 85 and still fits.
    if (total_width(buttons, mid) <= width) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return std::floor(lo);
}

}  // namespace chrome
