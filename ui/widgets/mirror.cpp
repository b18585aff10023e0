/*
 * Flips x positions around the middle of the innermost pushed span, so layout code can work left
 * to right in either direction. The mirror functions read the top of a per-thread stack and leave
 * x unchanged when it is empty or marked as not mirroring. Snapping and focus dots don't use the
 * stack.
 */
#include "ui/widgets/mirror.h"

#include <algorithm>
#include <limits>

namespace widgets {
namespace {

struct Span {
  float left, right;
};
thread_local std::vector<Span> t_spans;

std::optional<Span> innermost() {
  // A NaN left edge marks an entry that mirrors nothing; it also hides a mirroring span below it.
  if (t_spans.empty() || std::isnan(t_spans.back().left)) return std::nullopt;
  return t_spans.back();
}

}  // namespace

void push_mirror_span(float left, float right, bool rtl) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  t_spans.push_back(rtl ? Span{left, right} : Span{nan, nan});
}

void pop_mirror_span() {
  if (!t_spans.empty()) t_spans.pop_back();
}

bool in_mirror_span() { return innermost().has_value(); }

std::pair<float, float> mirror_interval(float x, float w) {
  auto s = innermost();
  if (!s) return {x, x + w};
  return {s->left + s->right - x - w, s->left + s->right - x};
}

float mirror_point(float x) {
  auto s = innermost();
  // The 1 is the point's own width: in a span of 0 to 100, x 10 becomes 89, the left edge
  // mirror_interval(10, 1) gives.
  return s ? s->left + s->right - 1 - x : x;
}

RectF mirror_rect(const RectF& r) {
  auto [a, b] = mirror_interval(r.min_x, r.max_x - r.min_x);
  return {a, r.min_y, b, r.max_y};
}

RectF snap_rect(const RectF& r, float p) {
  const auto snap = [p](float v) { return std::round(v * p) / p; };
  RectF s{snap(r.min_x), snap(r.min_y), snap(r.max_x), snap(r.max_y)};
  const auto axis = [p](float lo_in, float hi_in, float lo, float& hi) {
    if (lo_in < hi_in) {
      // Rounding can collapse a thin axis: at p 1, 10.1 to 10.3 becomes 10 to 10, and this widens
      // it to 11.
      hi = std::max(hi, lo + 1 / p);
    } else {
      hi = std::max(hi, lo);
    }
  };
  axis(r.min_x, r.max_x, s.min_x, s.max_x);
  axis(r.min_y, r.max_y, s.min_y, s.max_y);
  return s;
}

std::vector<std::pair<float, float>> focus_dots(const RectF& r) {
  std::vector<std::pair<float, float>> dots;
  for (float x = r.min_x; x <= r.max_x - 1; x += 2) {
    dots.emplace_back(x, r.min_y);
    dots.emplace_back(x, r.max_y - 1);
  }
  for (float y = r.min_y; y <= r.max_y - 1; y += 2) {
    dots.emplace_back(r.min_x, y);
    dots.emplace_back(r.max_x - 1, y);
  }
  return dots;
}

}  // namespace widgets
