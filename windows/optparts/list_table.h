#pragma once
// The headed table of the Options pages and their dialogs (the paired devices, the connection
// exceptions, the debrid accounts, the site logins): the list face with its frame, a header band
// with the columns' captions and their dividers (each caption cut before its column's edge, the
// whole caption on hover) over a scrolling list of 17 pt rows of text cells (ui/controls/row_list.h),
// with lines between rows and cells when asked. Cells are cut with "..." to their column and show
// their whole text on hover. A row is reported to tools under its first cell, its cells joined with
// ", " as its value. While the list has the keyboard, typed letters find a row by its first cell,
// Enter activates the selected row and Delete asks to delete it. The selection and scroll live in
// `OptionsForm::tables` under the table's id, so they last while the window is open. Positions
// are the body's points, mirrored in a right-to-left UI. UI thread, inside the Options window or
// one of its sub-dialogs.
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "app/options/options_form.h"
#include "ui/dialog/dialog_runner.h"
#include "windows/optparts/table_rows.h"

namespace options {

struct TableColumn {
  std::string_view english;  // the caption, translated when drawn
  float right = 0;           // the column's right edge in the body's points
};

struct TableAnswer {
  std::optional<std::size_t> selected;  // a row index below the number of rows
  bool activated = false;               // the selected row was double-clicked or took Enter
  bool delete_requested = false;        // Delete on the selected row
};

// The table from (left, top) to (right, bottom); `id` is unique in the window ("opt-logins").
// A selection past the last row is dropped. Enter on a row is taken from the frame's input, so it
// does not also press the window's default button.
// `caption`: the English words that name the list for a screen reader (the text above it).
TableAnswer list_table(dialog::BodyContext& b, app::OptionsForm& form, std::string_view id, float left, float top,
                       float right, float bottom, std::span<const TableColumn> columns, std::span<const Row> rows,
                       bool grid = false, std::string_view caption = {});

// The table's selection, valid for `rows` rows; and changing it (none clears it), scrolled into
// view at the next frame.
[[nodiscard]] std::optional<std::size_t> table_selection(const app::OptionsForm& form, std::string_view id,
                                                         std::size_t rows);
void select_table_row(app::OptionsForm& form, std::string_view id, std::optional<std::size_t> row);

}  // namespace options
