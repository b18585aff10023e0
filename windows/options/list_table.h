#pragma once
// A headed list on an Options page: the list face with its frame, the header band with the
// columns' captions (cut before each column's edge, the whole caption on hover), one 17 pt row per
// entry, the selection, and the row the user activated (double click, Enter) or asked to delete
// (Delete) while the list had the keyboard focus, where typed letters also find a row by its
// first cell. The selection lives in the Options state's `page_texts` under the table's id, so it
// lasts while the window is open. UI thread, inside the Options window or one of its sub-dialogs.
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "app/options/options_form.h"
#include "ui/dialog/dialog_runner.h"
#include "windows/options/table_rows.h"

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

// The list from (left, top) to (right, bottom) in the body's points (mirrored in a right-to-left
// UI). Rows are cut to the rectangle; a selection past the last row is dropped.
TableAnswer list_table(dialog::BodyContext& b, app::OptionsForm& form, std::string_view id, float left, float top,
                       float right, float bottom, std::span<const TableColumn> columns, std::span<const Row> rows,
                       bool grid = false);

// The table's selection, valid for `rows` rows; and changing it (none clears it).
[[nodiscard]] std::optional<std::size_t> table_selection(const app::OptionsForm& form, std::string_view id,
                                                         std::size_t rows);
void select_table_row(app::OptionsForm& form, std::string_view id, std::optional<std::size_t> row);

}  // namespace options
