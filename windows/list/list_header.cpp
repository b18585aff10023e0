/*
 * Handles and paints the header band of the download list in one pass per frame. list_header first
 * reads the mouse into st.drag, which carries a press, move or resize from frame to frame, and
 * changes the view's widths, order and sort. It then paints from the updated view and records a
 * node for each column. pass.spans is only read here, so a new width or order shows once the spans
 * are laid out again. column_ghost adds the moving column while st.drag is a move.
 */
#include "windows/list/list_header.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app/list/column_filters.h"
#include "app/list/list_ops.h"
#include "texts/ui_language.h"
#include "ui/paint/full_text.h"
#include "ui/text/elide.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/access_nodes.h"
#include "ui/widgets/item_add.h"
#include "ui/widgets/node_windows.h"
#include "windows/list/filter_glyph.h"
#include "windows/list/list_rows.h"

namespace list {
namespace {

using theme::Role;
using Kind = ColumnDrag::Kind;

bool sorted_by(const ListView& view, std::size_t column) {
  // Direction 2 means no sort, and toggle_sort then leaves sort_column as it was, so the column
  // alone does not tell.
  return view.sort_direction != 2 && view.sort_column == column;
}

// The widest of the label and the cells of a column, for a double click on its divider.
float fitted_width(ListPass& pass, std::size_t column) {
  if (column == 1) return 20;
  if (column == 9) return 62;
  // 30 covers the 10 points of padding that list_header takes off plus one 14-point mark, the
  // arrow or the filter glyph.
  float widest = pass.tp.width(column_header(column)) / pass.s + 30;
  // Follows the text start in paint_cells, 22 points in after the file icon and 6 elsewhere, with
  // 8 more for the right side.
  const float extra = 8 + (column == 0 ? 22 : 6);
  for (std::size_t r = 0; r < pass.row_count(); ++r) {
    const app::RowTexts texts = app::list_row_texts(pass.app, *pass.queued, pass.state.rows.entry(pass.app, r));
    const std::string& cell = app::cell_text(texts, column);
    if (cell.empty()) continue;
    widest = std::max(widest, pass.tp.width(shown_cell(column, cell)) / pass.s + extra);
  }
  return std::max(16.0f, std::ceil(widest));
}

// The toggle of the filter popup from a click in a column's zone.
void toggle_popup(ListPass& pass, const ColumnSpan& span, float zone_left) {
  ListState& st = pass.state;
  if (st.filter_popup && st.filter_popup->column == span.column) {
    st.filter_popup.reset();
    return;
  }
  // The popup starts at least 230 points before the list's right edge: with x1 at 800, a zone at
  // 700 opens it at 570.
  st.filter_popup = FilterPopup{span.column, std::min(zone_left, pass.x1 - 230), pass.top + pass.header_h};
  st.popup_scroll_x = st.view.scroll_x;
}

// The header cell's node: the list table's column header named by its label, the sort as its value;
// a press sorts by the column, a context-menu request opens the column menu.
void cell_node(ListPass& pass, const ColumnSpan& span, const std::string& label, const std::string& shown) {
  widgets::NodeTable* nodes = widgets::current_nodes();
  if (!nodes) return;
  const ListView& view = pass.state.view;
  widgets::Node node;
  node.id = ImGui::GetID(fmt::format("list-column-{}", span.column).c_str());
  // The same string as the table node's id in list_rows; both must be hashed under the same ID
  // stack for the parent to match.
  node.parent = ImGui::GetID("download-list");
  node.role = widgets::NodeRole::column_header;
  node.name = label;
  node.author_id = fmt::format("column-{}", span.column);
  node.text = shown;
  node.value = !sorted_by(view, span.column) ? "" : view.sort_direction == 1 ? "ascending" : "descending";
  const float l = std::max(span.left, pass.left), r = std::min(span.right + 1, pass.view_right);
  const widgets::RectF at = pass.placed(l, pass.top, std::max(l, r), pass.top + pass.header_h);
  node.rect = {at.min_x, at.min_y, at.max_x - at.min_x, at.max_y - at.min_y};
  node.actions = widgets::action_bit(widgets::NodeAction::press) | widgets::action_bit(widgets::NodeAction::context_menu);
  const widgets::NodeId id = node.id;
  nodes->record(std::move(node));
  if (nodes->request(id, widgets::NodeAction::press)) {
    toggle_sort(pass.state.view, span.column);
    pass.out.sort_changed = true;
  }
  if (nodes->request(id, widgets::NodeAction::context_menu)) {
    pass.out.header_menu = std::pair{at.min_x, at.max_y};
  }
}

}  // namespace

void toggle_sort(ListView& view, std::size_t column) {
  if (sorted_by(view, column)) {
    // From 1 to 0 to 2, that is ascending, descending, none; a further click no longer finds the
    // column sorted and starts again at 1.
    view.sort_direction = view.sort_direction == 1 ? 0 : 2;
    return;
  }
  view.sort_column = column;
  view.sort_direction = 1;
}

std::pair<float, float> filter_zone(const ColumnSpan& span, const ListView& view) {
  // 18 moves the button clear of the sort arrow: for a span of 100 to 200 the zone is 170 to 182
  // when sorted, beside the arrow at 188 to 195, and 184 to 196 otherwise.
  const float m = sorted_by(view, span.column) ? 18 : 4;
  return {std::max(span.left + 2, span.right - m - 12), span.right - m};
}

void list_header(ListPass& pass) {
  ListState& st = pass.state;
  ListView& view = st.view;
  const theme::ThemePalette& pal = theme::current_palette();
  const float top = pass.top, bottom = pass.top + pass.header_h;
  const float band_right = pass.right;

  // The header's area: hover and presses reach it only when no other window lies over it.
  const widgets::RectF area = pass.placed(pass.left, top, band_right, bottom);
  const ImGuiID id = ImGui::GetID("list-header");
  widgets::item_add(ImRect(ImVec2(area.min_x, area.min_y), ImVec2(area.max_x, area.max_y)), id);
  const bool hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
  const float px = pass.pointer_x(), py = pass.pointer_y();
  const bool inside = hovered && py >= top && py < bottom && px >= pass.left && px < band_right;
  const bool dragging = st.drag.kind != Kind::none;

  // Presses, drags and releases.
  const std::optional<ColumnSpan> divider = inside ? divider_at(pass.spans, px) : std::nullopt;
  // ImGui reports the second press of a double click as a click too, so this test comes first;
  // otherwise that press would start a resize.
  if (inside && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left) && divider) {
    view.widths[divider->column] = fitted_width(pass, divider->column);
    view.chosen[divider->column] = true;
    st.drag = {};
  } else if (inside && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
    if (divider) {
      st.drag = {.kind = Kind::resize, .column = divider->column, .start_width = view.widths[divider->column], .press_x = px};
    } else if (const auto span = span_at(pass.spans, px)) {
      st.drag = {.kind = Kind::press, .column = span->column, .press_x = px};
    }
  }
  if (divider || st.drag.kind == Kind::resize) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
  if (ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
    if (st.drag.kind == Kind::resize) {
      // Measured from the width and pointer at the press, not from the last frame, so rounding
      // does not add up: start 120, pressed at 300, pointer at 275 gives 95, and at 180 the floor
      // of 16.
      const float width = std::max(16.0f, std::round(st.drag.start_width + px - st.drag.press_x));
      // A press on the divider that leaves the width alone does not mark the column as chosen;
      // once marked, the width follows the pointer even back to its start.
      if (width != st.drag.start_width) view.chosen[st.drag.column] = true;
      if (view.chosen[st.drag.column]) view.widths[st.drag.column] = width;
    } else if (st.drag.kind == Kind::press && std::abs(px - st.drag.press_x) >= 5) {
      // Reached after 5 points of sideways travel; less stays a press and acts as a click on
      // release. grab is the pointer's offset into the column, which column_ghost needs.
      const auto span = std::ranges::find(pass.spans, st.drag.column, &ColumnSpan::column);
      if (span != pass.spans.end()) st.drag = {.kind = Kind::move, .column = st.drag.column, .grab = st.drag.press_x - span->left};
    }
  } else if (dragging) {
    if (st.drag.kind == Kind::move) {
      // The order changes only here, on release; until then column_ghost shows the drop mark.
      view.order = moved_order(view, pass.spans, st.drag.column, px);
    } else if (st.drag.kind == Kind::press) {
      // A click: the filter zones first, then the sort.
      bool in_zone = false;
      for (const ColumnSpan& span : pass.spans) {
        const auto [zl, zr] = filter_zone(span, view);
        if (px >= zl && px < zr && py >= top + 6 && py < bottom - 6) {
          toggle_popup(pass, span, zl);
          in_zone = true;
          break;
        }
      }
      if (!in_zone) {
        if (const auto span = span_at(pass.spans, px)) {
          toggle_sort(view, span->column);
          pass.out.sort_changed = true;
        }
      }
    }
    st.drag = {};
  }
  if (inside && ImGui::IsMouseClicked(ImGuiMouseButton_Right)) {
    pass.out.header_menu = std::pair{ImGui::GetIO().MousePos.x, ImGui::GetIO().MousePos.y};
  }

