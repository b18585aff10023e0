/*
 * Computes evenly spaced points along a three-quarter arc, for drawing as a line.
 */
#include "windows/torrent/spinner_points.h"

#include <cmath>
#include <cstdint>
#include <numbers>

namespace torrentdlg {

std::vector<Point> spinner_points(const SpinnerArc& arc, int first, int last) {
  std::vector<Point> points;
  // Also keeps the division by steps below from meeting zero.
  if (arc.steps <= 0 || first > last) return points;
  points.reserve(static_cast<std::size_t>(static_cast<std::int64_t>(last) - first + 1));
  // 64 bits wide, so ++i cannot overflow when last is the largest int.
  for (std::int64_t i = first; i <= last; ++i) {
    // With 24 steps, i = 8 lies 0.5 pi past the start angle and i = 24 lies 1.5 pi past it.
    const double angle = static_cast<double>(i) / arc.steps * 1.5 * std::numbers::pi + arc.start_angle;
    points.push_back(Point{.x = arc.centre.x + arc.radius * static_cast<float>(std::cos(angle)),
                           .y = arc.centre.y + arc.radius * static_cast<float>(std::sin(angle))});
  }
  return points;
}

}  // namespace torrentdlg
