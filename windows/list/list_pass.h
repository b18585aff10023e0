#pragma once
// One frame of the download list as its parts share it: the geometry in points (unmirrored, the
// list's own mirror span pushed around it), the painter, the rows and what the frame asks of the
// App. UI thread, inside the main window's frame.

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/actions/action.h"
#include "app/app.h"
#include "app/list/id_marks.h"
#include "app/list/selection_ops.h"
#include "ui/paint/primitives.h"
#include "ui/text/text_painter.h"
#include "ui/theme/colour.h"
#include "ui/widgets/mirror.h"
#include "windows/list/column_spans.h"
#include "windows/list/list_state.h"

namespace list {

// The frame's requests, applied by the list after its parts ran; a later selection change of the
// frame replaces an earlier one.
struct ListOutput {
  std::optional<app::SelectionOp> selection{};
  std::optional<std::size_t> open_row{};        // double click or Enter
  bool double_click = false;                    // open_row came from a double click
  std::optional<std::size_t> properties_row{};  // Alt+Enter
  // The row menu: on a row, or on empty space (none), at (x, y) window units.
  bool context_menu = false;
  std::optional<std::size_t> menu_row{};
  float menu_x = 0, menu_y = 0;
  std::optional<std::pair<float, float>> header_menu{};  // window units
  bool sort_changed = false;
};

struct ListPass {
  app::App& app;
  ListState& state;
  text::TextPainter& tp;
  paint::Painter p;
  float s = 1;  // points to window units
  bool rtl = false;
  // The list's rectangle and its content box, points.
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  float left = 0, top = 0, right = 0, bottom = 0;
  float header_h = 0, row_h = 0;
  float body_top = 0, body_bottom = 0;  // the rows area, above the horizontal bar
  float view_right = 0;                 // left + view width
  bool vbar = false, hbar = false;
  std::size_t page_rows = 1;  // V: whole rows in the rows area
  std::vector<ColumnSpan> spans{};
  const app::IdMarks* queued = nullptr;  // the downloads in a queue
  std::optional<std::size_t> cursor{};
  ListOutput out{};

  [[nodiscard]] std::size_t row_count() const { return state.rows.size(); }
  [[nodiscard]] bool selected(std::size_t row) const { return app.selection.contains(state.rows.ids()[row]); }
  // Points to window units, mirrored as one piece inside the list.
  [[nodiscard]] widgets::RectF placed(float ax, float ay, float bx, float by) const {
    return widgets::mirror_rect({ax * s, ay * s, bx * s, by * s});
  }
  void fill(float ax, float ay, float bx, float by, palette::Colour c) const {
    paint::fill_rect_snapped(p, placed(ax, ay, bx, by), c);
  }
  // The pointer in unmirrored points.
  [[nodiscard]] float pointer_x() const;
  [[nodiscard]] float pointer_y() const;
  [[nodiscard]] float unmirror(float window_x) const { return rtl ? x0 + x1 - window_x / s : window_x / s; }
  float line_h = 0;  // a line's height, points
  // A text line whose box starts at (x, top) in points; the painter mirrors it.
  void text_at(float x, float box_top, std::string_view line, palette::Colour c) const;
  // The top of a text line set in a box `height` points high.
  [[nodiscard]] float text_top(float box_top, float height) const { return box_top + std::round((height - line_h) / 2); }
  // The width of a text in points (measured once, then kept).
  [[nodiscard]] float width(std::string_view text) const;
  // The text cut with an ellipsis to `room` points; whether it was cut.
  [[nodiscard]] std::pair<std::string, bool> fitted(const std::string& text, float room) const;
  [[nodiscard]] float snapped_scroll_y() const { return std::round(state.scroll_y / row_h) * row_h; }
  [[nodiscard]] std::size_t first_row() const { return static_cast<std::size_t>(std::round(state.scroll_y / row_h)); }
};

// The translated header text of a column (context "column").
[[nodiscard]] std::string column_header(std::size_t column);
// The column's whole name, for its tooltip and assistive tools: the header "Q" is the queue's.
[[nodiscard]] std::string column_name(std::size_t column);

}  // namespace list
