/*
 * Draws a table in one pass per frame: header band, captions and dividers, outline, then the rows
 * through winui::row_list, which calls back for each row's name and painting. Header and cells
 * both walk the columns from left to right, taking one column's right edge as the next one's left,
 * so the columns must come in ascending order. What the list reports about keys and clicks is then
 * turned into a TableAnswer.
 */
#include "windows/options/list_table.h"

#include <fmt/format.h>

#include <array>

#include "app/texts/ui_language.h"
#include "ui/paint/full_text.h"
#include "ui/paint/primitives.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/mirror.h"

namespace options {

// An empty cell keeps its separator: {"a", "", "c"} gives "a, , c", and an empty row gives an
// empty name.
std::string joined_cells(const std::vector<std::string>& cells) {
  std::string out;
  for (std::size_t i = 0; i < cells.size(); ++i) out += (i == 0 ? "" : ", ") + cells[i];
  return out;
}

TableAnswer list_table(dialog::BodyContext& b, float left, float top, float right, float bottom,
                       std::span<const TableColumn> columns, const std::vector<std::vector<std::string>>& rows,
                       winui::RowListState& state, bool grid, std::string_view id) {
  using theme::Role;
  const theme::ThemePalette& pal = theme::current_palette();
  // The header band on the list's face, each caption cut 3 pt before its column's edge.
  paint::fill_rect_snapped(b.painter, widgets::mirror_rect({b.at_x(left + 1), b.at_y(top + 1), b.at_x(right - 2), b.at_y(top + 24)}),
                           pal[Role::header]);
  // Only right edges are given: with left 20 and edges 120 and 200, the columns span 20 to 120 and
  // 120 to 200.
  float column_left = left;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const std::string_view caption = i18n::tr(columns[c].caption);
    (void)paint::label_with_tip(b.painter, b.text, b.at_x(column_left + (c == 0 ? 8 : 7)), b.at_y(top + 17), caption,
                                pal[Role::text], b.at_x(columns[c].right - 3),
                                paint::full_text_id({"head", id, std::to_string(c)}));
    paint::draw_line(b.painter, b.at_x(columns[c].right), b.at_y(top + 2), b.at_x(columns[c].right), b.at_y(top + 24),
                     pal[Role::header_line]);
    column_left = columns[c].right;
  }
  // The outline round header and rows alike.
  const float l = b.at_x(left), t = b.at_y(top), r = b.at_x(right) - b.pt(1), bt = b.at_y(bottom) - b.pt(1);
  // Each array is one line as x0, y0, x1, y1: top, bottom, left, right. The right and bottom ones
  // were pulled in by a point to stay inside the table's rectangle.
  for (const auto& [x0, y0, x1, y1] :
       {std::array{l, t, r, t}, std::array{l, bt, r, bt}, std::array{l, t, l, bt}, std::array{r, t, r, bt}})
    paint::draw_line(b.painter, x0, y0, x1, y1, pal[Role::list_frame]);

  // The list and the search by typing must be given this same id; "opt-logins" makes
  // "rows-opt-logins".
  const std::string rows_id = fmt::format("rows-{}", id);
  const palette::Colour grid_colour = pal[Role::grid];
  const winui::RowListResponse got = winui::row_list(
      b.painter, state,
      {.id = rows_id, .left = b.at_x(left), .top = b.at_y(top + 25), .right = b.at_x(right), .bottom = b.at_y(bottom),
       .row_height = b.pt(17), .rows = rows.size()},
      [&](std::size_t row) { return joined_cells(rows[row]); },
      [&](const winui::RowPaint& row) {
        if (grid) {
          // Rows are 17 pt high, so a line at 16 lies in the row's own last point and the next row
          // does not paint over it.
          paint::draw_line(b.painter, row.left, row.top + b.pt(16), row.right - b.pt(1), row.top + b.pt(16), grid_colour);
          for (const TableColumn& column : columns)
            paint::draw_line(b.painter, b.at_x(column.right), row.top, b.at_x(column.right), row.top + b.pt(16), grid_colour);
        }
        float cell_left = left;
        const auto& cells = rows[row.row];
        for (std::size_t c = 0; c < columns.size(); ++c) {
          // A row shorter than the columns leaves its last cells blank, while the left edge still
          // moves on below. Cells beyond the last column are not drawn, though joined_cells still
          // puts them in the row's name.
          if (c < cells.size())
            (void)paint::label_with_tip(
                b.painter, b.text, b.at_x(cell_left + 6), row.top + b.pt(12), cells[c], row.ink, b.at_x(columns[c].right - 3),
                paint::full_text_id({"full-text", id, "cell", std::to_string(row.row), std::to_string(c)}));
          cell_left = columns[c].right;
        }
      });
  (void)winui::row_list_find(state, rows_id, rows.size(), got.focused,
                             [&](std::size_t row) { return rows[row].empty() ? std::string() : rows[row].front(); });
  TableAnswer answer;
  if (got.enter) {
    answer.activated = true;
    (void)widgets::consume(widgets::current_input(), {.mods = {}, .key = widgets::Key::enter});
  }
  if (got.double_click) answer.activated = true;
  // Only the fact of the key press is passed on, not the row that got.del holds.
  answer.delete_requested = got.del.has_value();
  return answer;
}

}  // namespace options
