#pragma once
// The categories panel for one frame: the frame and caption with its close button, and the tree
// of views and queues with its dotted lines, expanders, icons, counts, selection, keyboard focus
// mark and scroll bars. It reads the pointer, the wheel, Shift+F10 and the requests of the node
// table, and answers what the frame asked for; it keeps only its scroll position (under
// "tree-scroll" in the window's UI state). UI thread, inside the main window's frame.
#include <span>

#include "ui/text/text_painter.h"
#include "windows/categories/tree_geometry.h"
#include "windows/categories/tree_rows.h"

namespace chrome {

// How window points map to the window's units, and the span mirrored in a right-to-left UI (the
// window's whole width).
struct TreeSpace {
  float scale = 1;   // window units per point (the zoom)
  float width = 0;   // the window's width in points
  bool right_to_left = false;
};

// `edges` in window points (left-to-right); `tp` paints in the UI font at the window's scale.
[[nodiscard]] CategoryPanelResult categories_tree(text::TextPainter& tp, const TreeSpace& space,
                                                  const PanelEdges& edges, std::span<const CategoryTreeRow> rows,
                                                  bool focused);

}  // namespace chrome
