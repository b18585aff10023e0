#pragma once
// A framed list of fixed-height rows for the Scheduler window (its queues, a queue's files): a
// click or a press of a row's node selects it, Up, Down, Home and End move the selection while the
// list has the keyboard focus, Delete is reported; the caller paints each row's contents. Rows
// beyond the list's height scroll with the wheel and the bar; a selection that changes is brought
// into view. UI thread, inside the dialog.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/dialog/dialog_runner.h"

namespace scheduler {

struct RowListOut {
  std::optional<std::size_t> chosen;  // a new selection this frame
  bool delete_key = false;            // Delete with a row selected
  bool focused = false;
};

// One row's node: its accessible name, the value read by tools (its cells joined) and its first
// text as painted when that is not the name as it stands (a name in direction isolates).
struct RowNode {
  std::string name, value, shown;
};

// One visible row to paint: its top (window units) and the x its texts end by, before the mirror
// (window units; left of the scroll bar when there is one).
struct RowPaint {
  std::size_t row = 0;
  float top = 0, text_right = 0;
  bool selected = false, focused = false;
};

// `left`..`bottom` in points from the content origin; `paint_row` paints one visible row. A list
// given a `name` has a node of its own, focused while the list has the keyboard and no row does
// (an empty list, no selection).
RowListOut row_list(dialog::BodyContext& b, std::string_view id, float left, float top, float right, float bottom,
                    float row_height, const std::vector<RowNode>& rows, std::optional<std::size_t> selected,
                    std::size_t& first_visible, const std::function<void(const RowPaint&)>& paint_row,
                    std::string_view name = {});

}  // namespace scheduler
