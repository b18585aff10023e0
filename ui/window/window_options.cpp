/*
 * Works out how the main window opens from saved geometry, scale and start-up flags, and parses
 * the off-screen position. The saved place is used whole or not at all: otherwise the default size
 * applies and, outside the off-screen mode, no position is set.
 */
#include "ui/window/window_options.h"

#include <charconv>
#include <cmath>

#include "core/ascii.h"
#include "ui/window/monitors.h"

namespace window {
namespace {

// The whole trimmed text must be a number that fits an int: " -50 " gives -50; "12px" and "" give
// nothing.
std::optional<int> whole_number(std::string_view text) {
  text = ascii::trim(text);
  int value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc{} || ptr != end) return std::nullopt;
  return value;
}

// Halves round away from zero: 930 x 470 at 1.25 is 1162.5 x 587.5 and becomes 1163 x 588.
Size scaled(Size s, float scale) {
  return {static_cast<int>(std::lround(s.width * scale)), static_cast<int>(std::lround(s.height * scale))};
}

}  // namespace

Point offscreen_position(std::optional<std::string_view> value) {
  constexpr Point kFallback{-20000, -20000};
  if (!value) return kFallback;
  const auto comma = value->find(',');
  if (comma == std::string_view::npos) return kFallback;
  auto x = whole_number(value->substr(0, comma));
  auto y = whole_number(value->substr(comma + 1));
  if (!x || !y) return kFallback;
  return {*x, *y};
}

WindowOptions main_window_options(const MainWindowInputs& in) {
  WindowOptions o;
  o.kind = WindowKind::main;
  o.app_id = std::string(kMainAppId);
  o.title = std::string(kProductName) + " " + in.version;
  o.min_inner_size = scaled(kMinimumInnerSize, in.ui_scale);
  // The saved place counts when a point a little inside its top-left corner is on a monitor (not
  // when the monitor it was on was removed).
  const auto on_monitor = [&](Point p) { return in.on_monitor ? in.on_monitor(p) : point_on_monitor(p); };
  // The monitor test comes last, so the display is asked only when the other conditions hold. A
  // saved size below 600 x 300 is refused unscaled, whatever the scale.
  const bool restore = in.saved && !in.zoom_override && !in.offscreen && in.saved->width >= kMinimumInnerSize.width &&
                       in.saved->height >= kMinimumInnerSize.height &&
                       on_monitor({in.saved->x + 40, in.saved->y + 10});
  if (restore) {
    o.position = Point{in.saved->x, in.saved->y};
    o.inner_size = {in.saved->width, in.saved->height};
  } else {
    o.inner_size = scaled(kDefaultInnerSize, in.ui_scale);
  }
  o.maximised = in.window_maximized && !in.offscreen;
  if (in.offscreen) {
    o.takes_focus = false;
    o.taskbar_button = false;
    o.position = offscreen_position(in.offscreen_at);
  }
  o.visible = !in.started_with_session;
  return o;
}

}  // namespace window
