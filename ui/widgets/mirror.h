#pragma once
// Right-to-left mirroring of painted x positions inside the container being laid out, pixel
// snapping of fills, and the dotted focus mark's points. UI thread (the span stack is per thread).
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace widgets {

struct RectF {
  float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  bool operator==(const RectF&) const = default;
};

// Pushes (left, right) for a right-to-left UI, else an entry that mirrors nothing, so pushes and
// pops pair up in every language.
void push_mirror_span(float left, float right, bool right_to_left);
void pop_mirror_span();  // nothing when empty
// Pops on scope exit, also when the frame unwinds.
class MirrorScope {
 public:
  MirrorScope(float left, float right, bool right_to_left) { push_mirror_span(left, right, right_to_left); }
  ~MirrorScope() { pop_mirror_span(); }
  MirrorScope(const MirrorScope&) = delete;
  MirrorScope& operator=(const MirrorScope&) = delete;
};

// Whether the innermost span mirrors (a right-to-left UI's container is being laid out).
[[nodiscard]] bool in_mirror_span();
// [x, x + w) inside the innermost span; unchanged without one.
[[nodiscard]] std::pair<float, float> mirror_interval(float x, float w);
// A 1 pt point x.
[[nodiscard]] float mirror_point(float x);
[[nodiscard]] RectF mirror_rect(const RectF& r);
// Edges on physical pixels; a non-empty axis keeps at least one pixel.
[[nodiscard]] RectF snap_rect(const RectF& r, float pixels_per_point);
// The dots of the dotted focus mark of a rectangle.
[[nodiscard]] std::vector<std::pair<float, float>> focus_dots(const RectF& r);

}  // namespace widgets
