#pragma once
// The popup of a column filter: check boxes for the fixed values of "Q", "Status" and "Source",
// a "contains" box for the other columns, "Show all" or "Clear", and "Close". It is a window of
// its own over the list; the filter is written as the user edits it, so the rows follow at once.
// UI thread.

#include "windows/list/list_pass.h"

namespace list {

// 230 points wide; as high as its values need, or 92 for a "contains" column. Pure.
[[nodiscard]] float filter_popup_height(std::size_t column);

// Draws the open popup, if any, and closes it on its buttons, Enter, Escape, a press outside it or a
// sideways scroll of the list.
void filter_popup(ListPass& pass);

}  // namespace list
