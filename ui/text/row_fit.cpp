/*
 * Widens boxes for their captions, shrinks them while the row overflows, then places them in two
 * passes. fit_row does the work from right to left with row_gaps and pick_shrink_box;
 * fit_row_from_left mirrors its input, calls fit_row and mirrors the result back.
 */
#include "ui/text/row_fit.h"

#include <algorithm>
#include <cmath>

namespace text {

std::vector<float> row_gaps(std::span<const RowBox> b, float gap_cap) {
  std::vector<float> gaps;
  // Boxes that overlap in the design give a negative gap, which is kept.
  for (std::size_t i = 0; i + 1 < b.size(); ++i) gaps.push_back(std::min(gap_cap, b[i + 1].x - (b[i].x + b[i].width)));
  return gaps;
}

std::optional<std::size_t> pick_shrink_box(std::span<const float> widths, std::span<const float> bounds, bool by_slack) {
  std::optional<std::size_t> best;
  float best_key = 0;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    // A box with less than one point to spare is skipped, so taking a whole point never brings it
    // below its bound.
    if (widths[i] - bounds[i] < 1.0f) continue;
    const float key = by_slack ? widths[i] - bounds[i] : widths[i];
    if (!best || key >= best_key) {
      best = i;
      best_key = key;
    }
  }
  return best;
}

std::vector<Placed> fit_row(std::span<const RowBox> b, float gap_cap, float left_limit, float width_cap) {
  const std::size_t n = b.size();
  if (n == 0) return {};
  const std::vector<float> gaps = row_gaps(b, gap_cap);
  float gap_sum = 0;
  for (float g : gaps) gap_sum += g;
  std::vector<float> width(n), lower(n), firm(n);
  float total = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // Design width 80, need 120 and cap 100 give width 100, lower 80 and firm 120. A cap below the
    // design width does not narrow the box.
    width[i] = std::min(std::max(width_cap, b[i].width), std::max(b[i].width, b[i].need));
    lower[i] = std::min(b[i].width, std::max(b[i].need, kMinShrinkWidth));
    firm[i] = std::max(b[i].need, lower[i]);
    total += width[i];
  }
  const float end = b[n - 1].x + b[n - 1].width;
  for (float h = std::ceil(total + gap_sum - (end - left_limit)); h > 0; h -= 1) {
    // Room beyond the captions' needs goes first. Only when none is left does the widest box give
    // way, cutting into its need down to its design width.
    auto pick = pick_shrink_box(width, firm, true);
    if (!pick) pick = pick_shrink_box(width, lower, false);
    if (!pick) break;
    width[*pick] -= 1;
  }
  std::vector<Placed> out(n);
  out[n - 1] = {end - width[n - 1], width[n - 1]};
  for (std::size_t i = n - 1; i-- > 0;) {
    // A box moves left to make room for its right neighbour, but never right of its own design
    // edge.
    const float right = std::min(b[i].x + b[i].width, out[i + 1].x - gaps[i]);
    out[i] = {right - width[i], width[i]};
  }
  float p = left_limit;
  for (std::size_t i = 0; i < n; ++i) {
    // Pushes boxes back inside the left limit. If shrinking stopped early, the remaining overflow
    // therefore runs out on the right.
    out[i].x = std::max(out[i].x, p);
    p = out[i].x + out[i].width + (i + 1 < n ? gaps[i] : 0);
  }
  return out;
}

std::vector<Placed> fit_row_from_left(std::span<const RowBox> b, float gap_cap, float right_limit, float width_cap) {
  std::vector<RowBox> mirrored;
  // Negated and reversed, a box at 10 with width 30 starts at -40, so the right limit acts as a
  // left limit.
  for (std::size_t i = b.size(); i-- > 0;) mirrored.push_back({-(b[i].x + b[i].width), b[i].width, b[i].need});
  const auto placed = fit_row(mirrored, gap_cap, -right_limit, width_cap);
  std::vector<Placed> out(b.size());
  for (std::size_t i = 0; i < placed.size(); ++i) out[b.size() - 1 - i] = {-(placed[i].x + placed[i].width), placed[i].width};
  return out;
}

}  // namespace text