  // Painting: the band, the cells, the labels.
  pass.fill(pass.left, top, band_right, bottom, pal[Role::header]);
  pass.fill(pass.left, bottom - 1, band_right, bottom, pal[Role::header_line]);
  const widgets::RectF clip = pass.placed(pass.left, top, pass.view_right, bottom);
  ImGui::PushClipRect(ImVec2(clip.min_x, clip.min_y), ImVec2(clip.max_x, clip.max_y), true);
  const bool held = ImGui::IsMouseDown(ImGuiMouseButton_Left) && st.drag.kind == Kind::press;
  for (const ColumnSpan& span : pass.spans) {
    const std::size_t c = span.column;
    const bool over = inside && px >= span.left && px < span.right + 1 && st.drag.kind != Kind::move &&
                      st.drag.kind != Kind::resize;
    const bool sorted = sorted_by(view, c);
    if (sorted) {
      pass.fill(span.left, top, span.right + 1, bottom - 1, pal[Role::header_sorted]);
      const float cx = span.right - 9;
      const float base = std::floor(pass.header_h / 2) + top - 2;
      for (int i = 0; i < 4; ++i) {
        // Four rows 1, 3, 5 and 7 points wide: in a header 24 high at top 0, ascending puts them
        // at y 10 to 13 with the tip up, and descending reverses them.
        const float y = base + static_cast<float>(view.sort_direction == 1 ? i : 3 - i);
        pass.fill(cx - static_cast<float>(i), y, cx + static_cast<float>(i) + 1, y + 1, pal[Role::header_sort_arrow]);
      }
    } else if (over) {
      pass.fill(span.left, top, span.right + 1, bottom - 1, held ? pal[Role::highlight_pressed] : pal[Role::highlight_hot]);
    }
    // The filter button.
    const auto [zl, zr] = filter_zone(span, view);
    const bool filtered = pass.app.column_filters[c].active();
    const bool popup_here = st.filter_popup && st.filter_popup->column == c;
    const float width = span.right - span.left;
    bool glyph = false;
    if (width + 1 < 44) {
      if (filtered) {
        pass.fill(zl, top + 6, zr, bottom - 6, pal[Role::header_sorted]);
        paint_filter_glyph(pass, (zl + zr) / 2, top + 6, pal[Role::accent]);
        glyph = true;
      }
    } else if (over || popup_here) {
      paint_filter_glyph(pass, (zl + zr) / 2, top + 6, pal[Role::header_sort_arrow]);
      glyph = true;
    } else if (filtered) {
      paint_filter_glyph(pass, (zl + zr) / 2, top + 6, faded(pal[Role::header_sort_arrow], 0.45f));
      glyph = true;
    }
    // The label, cut to its room; a short one (the queue column's letter) that only the usual
    // padding would cut keeps 2 px a side and sits in the middle.
    const std::string label = column_header(c);
    const float room = std::max(0.0f, width - 10 - (sorted ? 14 : 0) - (glyph ? 14 : 0));
    const float label_width = pass.width(label);
    // In an unsorted 20-point column without a glyph the room is 10, so a 12-point label is given
    // 16 instead and starts 4 points in.
    const bool narrow = label_width > room && !sorted && !glyph && label_width <= width - 4;
    const auto [shown, cut] = pass.fitted(label, narrow ? width - 4 : room);
    const float label_left = narrow ? span.left + std::floor((width - label_width) / 2) : span.left + 6;
    pass.text_at(label_left, pass.text_top(top, pass.header_h), shown, pal[Role::text]);
    if (st.drag.kind == Kind::none) {
      const widgets::RectF tip = pass.placed(std::max(span.left, pass.left), top, std::min(span.right + 1, pass.view_right), bottom);
      // Column 1 has its tooltip even when nothing is cut, because its label is too short to
      // explain itself.
      if (c == 1) {
        paint::hover_full_text(tip, paint::full_text_id({"list-column-tip", "1"}), column_name(c));
      } else if (cut) {
        paint::hover_full_text(tip, paint::full_text_id({"list-column-tip", label}), label);
      }
    }
    cell_node(pass, span, column_name(c), shown);
  }
  ImGui::PopClipRect();
}

