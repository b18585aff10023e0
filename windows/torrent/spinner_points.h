#pragma once
// The busy indicator of the torrent dialogs: points along three quarters of a circle. Pure; any
// thread.
#include <vector>

namespace torrentdlg {

struct Point {
  float x = 0, y = 0;
  bool operator==(const Point&) const = default;
};
struct SpinnerArc {
  Point centre{};
  float radius = 0;
  float start_angle = 0;  // radians
  int steps = 0;          // n: the three quarters are divided into n steps
};
// Points i = first ... last (both included): angle = i / n x 1.5 pi + start angle, point = centre +
// radius x (cos, sin). Nothing when n is not positive or first comes after last.
[[nodiscard]] std::vector<Point> spinner_points(const SpinnerArc& arc, int first, int last);

}  // namespace torrentdlg
