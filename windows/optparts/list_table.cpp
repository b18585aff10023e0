/*
 * Draws a headed table from back to front: the face, the header band, the frame, then the
 * scrolling rows. The column edges are worked out once per call and shared by captions, dividers
 * and cells, which keeps them aligned. Selection and scroll state sit in `form.tables` under the
 * table's id, so drawing, reading the selection and changing it must use the same id. The row list
 * and the letter search update that state first, and the answer is read from it afterwards.
 */
#include "windows/optparts/list_table.h"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "texts/ui_language.h"
#include "ui/controls/row_list.h"
#include "ui/layout/header_columns.h"
#include "ui/paint/full_text.h"
#include "ui/paint/primitives.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/mirror.h"
#include "windows/dialogs/body_parts.h"

namespace options {
namespace {

using theme::Role;

// In points. The text baselines (17 below the table's top, 12 below a row's top) are fitted to
// these heights, so change them together.
constexpr float kHeader = 25, kRow = 17;

// The columns' right edges: as laid out, a column whose translated caption would be cut widened
// by what the first column has to spare.
std::vector<float> column_edges(dialog::BodyContext& b, float left, std::span<const TableColumn> columns) {
  std::vector<float> edges, needs;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    edges.push_back(columns[c].right);
    // The caption's width in whole points, plus its left inset and the 3 pt kept free before the
    // edge. A second column with a caption of 40.2 pt needs 41 + 7 + 3 = 51. The insets 8 and 7
    // must match those in table_header, or a caption could still be cut.
    needs.push_back(std::ceil(b.text.width(i18n::tr(columns[c].english)) / b.scale) + (c == 0 ? 8 : 7) + 3);
  }
  return winui::widened_edges(left, edges, needs, 0);
}

// The header band on the list's face, each caption cut 3 pt before its column's edge.
void table_header(dialog::BodyContext& b, std::string_view id, float left, float top, float right,
                  std::span<const TableColumn> columns, std::span<const float> edges) {
  const theme::ThemePalette& pal = theme::current_palette();
  paint::fill_rect_snapped(
      b.painter, widgets::mirror_rect({b.at_x(left + 1), b.at_y(top + 1), b.at_x(right - 1), b.at_y(top + kHeader - 1)}),
      pal[Role::header]);
  float from = left;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const std::string_view caption = i18n::tr(columns[c].english);
    const paint::Label label = paint::label_with_tip(b.painter, b.text, b.at_x(from + (c == 0 ? 8 : 7)), b.at_y(top + 17),
                                                     caption, pal[Role::text], b.at_x(edges[c] - 3),
                                                     paint::full_text_id({"head", id, std::to_string(c)}));
    dialogs::record_text(label.rect, caption, false, label.text);
    paint::draw_line(b.painter, b.at_x(edges[c]), b.at_y(top + 2), b.at_x(edges[c]), b.at_y(top + kHeader - 1),
                     pal[Role::header_line]);
    // The next caption starts from this column's widened edge, not from the one in `columns`.
    from = edges[c];
  }
}

// A row's value for tools: its cells joined with ", ".
std::string joined_cells(std::span<const std::string> cells) {
  std::string out;
  // Empty cells keep their separator, so "a", "", "b" gives "a, , b" and the positions stay
  // readable.
  for (std::size_t i = 0; i < cells.size(); ++i) out += (i == 0 ? "" : ", ") + cells[i];
  return out;
}

}  // namespace

std::optional<std::size_t> table_selection(const app::OptionsForm& form, std::string_view id, std::size_t rows) {
  const auto it = form.tables.find(id);
  // A selection left over from a longer list counts as none: index 3 is refused for 3 rows. The
  // stored state is not corrected here, as the form is const.
  if (it == form.tables.end() || !it->second.selected || *it->second.selected >= rows) return std::nullopt;
  return it->second.selected;
}

void select_table_row(app::OptionsForm& form, std::string_view id, std::optional<std::size_t> row) {
  // Creates the state if the table has not been drawn yet, so a row can be selected ahead of the
  // first frame.
  winui::RowListState& state = form.tables[std::string(id)];
  state.selected = row;
  state.scroll_to_selected = row.has_value();
}

