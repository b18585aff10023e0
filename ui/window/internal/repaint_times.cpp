/*
 * Removes requests that are due, a time equal to now included, and finds the earliest left. The
 * map is ordered by delay, not time, so next() looks through all its values.
 */
#include "ui/window/internal/repaint_times.h"

#include <algorithm>
#include <ranges>

namespace window::internal {

bool RepaintTimes::take_due(Clock::time_point now) {
  return std::erase_if(due_, [now](const auto& request) { return request.second <= now; }) > 0;
}

std::optional<RepaintTimes::Clock::time_point> RepaintTimes::next() const {
  if (due_.empty()) return std::nullopt;
  return std::ranges::min(due_ | std::views::values);
}

}  // namespace window::internal
