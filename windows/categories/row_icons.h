#pragma once
// The 16 x 16 icon of a tree row and the small emblem over its lower right corner. UI thread,
// inside a window's frame; window units, mirrored in the innermost mirror span.
#include <string_view>

#include "ui/paint/primitives.h"
#include "windows/categories/tree_rows.h"

namespace chrome {

void paint_tree_icon(const paint::Painter& p, const RowIcon& icon, float x, float y, float unit);
void paint_tree_emblem(const paint::Painter& p, std::string_view name, float x, float y, float unit);

}  // namespace chrome
