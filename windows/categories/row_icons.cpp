#include "windows/categories/row_icons.h"

namespace chrome {

// The program's icon set is not part of the build yet: rows show no icon until it is.
void paint_tree_icon(const paint::Painter&, const RowIcon&, float, float, float) {}
void paint_tree_emblem(const paint::Painter&, std::string_view, float, float, float) {}

}  // namespace chrome
