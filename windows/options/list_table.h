#pragma once
// The headed lists of the Options pages: a header band with the columns' captions and their
// dividers over a scrolling grid of text cells (row_list.h), one row per list of cells. Cells are
// cut with "..." to their column and show their whole text on hover; a row is reported to tools
// under its cells joined with ", ". Positions are the window's points from the body's corner,
// mirrored in a right-to-left UI. UI thread, inside the Options window or one of its dialogs.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/controls/row_list.h"
#include "ui/dialog/dialog_runner.h"

namespace options {

struct TableColumn {
  std::string_view caption;  // English
  float right = 0;           // the column's right edge
};

struct TableAnswer {
  bool activated = false;         // a double click, or Enter on the selected row
  bool delete_requested = false;  // Delete on the selected row
};

// The table in (left, top)-(right, bottom); `state` keeps its selection and scroll between frames
// (the caller reads the row from state.selected); `grid` draws lines between rows and cells; `id`
// is unique on the page ("opt-logins"). Enter on a row is taken from the frame's input, so it does
// not also press the window's default button.
TableAnswer list_table(dialog::BodyContext& b, float left, float top, float right, float bottom,
                       std::span<const TableColumn> columns, const std::vector<std::vector<std::string>>& rows,
                       winui::RowListState& state, bool grid, std::string_view id);

// A row's accessible name: its cells joined with ", ". Pure.
[[nodiscard]] std::string joined_cells(const std::vector<std::string>& cells);

}  // namespace options