void column_ghost(ListPass& pass) {
  const ListState& st = pass.state;
  if (st.drag.kind != Kind::move) return;
  const theme::ThemePalette& pal = theme::current_palette();
  const float px = pass.pointer_x();
  const float width = st.view.widths[st.drag.column];
  // Keeps the grabbed point under the pointer: a column at 200 pressed at 230 has grab 30, so with
  // the pointer at 400 the ghost starts at 370.
  const float gl = px - st.drag.grab;
  const float top = pass.top, bottom = pass.top + pass.header_h;
  const paint::Painter fg{ImGui::GetForegroundDrawList(), pass.p.pixels_per_point};
  // A reference, not a copy: swapping its painter changes pass itself, so kept must be put back at
  // the end or later painting would land on the foreground list.
  ListPass& ghost = pass;
  const paint::Painter kept = ghost.p;
  ghost.p = fg;
  ghost.fill(gl, top, gl + width, bottom, pal[Role::list_drag_ghost]);
  ghost.text_at(gl + 6, pass.text_top(top, pass.header_h), column_header(st.drag.column), pal[Role::text]);
  const float boundary = drop_boundary(pass.spans, px);
  ghost.fill(boundary - 1, top, boundary, bottom, pal[Role::accent]);
  ghost.p = kept;
}

}  // namespace list
