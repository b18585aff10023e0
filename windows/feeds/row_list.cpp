#include "windows/feeds/row_list.h"

#include "ui/controls/row_list.h"
#include "ui/controls/row_list_state.h"

namespace feedsdlg {

RowListResult row_list(dialog::BodyContext& b, const RowList& list, std::optional<std::size_t>& selected,
                       std::size_t& first,
                       const std::function<void(std::size_t, float, float, float, bool)>& paint) {
  winui::RowListState state{.selected = selected, .first = first};
  const winui::RowListResponse got = winui::row_list(
      b.painter, state,
      {.id = list.id, .left = b.at_x(list.left), .top = b.at_y(list.top), .right = b.at_x(list.right),
       .bottom = b.at_y(list.bottom), .row_height = b.pt(list.row_height), .rows = list.names.size(), .tab_stop = false,
       .scale = b.scale},
      [&](std::size_t row) { return list.names[row]; },
      [&](const winui::RowPaint& row) {
        // Back to points from the body's origin.
        paint(row.row, (row.left - b.x) / b.scale, (row.top - b.y) / b.scale, (row.right - b.x) / b.scale, row.focused);
      });
  selected = state.selected;
  first = state.first;
  return {.clicked = got.selection, .activated = got.double_click || got.enter, .delete_key = got.del.has_value()};
}

}  // namespace feedsdlg
