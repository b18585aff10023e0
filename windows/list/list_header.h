#pragma once
// The download list's header: the column labels with the sort mark and the filter buttons, the
// sort toggle, resizing and auto-fitting by the dividers, moving columns by dragging, the
// tooltips, the right-click request for the column menu and a node per column. UI thread.

#include "windows/list/list_pass.h"

namespace list {

// The sort that a click on `column` gives: ascending, then descending, then none; another column
// sorts ascending. Pure.
void toggle_sort(ListView& view, std::size_t column);

// The zone of a column's filter button, unmirrored points (x0, x1); its y runs from the header's
// top + 6 to its bottom - 6. Pure.
[[nodiscard]] std::pair<float, float> filter_zone(const ColumnSpan& span, const ListView& view);

void list_header(ListPass& pass);
// The ghost of a column being moved, with its drop mark; drawn last.
void column_ghost(ListPass& pass);

}  // namespace list