TableAnswer list_table(dialog::BodyContext& b, app::OptionsForm& form, std::string_view id, float left, float top,
                       float right, float bottom, std::span<const TableColumn> columns, std::span<const Row> rows,
                       bool grid, std::string_view caption) {
  const theme::ThemePalette& pal = theme::current_palette();
  winui::RowListState& state = form.tables[std::string(id)];
  // An empty caption leaves the one stored by an earlier call in place.
  if (!caption.empty()) state.caption = std::string(i18n::tr(caption));
  paint::fill_rect_snapped(b.painter, widgets::mirror_rect({b.at_x(left), b.at_y(top), b.at_x(right), b.at_y(bottom)}),
                           pal[Role::list]);
  const std::vector<float> edges = column_edges(b, left, columns);
  if (!columns.empty()) table_header(b, id, left, top, right, columns, edges);
  // The outline round header and rows alike.
  const float l = b.at_x(left), t = b.at_y(top), r = b.at_x(right) - b.pt(1), bt = b.at_y(bottom) - b.pt(1);
  for (const auto& [x0, y0, x1, y1] :
       {std::array{l, t, r, t}, std::array{l, bt, r, bt}, std::array{l, t, l, bt}, std::array{r, t, r, bt}})
    paint::draw_line(b.painter, x0, y0, x1, y1, pal[Role::list_frame]);

  const std::string rows_id = fmt::format("rows-{}", id);
  const palette::Colour grid_colour = pal[Role::list_grid];
  // A row may have no cells at all, and front() on an empty vector is undefined.
  const auto first_cell = [&](std::size_t row) { return rows[row].empty() ? std::string() : rows[row].front(); };
  // The rows start below the header's height even when there are no columns and no header is
  // drawn. Of the two text callbacks, first_cell names a row and the last one gives its value.
  const winui::RowListResponse got = winui::row_list(
      b.painter, state,
      {.id = rows_id, .left = b.at_x(left), .top = b.at_y(top + kHeader), .right = b.at_x(right), .bottom = b.at_y(bottom),
       .row_height = b.pt(kRow), .rows = rows.size()},
      first_cell,
      [&](const winui::RowPaint& row) {
        if (grid) {
          paint::draw_line(b.painter, row.left, row.top + b.pt(kRow - 1), row.right - b.pt(1), row.top + b.pt(kRow - 1),
                           grid_colour);
          // The last column gets no divider, since the frame closes it: 3 columns give lines at
          // edges 0 and 1. Writing `c + 1 <` also keeps the test right for no columns, where
          // `size() - 1` would wrap.
          for (std::size_t c = 0; c + 1 < columns.size(); ++c)
            paint::draw_line(b.painter, b.at_x(edges[c]), row.top, b.at_x(edges[c]),
                             row.top + b.pt(kRow - 1), grid_colour);
        }
        float cell_left = left;
        const Row& cells = rows[row.row];
        for (std::size_t c = 0; c < columns.size(); ++c) {
          // A row shorter than the header leaves its remaining columns blank. Cells beyond the
          // last column are not drawn, though they still appear in the joined value.
          if (c < cells.size())
            (void)paint::label_with_tip(b.painter, b.text, b.at_x(cell_left + (c == 0 ? 6 : 5)), row.top + b.pt(12), cells[c],
                                        row.ink, b.at_x(edges[c] - 3),
                                        paint::full_text_id({"cell", id, std::to_string(row.row), std::to_string(c)}));
          cell_left = edges[c];
        }
      },
      [&](std::size_t row) { return joined_cells(rows[row]); });
  (void)winui::row_list_find(state, rows_id, rows.size(), got.focused, first_cell);

  // Must follow both row_list and row_list_find, so that a row found by typing in this frame is
  // the one reported.
  TableAnswer answer{.selected = state.selected};
  if (got.enter) {
    answer.activated = true;
    (void)widgets::consume(widgets::current_input(), {.mods = {}, .key = widgets::Key::enter});
  }
  if (got.double_click) answer.activated = true;
  answer.delete_requested = got.del.has_value();
  // Without a selected row both requests are dropped, so a caller that sees either flag may
  // dereference `selected`.
  if (!answer.selected) answer.activated = answer.delete_requested = false;
  return answer;
}

}  // namespace options
