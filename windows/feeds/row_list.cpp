/*
 * Adapts the shared row list to the dialog body's points: positions are scaled on the way in, row
 * bands are turned back into points for the caller's painter, and the selection and scroll
 * position are copied in and out around the call.
 */
#include "windows/feeds/row_list.h"

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/controls/row_list.h"
#include "ui/controls/row_list_state.h"
#include "ui/paint/primitives.h"
#include "ui/widgets/mirror.h"
#include "ui/widgets/ui_state.h"

namespace feedsdlg {

RowListResult row_list(dialog::BodyContext& b, const RowList& list, std::optional<std::size_t>& selected,
                       std::size_t& first,
                       const std::function<void(std::size_t, float, float, float, bool)>& paint) {
  winui::RowListState state{.selected = selected, .caption = list.caption, .first = first};
  const winui::RowListSpec spec{.id = list.id, .left = b.at_x(list.left), .top = b.at_y(list.top),
                                .right = b.at_x(list.right), .bottom = b.at_y(list.bottom),
                                .row_height = b.pt(list.row_height), .rows = list.names.size(),
                                .tab_stop = list.tab_stop, .scale = b.scale};
  // With the body at x 30 and a scale of 1.5, a row starting at pixel 63 reaches the painter as
  // (63 - 30) / 1.5 = 22 points. The painter's last argument is the row's focused flag.
  const winui::RowListResponse got = winui::row_list(
      b.painter, state, spec, [&](std::size_t row) { return list.names[row]; },
      [&](const winui::RowPaint& row) {
        // Back to points from the body's origin.
        paint(row.row, (row.left - b.x) / b.scale, (row.top - b.y) / b.scale, (row.right - b.x) / b.scale, row.focused);
      });
  // The selected row's fill shows where the keyboard is; with none selected the list's inside
  // carries the mark.
  if (got.focused && !state.selected) {
    const float unit = b.scale;
    paint::focus_rect(b.painter,
                      widgets::mirror_rect({spec.left + 2 * unit, spec.top + 2 * unit, spec.right - 2 * unit,
                                            spec.bottom - 2 * unit}),
                      0, widgets::update_keyboard_in_use(ImGui::GetCurrentWindow()->RootWindow->ID));
  }
  // Copied back after the call, so the caller's index and scroll position carry this frame's input
  // into the next frame.
  selected = state.selected;
  first = state.first;
  // Enter and a double click are merged, so callers cannot tell them apart.
  return {.clicked = got.selection,
          .activated = got.double_click || got.enter,
          .delete_key = got.del.has_value(),
          .space = got.space.has_value()};
}

}  // namespace feedsdlg
