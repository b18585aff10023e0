/*
 * Lays the visible columns end to end from the scrolled left edge, then answers pointer questions
 * from those spans alone. A column move joins both: it snaps the pointer to an edge and turns that
 * edge into a slot, so the spans passed in must come from the same view.
 */
#include "windows/list/column_spans.h"

#include <algorithm>
#include <cmath>

namespace list {

std::vector<ColumnSpan> column_spans(float left, const ListView& view) {
  std::vector<ColumnSpan> spans;
  float x = left - view.scroll_x;
  for (const std::uint64_t c : view.order) {
    if (c >= kColumns || !view.visible[c]) continue;
    spans.push_back({static_cast<std::size_t>(c), x, x + view.widths[c] - 1.0f});
    // x advances by the full width though right stops one point short: from 10, widths 100 and 50
    // give 10..109 and 110..159.
    x += view.widths[c];
  }
  return spans;
}

float total_width(const ListView& view) {
  float sum = 0;
  for (const std::uint64_t c : view.order)
    if (c < kColumns && view.visible[c]) sum += view.widths[c];
  return sum;
}

std::optional<ColumnSpan> span_at(const std::vector<ColumnSpan>& spans, float x) {
  for (const ColumnSpan& s : spans)
    if (x >= s.left && x < s.right + 1) return s;
  return std::nullopt;
}

std::optional<ColumnSpan> divider_at(const std::vector<ColumnSpan>& spans, float x) {
  std::optional<ColumnSpan> found;
  for (const ColumnSpan& s : spans)
    if (std::abs(x - (s.right + 0.5f)) <= 4) found = s;
  return found;
}

float drop_boundary(const std::vector<ColumnSpan>& spans, float x) {
  float best = spans.empty() ? x : spans.front().left;
  for (const ColumnSpan& s : spans) {
    for (const float edge : {s.left, s.right + 1}) {
      if (std::abs(edge - x) < std::abs(best - x)) best = edge;
    }
  }
  return best;
}

std::vector<std::uint64_t> moved_order(const ListView& view, const std::vector<ColumnSpan>& spans, std::size_t moved,
                                       float x) {
  std::vector<std::uint64_t> visible, hidden;
  for (const std::uint64_t c : view.order) (c < kColumns && view.visible[c] ? visible : hidden).push_back(c);
  const auto old = std::ranges::find(visible, moved);
  if (old == visible.end()) return view.order;
  const float boundary = drop_boundary(spans, x);
  std::size_t target = 0;
  for (const ColumnSpan& s : spans)
    if (s.left < boundary) ++target;
  const auto old_slot = static_cast<std::size_t>(old - visible.begin());
  visible.erase(old);
  // The target was counted with the moved column still in place, so removing it from an earlier
  // slot shifts the target by one. With three columns of 100 from 0, the first dropped at 200
  // counts 2, becomes 1 and lands second.
  if (old_slot < target) --target;
  target = std::min(target, visible.size());
  visible.insert(visible.begin() + static_cast<std::ptrdiff_t>(target), moved);
  visible.insert(visible.end(), hidden.begin(), hidden.end());
  return visible;
}

}  // namespace list
