/*
 * Converts the list's columns between the live view and the stored layout, and supplies their
 * defaults. A stored order is completed and checked before the view is touched, so a rejected
 * layout changes nothing. The `chosen` flags link both directions: widths the user did not set are
 * saved as design widths, which loading recognises as the program's.
 */
#include "windows/list/column_layout.h"

#include <algorithm>
#include <cmath>

#include "app/list/column_defaults.h"

namespace list {
namespace {

using app::kDefaultColumnWidths;
constexpr float kMinWidth = app::kMinColumnWidth;

// `column` right after `after`, or last when `after` is missing too.
void insert_after(std::vector<std::uint64_t>& order, std::uint64_t column, std::uint64_t after) {
  if (std::find(order.begin(), order.end(), column) != order.end()) return;
  const auto at = std::find(order.begin(), order.end(), after);
  order.insert(at == order.end() ? order.end() : at + 1, column);
}

}  // namespace

ListView default_columns() {
  ListView view;
  view.order.assign(app::kDefaultColumnOrder.begin(), app::kDefaultColumnOrder.end());
  view.widths = kDefaultColumnWidths;
  view.visible.fill(true);
  return view;
}

void apply_layout(ListView& view, const std::optional<store::Layout>& stored, std::span<const float> also_programs) {
  if (!stored) return;
  std::vector<std::uint64_t> order = stored->order;
  // An order of 0 to 7 becomes 9,0,1,2,3,4,5,10,11,6,8,7. Column 10 must go in before 11, which is
  // placed after it.
  if (std::find(order.begin(), order.end(), 9) == order.end()) order.insert(order.begin(), 9);
  insert_after(order, 8, 6);
  insert_after(order, 10, 5);
  insert_after(order, 11, 10);
  std::vector<std::uint64_t> sorted = order;
  std::sort(sorted.begin(), sorted.end());
  // Sorted, the order must read 0,1,2 and so on: {0,1,1} fails at index 2. The size check then
  // rejects a layout with too few or too many columns.
  for (std::uint64_t i = 0; i < sorted.size(); ++i) {
    if (sorted[i] != i) return;
  }
  if (sorted.size() != kColumns) return;
  view.order = std::move(order);
  for (std::size_t c = 0; c < kColumns; ++c) {
    // A width that is not a number (written as null) counts as missing.
    const bool kept = c < stored->widths.size() && std::isfinite(stored->widths[c]);
    // `!kept` comes first so that a missing width is never read.
    const bool programs = !kept || stored->widths[c] == kDefaultColumnWidths[c] ||
                          (c < also_programs.size() && stored->widths[c] == also_programs[c]);
    view.chosen[c] = !programs;
    if (!programs) view.widths[c] = std::max(stored->widths[c], kMinWidth);
    view.visible[c] = c < stored->visible.size() ? stored->visible[c] : true;
  }
  // Column 0 is shown even if stored as hidden.
  view.visible[0] = true;
  if (stored->sort && stored->sort->first < kColumns) {
    view.sort_column = stored->sort->first;
    view.sort_direction = stored->sort->second ? 1 : 0;
  } else {
    // An unknown column number is kept but unsorted, so check the direction before using
    // `sort_column` as an index.
    if (stored->sort) view.sort_column = stored->sort->first;
    view.sort_direction = 2;
  }
}

store::Layout current_layout(const ListView& view) {
  store::Layout layout;
  layout.order = view.order;
  for (std::size_t c = 0; c < kColumns; ++c) layout.widths.push_back(view.chosen[c] ? view.widths[c] : kDefaultColumnWidths[c]);
  layout.visible.assign(view.visible.begin(), view.visible.end());
  if (view.sort_direction != 2) layout.sort = std::pair<std::uint64_t, bool>(view.sort_column, view.sort_direction == 1);
  return layout;
}

void reset_columns(ListView& view) {
  const ListView defaults = default_columns();
  view.order = defaults.order;
  view.widths = defaults.widths;
  view.visible = defaults.visible;
  // Clearing the flags makes the next save write design widths again.
  view.chosen = defaults.chosen;
  view.scroll_x = 0;
}

}  // namespace list
