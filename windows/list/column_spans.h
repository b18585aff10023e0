#pragma once
// Where the visible columns of the download list lie: one span per visible column in display
// order, from the list's left edge less the horizontal scroll. Pure.

#include <cstddef>
#include <optional>
#include <vector>

#include "windows/list/column_layout.h"

namespace list {

struct ColumnSpan {
  std::size_t column = 0;
  float left = 0, right = 0;  // right = left + width - 1: one point short of the next column
  bool operator==(const ColumnSpan&) const = default;
};

[[nodiscard]] std::vector<ColumnSpan> column_spans(float left, const ListView& view);
// The sum of the visible columns' widths.
[[nodiscard]] float total_width(const ListView& view);
// The span holding x, if any.
[[nodiscard]] std::optional<ColumnSpan> span_at(const std::vector<ColumnSpan>& spans, float x);
// The column whose divider (its right edge + 0.5, within 4 points) holds x; the last one wins.
[[nodiscard]] std::optional<ColumnSpan> divider_at(const std::vector<ColumnSpan>& spans, float x);

// The order after the column `moved` is dropped at the column edge nearest to `x`: visible columns
// in their new order, then the hidden ones in their old relative order.
[[nodiscard]] std::vector<std::uint64_t> moved_order(const ListView& view, const std::vector<ColumnSpan>& spans,
                                                     std::size_t moved, float x);
// The edge nearest to x among every span's left edge and right edge + 1 (the drop mark's place).
[[nodiscard]] float drop_boundary(const std::vector<ColumnSpan>& spans, float x);

}  // namespace list
