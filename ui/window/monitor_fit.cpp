/*
 * Works out, without calling SDL, the size and position that fit a window to a work area.
 * fit_on_monitor settles the inner size first, then places the outer rectangle that size leads to,
 * and reports just the changes larger than half a point.
 */
#include "ui/window/monitor_fit.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace window {
namespace {

// The whole text must be one number: "720x2", left over from "1280x720x2", is refused.
std::optional<int> screen_number(std::string_view text) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// max/min that keep the window's value where the monitor's is not a number.
float at_most(float value, float limit) { return std::isnan(limit) ? value : std::min(value, limit); }
float at_least(float value, float limit) { return std::isnan(limit) ? value : std::max(value, limit); }

}  // namespace

std::optional<Size> test_screen_size(std::optional<std::string_view> value) {
  if (!value) return std::nullopt;
  const auto x = value->find('x');
  if (x == std::string_view::npos) return std::nullopt;
  const auto width = screen_number(value->substr(0, x));
  const auto height = screen_number(value->substr(x + 1));
  if (!width || !height) return std::nullopt;
  return Size{*width, *height};
}

SizeF work_size_of(SizeF work_pixels, float ppp, float zoom) {
  return {work_pixels.width / ppp - kFrameAllowanceX / zoom, work_pixels.height / ppp - kFrameAllowanceY / zoom};
}

// The height loses kFrameAllowanceY here and again in work_size_of, the width its allowance once.
SizeF work_size_of_test_screen(Size screen, float ppp, float zoom) {
  return work_size_of({static_cast<float>(screen.width), static_cast<float>(screen.height) - kFrameAllowanceY}, ppp,
                      zoom);
}

FitMoves fit_on_monitor(const WindowGeometry& g, SizeF work, std::optional<RectF> work_rect, SizeF minimum,
                        std::optional<SizeF> content) {
  // NaN is tested first because std::max would return it.
  const float wl = std::isnan(work.width) ? kFitMinimum : std::max(work.width, kFitMinimum);
  const float hl = std::isnan(work.height) ? kFitMinimum : std::max(work.height, kFitMinimum);
  float tw = 0, th = 0;
  if (content) {
    // Content cut off in one direction needs room for a scroll bar in the other: 500x900 in
    // 800x700 gets 500 plus the bar, by 700.
    const bool tall = std::min(content->height, hl) < content->height;
    const bool wide = std::min(content->width, wl) < content->width;
    tw = std::min(content->width + (tall ? kScrollBarAllowance : 0), wl);
    th = std::min(content->height + (wide ? kScrollBarAllowance : 0), hl);
  } else {
    tw = std::min(g.inner.width(), wl);
    th = std::min(g.inner.height(), hl);
  }
  // A minimum of 600 in a work width of 500 counts as 500.
  tw = std::max(tw, at_most(minimum.width, work.width));
  th = std::max(th, at_most(minimum.height, work.height));

  FitMoves moves;
  if (std::hypot(tw - g.inner.width(), th - g.inner.height()) > 0.5f) moves.inner_size = SizeF{tw, th};
  if (!work_rect) return moves;
  const float outer_w = g.outer.width() - g.inner.width() + tw;
  const float outer_h = g.outer.height() - g.inner.height() + th;
  // The left edge is applied last and wins when the window is too wide: 1200 wide in 0 to 1000
  // gives -200, then 0.
  const float x = at_least(at_most(g.outer.left, work_rect->right - outer_w), work_rect->left);
  const float y = at_least(at_most(g.outer.top, work_rect->bottom - outer_h), work_rect->top);
  if (std::hypot(x - g.outer.left, y - g.outer.top) > 0.5f) moves.outer_position = SizeF{x, y};
  return moves;
}

}  // namespace window
