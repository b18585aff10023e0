/*
 * Works on plain values with no shared state, so the order is the caller's: a place is chosen
 * first, then clamped to a work area, and converted only when it is stored or the zoom changes.
 */
#include "windows/droptarget/drop_target_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace droptarget {
namespace {

std::int32_t stored_coordinate(float v) {
  if (std::isnan(v)) return 0;
  const double rounded = std::round(static_cast<double>(v));  // halves away from zero
  constexpr double lo = std::numeric_limits<std::int32_t>::min();
  // Held as a double, 2147483647 is exact; a float would round it up to 2147483648, which the cast
  // below could not hold.
  constexpr double hi = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(rounded < lo ? lo : rounded > hi ? hi : rounded);
}

}  // namespace

PointF first_position(const std::optional<settings::DropTargetPosition>& saved,
                      const std::optional<OuterRect>& main_window) {
  if (saved) return {static_cast<float>(saved->x), static_cast<float>(saved->y)};
  if (main_window) return {main_window->right - 90.0f, main_window->top + 90.0f};
  return {200.0f, 200.0f};
}

PointF kept_on_monitor(PointF place, const OuterRect& work) {
  // The lower bound is applied last, so it wins on a cramped area: for 0 to 40, min gives at most
  // -16 and max brings it back to 0.
  const auto kept = [](float v, float low, float high) { return std::max(low, std::min(v, high - kSide)); };
  return {kept(place.x, work.left, work.right), kept(place.y, work.top, work.bottom)};
}

bool moved_beyond(PointF from, PointF to) { return std::hypot(to.x - from.x, to.y - from.y) > 0.5f; }

settings::DropTargetPosition stored_position(PointF place) {
  return {stored_coordinate(place.x), stored_coordinate(place.y)};
}

PointF rezoomed(PointF place, float old_zoom, float new_zoom) {
  // Written as negations so that a NaN zoom also leaves the place alone.
  if (!(old_zoom > 0) || !(new_zoom > 0)) return place;
  const float f = old_zoom / new_zoom;
  return {std::round(place.x * f), std::round(place.y * f)};
}

}  // namespace droptarget
