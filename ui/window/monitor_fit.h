#pragma once
// Keeping a window usable on its monitor: how large a window may be near a point (the monitor's
// work area less an allowance for the window manager's frame), and how far to shrink and move a
// window so that it fits there. Pure, in toolkit points: a points-per-pixel scale (`ppp`, the zoom
// included) converts the monitor's pixels, and the zoom factor alone scales the frame allowance.
#include <optional>
#include <string_view>

#include "ui/window/window_options.h"

namespace window {

struct SizeF {
  float width = 0, height = 0;
  bool operator==(const SizeF&) const = default;
};
struct RectF {  // left, top, right, bottom
  float left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const RectF&) const = default;
  [[nodiscard]] float width() const { return right - left; }
  [[nodiscard]] float height() const { return bottom - top; }
};

inline constexpr float kFrameAllowanceX = 16, kFrameAllowanceY = 40;
inline constexpr float kFitMinimum = 120;           // no limit goes below this
inline constexpr float kScrollBarAllowance = 17;    // room for a scroll bar when content does not fit

// VORQ_TEST_SCREEN: "<width>x<height>" in physical pixels, two whole numbers; none otherwise.
[[nodiscard]] std::optional<Size> test_screen_size(std::optional<std::string_view> value);

// The work size in points of a monitor's work area of `work_pixels` (width, height in pixels).
[[nodiscard]] SizeF work_size_of(SizeF work_pixels, float ppp, float zoom);
// The same for the test screen, whose height also loses 40 pixels for a taskbar.
[[nodiscard]] SizeF work_size_of_test_screen(Size screen, float ppp, float zoom);

struct WindowGeometry {
  RectF inner, outer;
};
struct FitMoves {
  std::optional<SizeF> inner_size;      // the new inner size, when it changes by more than half a point
  std::optional<SizeF> outer_position;  // the new outer top-left corner (width: x, height: y), likewise
};
// Shrinks the window to the work size (never below `minimum` where the monitor allows it; with a
// content size, room for a scroll bar across the side that does not fit) and moves it inside the
// work rectangle, when one is known.
[[nodiscard]] FitMoves fit_on_monitor(const WindowGeometry& g, SizeF work, std::optional<RectF> work_rect, SizeF minimum,
                                      std::optional<SizeF> content);

}  // namespace window
