#include "windows/list/list_rows.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "app/list/column_filters.h"
#include "app/list/list_ops.h"
#include "texts/ui_language.h"
#include "i18n/placeholders.h"
#include "ui/controls/wheel_scroll.h"
#include "ui/icons/row_icons.h"
#include "ui/paint/full_text.h"
#include "ui/text/elide.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/item_add.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/node_windows.h"
#include "ui/widgets/ui_state.h"
#include "ui/window/window_shell.h"
#include "windows/droptarget/drag_out.h"

namespace list {

std::string shown_cell(std::size_t column, const std::string& text) {
  if (text.empty()) return text;
  // A file name reads left to right inside a right-to-left line, its extension at its end, as
  // desktops show them; dates and numbers too. A description is the user's text or a reason
  // worded in the UI language (whose own addresses are isolated already).
  if (column == 0 || column == 6 || column == 8 || column == 10 || column == 11) return intl::isolate_ltr(text);
  if (column == 7) return intl::isolate_first_strong(text);
  return text;
}

namespace {

using theme::Role;
using Op = app::SelectionOp;

constexpr std::size_t kNodeRows = 300;

// The text of a row's cell as assistive tools read it: the source by its translated name, the
// queue mark by its meaning.
std::string cell_reading(const app::RowTexts& texts, std::size_t column) {
  if (column == 9) return std::string(i18n::tr(texts.source));
  if (column == 1) return texts.queued ? std::string(i18n::tr("Queued")) : std::string();
  return app::cell_text(texts, column);
}

// The readings of a row's cells, one per shown column in display order.
std::vector<std::string> cell_readings(const ListPass& pass, const app::RowTexts& texts) {
  std::vector<std::string> out;
  out.reserve(pass.spans.size());
  for (const ColumnSpan& span : pass.spans) out.push_back(cell_reading(texts, span.column));
  return out;
}

// The row's node value: the non-empty cells of the shown columns in display order.
std::string row_value(const std::vector<std::string>& readings) {
  std::string value;
  for (const std::string& cell : readings) {
    if (cell.empty()) continue;
    if (!value.empty()) value += ", ";
    value += cell;
  }
  return value;
}

// "cell-<column>", made once per column.
const std::string& cell_author_id(std::size_t column) {
  static thread_local std::vector<std::string> ids;
  while (ids.size() <= column) ids.push_back(fmt::format("cell-{}", ids.size()));
  return ids[column];
}

// The texts of a row's cells as their nodes give them, one per shown column in display order:
// cut to the column's room as painted (the badge of the source 20 points narrower than its
// column, the file name after its icon); a cell outside the view keeps its whole text.
std::vector<std::string> cell_texts(const ListPass& pass, const std::vector<std::string>& readings) {
  std::vector<std::string> out;
  out.reserve(readings.size());
  for (std::size_t k = 0; k < pass.spans.size() && k < readings.size(); ++k) {
    const ColumnSpan& span = pass.spans[k];
    const float left = std::clamp(span.left, pass.left, pass.view_right);
    const widgets::RectF at = pass.placed(left, 0, std::max(left, std::min(span.right + 1, pass.view_right)), 0);
    std::string text = readings[k];
    if (span.column != 1 && at.max_x > at.min_x && !text.empty()) {
      const float margin = span.column == 9 ? 20 : span.column == 0 ? 25 : 9;
      text = pass.fitted(text, std::max(0.0f, span.right - span.left - margin)).first;
    }
    out.push_back(std::move(text));
  }
  return out;
}

// What a row's node and its cells' nodes say, made from its texts.
NodeTexts made_node_texts(const ListPass& pass, const app::RowTexts& texts) {
  NodeTexts made;
  made.readings = cell_readings(pass, texts);
  made.value = row_value(made.readings);
  made.cells = cell_texts(pass, made.readings);
  return made;
}

// The cells of a row, children of its node: one per shown column, named by its text, as the header
// has one per column; a cell outside the view (a row scrolled away, a column beyond the edge) has
// an empty rectangle at the edge of the view.
void cell_nodes(ListPass& pass, widgets::NodeTable& nodes, widgets::NodeId row_id, const NodeTexts& made, float top,
                float bottom) {
  for (std::size_t k = 0; k < pass.spans.size() && k < made.readings.size() && k < made.cells.size(); ++k) {
    const ColumnSpan& span = pass.spans[k];
    widgets::Node cell;
    const std::uint32_t column = static_cast<std::uint32_t>(span.column);
    cell.id = ImHashData(&column, sizeof column, row_id);
    cell.parent = row_id;
    cell.role = widgets::NodeRole::cell;
    const float left = std::clamp(span.left, pass.left, pass.view_right);
    const widgets::RectF at = pass.placed(left, top, std::max(left, std::min(span.right + 1, pass.view_right)), bottom);
    cell.text = made.cells[k];
    cell.name = made.readings[k];
    cell.author_id = cell_author_id(span.column);
    cell.rect = {at.min_x, at.min_y, at.max_x - at.min_x, at.max_y - at.min_y};
    nodes.record(std::move(cell));
  }
}

// A row's node, a child of the list's: named by its file name (its value and its cells tell the
// rest). A row given a node but not painted keeps what its nodes say beside its kept texts.
void row_node(ListPass& pass, widgets::NodeId list_id, std::size_t row, const app::RowTexts& texts, float y, bool kept) {
  widgets::NodeTable* nodes = widgets::current_nodes();
  if (!nodes) return;
  const std::uint64_t id = pass.state.rows.ids()[row];
  widgets::Node node;
  node.id = ImGui::GetID(fmt::format("download-row-{}", row).c_str());
  node.parent = list_id;
  node.role = widgets::NodeRole::list_option;
  node.name = texts.file_name;
  node.author_id = fmt::format("download-{}", id);
  node.text = texts.file_name;
  NodeTexts fresh;
  const NodeTexts* made = &fresh;
  if (kept) {
    const auto [at, added] = pass.state.node_cells.try_emplace(id);
    if (added) at->second = made_node_texts(pass, texts);
    made = &at->second;
  } else {
    fresh = made_node_texts(pass, texts);
  }
  node.value = made->value;
  const float top = std::clamp(y, pass.body_top, pass.body_bottom), bottom = std::clamp(y + pass.row_h, pass.body_top, pass.body_bottom);
  const widgets::RectF at = pass.placed(pass.left, top, pass.view_right, bottom);
  node.rect = {at.min_x, at.min_y, at.max_x - at.min_x, at.max_y - at.min_y};
  node.selected = pass.selected(row);
  node.focused = pass.state.focused && pass.cursor == row;
  node.position = static_cast<unsigned>(row + 1);
  node.set_size = static_cast<unsigned>(pass.row_count());
  node.actions = widgets::action_bit(widgets::NodeAction::press) | widgets::action_bit(widgets::NodeAction::context_menu) |
                 widgets::action_bit(widgets::NodeAction::scroll_into_view);
  const widgets::NodeId nid = node.id;
  nodes->record(std::move(node));
  cell_nodes(pass, *nodes, nid, *made, top, bottom);
  if (nodes->request(nid, widgets::NodeAction::press)) {
    pass.out.selection = Op{.kind = Op::Kind::click, .row = row};
    take_keyboard(pass.state);
  }
  if (nodes->request(nid, widgets::NodeAction::scroll_into_view)) pass.state.scroll_to = row;
  if (nodes->request(nid, widgets::NodeAction::context_menu)) {
    pass.out.context_menu = true;
    pass.out.menu_row = row;
    pass.out.menu_x = at.min_x + 20 * pass.s;
    pass.out.menu_y = at.max_y;
    pass.out.selection = pass.selected(row) ? Op{.kind = Op::Kind::focus, .row = row} : Op{.kind = Op::Kind::click, .row = row};
  }
}

// The cells of one painted row.
// `error_text`: the download's error text, the tooltip of its "Status" cell.
void paint_cells(ListPass& pass, const app::RowTexts& texts, const std::optional<std::string>& error_text, float y,
                 bool selected, float px, float py, bool hovered) {
  const theme::ThemePalette& pal = theme::current_palette();
  const bool error = texts.state_key == "Error";
  for (const ColumnSpan& span : pass.spans) {
    const std::size_t c = span.column;
    if (span.right < pass.left || span.left > pass.view_right) continue;
    const widgets::RectF clip = pass.placed(std::max(span.left, pass.left), std::max(y, pass.body_top),
                                            std::min(span.right + 1, pass.view_right), std::min(y + pass.row_h, pass.body_bottom));
    if (clip.max_x <= clip.min_x || clip.max_y <= clip.min_y) continue;
    ImGui::PushClipRect(ImVec2(clip.min_x, clip.min_y), ImVec2(clip.max_x, clip.max_y), true);
    palette::Colour colour = pal[Role::text];
    if (selected && pass.state.focused) colour = pal[Role::selection_text];
    else if (error && (c == 3 || c == 7)) colour = pal[Role::error];
    const bool over = hovered && px >= span.left && px < span.right + 1 && py >= y && py < y + pass.row_h;
    std::string whole;
    bool cut = false;
    if (c == 1) {
      if (texts.queued) icons::paint_row_icon(pass.p, icons::Category{"page_white_stack"}, (span.left + 2) * pass.s,
                                              (y + std::round((pass.row_h - 16 / pass.s) / 2)) * pass.s);
    } else if (c == 9) {
      // The source as a badge.
      whole = std::string(i18n::tr(texts.source));
      std::string shown;
      std::tie(shown, cut) = pass.fitted(whole, std::max(0.0f, span.right - span.left - 20));
      const float w = pass.width(shown) + 12;
      const float h = pass.row_h - 4;
      const widgets::RectF badge = pass.placed(span.left + 5, y + 2, span.left + 5 + w, y + 2 + h);
      const palette::Colour fill = texts.source == "Torrent" ? pal[Role::chip_torrent] : pal[Role::chip_web];
      pass.p.list->AddRectFilled(ImVec2(badge.min_x, badge.min_y), ImVec2(badge.max_x, badge.max_y),
                                 palette::straight_rgba(fill), std::round(h / 2) * pass.s);
      pass.text_at(span.left + 11, pass.text_top(y, pass.row_h), shown, pal[Role::chip_text]);
    } else {
      const float start = c == 0 ? span.left + 22 : span.left + 6;
      if (c == 0) {
        icons::paint_row_icon(pass.p, icons::SmallFileType{texts.extension}, (span.left + 4) * pass.s,
                              std::round((y + (pass.row_h - 16 / pass.s) / 2) * pass.s));
      }
      whole = shown_cell(c, app::cell_text(texts, c));
      if (!whole.empty()) {
        std::string shown;
        std::tie(shown, cut) = pass.fitted(whole, std::max(0.0f, span.right - 3 - start));
        pass.text_at(start, pass.text_top(y, pass.row_h), shown, colour);
      }
    }
    ImGui::PopClipRect();
    if (over && c == 3 && error_text && !error_text->empty()) {
      paint::hover_full_text(clip, paint::full_text_id({"list-status", *error_text}), *error_text);
    } else if (over && cut) {
      paint::hover_full_text(clip, paint::full_text_id({"list-cell", whole}), whole);
    }
  }
}

}  // namespace

// Points the pointer moves with the button held on a selected row before its files are dragged.
constexpr float kFileDragDistance = 5;

namespace {

// The files of the selected downloads that are finished and still on disk.
std::vector<std::filesystem::path> selected_files(const app::App& app) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : app.items) {
    if (!app.selection.contains(entry.item.id) || entry.item.status != store::DownloadStatus::complete) continue;
    std::error_code ec;
    if (std::filesystem::exists(entry.item.dest, ec)) files.push_back(entry.item.dest);
  }
  return files;
}

}  // namespace

std::vector<std::size_t> band_rows(float a, float b, float row_h, std::size_t rows) {
  std::vector<std::size_t> out;
  if (rows == 0) return out;
  const float top = std::max(0.0f, std::min(a, b)), bottom = std::max(a, b);
  const auto first = static_cast<std::size_t>(std::floor(top / row_h));
  const auto last = std::min(static_cast<std::size_t>(std::floor(bottom / row_h)), rows - 1);
  for (std::size_t r = first; r <= last; ++r) out.push_back(r);
  return out;
}

std::pair<std::size_t, std::size_t> node_window(std::size_t rows, std::size_t first, std::size_t visible) {
  if (rows <= kNodeRows) return {0, rows};
  const std::size_t v = std::min(visible, kNodeRows);
  std::size_t start = first > (kNodeRows - v) / 2 ? first - (kNodeRows - v) / 2 : 0;
  start = std::min(start, rows - kNodeRows);
  return {start, start + kNodeRows};
}

void list_rows(ListPass& pass) {
  ListState& st = pass.state;
  const theme::ThemePalette& pal = theme::current_palette();
  const std::size_t n = pass.row_count();
  const float rh = pass.row_h;
  const float area_h = pass.body_bottom - pass.body_top;

  // The rows area and its accessible node.
  const widgets::RectF area = pass.placed(pass.left, pass.body_top, pass.view_right, pass.body_bottom);
  const ImGuiID id = ImGui::GetID("download-list");
  const ImRect bb(ImVec2(area.min_x, area.min_y), ImVec2(area.max_x, area.max_y));
  widgets::item_add(bb, id);
  const bool hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
  if (widgets::NodeTable* nodes = widgets::current_nodes()) {
    widgets::Node node;
    node.id = id;
    node.role = widgets::NodeRole::table;
    node.name = std::string(i18n::tr("Downloads"));
    node.author_id = "download-list";
    node.value = fmt::format("{}", n);
    node.rect = {area.min_x, area.min_y, area.max_x - area.min_x, area.max_y - area.min_y};
    node.focused = st.focused;
    nodes->record(std::move(node));
  }

  // Wheel, clamp, the scroll-to request, whole rows.
  if (hovered) {
    st.scroll_y += winui::take_wheel_scroll(1, static_cast<float>(pass.page_rows)) * rh;
    st.view.scroll_x -= ImGui::GetIO().MouseWheelH * 15;
  }
  const float most_y = std::max(0.0f, static_cast<float>(n) - static_cast<float>(pass.page_rows)) * rh;
  st.scroll_y = std::clamp(st.scroll_y, 0.0f, most_y);
  if (st.scroll_to && *st.scroll_to < n) {
    const float row_top = static_cast<float>(*st.scroll_to) * rh;
    if (row_top < st.scroll_y) st.scroll_y = row_top;
    if (row_top + rh > st.scroll_y + static_cast<float>(pass.page_rows) * rh)
      st.scroll_y = row_top + rh - static_cast<float>(pass.page_rows) * rh;
    st.scroll_y = std::clamp(st.scroll_y, 0.0f, most_y);
  }
  st.scroll_to.reset();
  const std::size_t first = pass.first_row();
  const float scroll = pass.snapped_scroll_y();

  // The pointer.
  const float px = pass.pointer_x(), py = pass.pointer_y();
  const float last_right = pass.spans.empty() ? pass.left : pass.spans.back().right;
  const auto row_at = [&](float y) -> std::optional<std::size_t> {
    if (px > last_right) return std::nullopt;
    const float at = std::floor((y - pass.body_top + scroll) / rh);
    if (at < 0 || at >= static_cast<float>(n)) return std::nullopt;
    return static_cast<std::size_t>(at);
  };
  const ImGuiIO& io = ImGui::GetIO();
  const bool ctrl = io.KeyCtrl, shift = io.KeyShift;
  if (hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
    st.focused = true;
    const auto row = row_at(py);
    if (row && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
      pass.out.open_row = *row;
      pass.out.double_click = true;
    } else if (row) {
      if (!shift && !ctrl && pass.selected(*row)) {
        // The selection stays while the press may become a drag of its files.
        st.files_press = ListState::FilesPress{px, py, *row};
        pass.out.selection = Op{.kind = Op::Kind::focus, .row = *row};
      } else {
        pass.out.selection = shift ? Op{.kind = Op::Kind::range, .row = *row, .keep = ctrl}
                                   : Op{.kind = ctrl ? Op::Kind::toggle : Op::Kind::click, .row = *row};
      }
    } else {
      if (!ctrl) pass.app.selection.clear();
      st.band_x = px + st.view.scroll_x - pass.left;
      st.band_y = py - pass.body_top + scroll;
      st.band_mode = ctrl ? 1 : 0;
    }
  }
  if (hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Right)) {
    st.focused = true;
    const auto row = row_at(py);
    pass.out.context_menu = true;
    pass.out.menu_row = row;
    pass.out.menu_x = io.MousePos.x;
    pass.out.menu_y = io.MousePos.y;
    if (row) {
      pass.out.selection = pass.selected(*row) ? Op{.kind = Op::Kind::focus, .row = *row} : Op{.kind = Op::Kind::click, .row = *row};
    } else {
      pass.app.selection.clear();
    }
  }
  // A press on a selected row that moves on with the button held drags the selected finished
  // files out to a file manager or another program.
  if (st.files_press) {
    // A release in this frame ends the press as a click, wherever the pointer went after it.
    if (!ImGui::IsMouseDown(ImGuiMouseButton_Left) || widgets::current_input().pointer_released) {
      // Keys taken after the release in the same frame (Ctrl+A right after the click) came later
      // and keep their choice.
      if (st.files_press->row < n && !pass.out.selection)
        pass.out.selection = Op{.kind = Op::Kind::click, .row = st.files_press->row};
      st.files_press.reset();
    } else if (std::abs(px - st.files_press->x) >= kFileDragDistance ||
               std::abs(py - st.files_press->y) >= kFileDragDistance) {
      st.files_press.reset();
      const auto files = selected_files(pass.app);
      if (!files.empty()) droptarget::drag_files_out(files);
    }
  }
  // The rubber band while the primary button stays down.
  if (st.band_mode != 2) {
    if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
      st.band_mode = 2;
      pass.out.selection = Op{.kind = Op::Kind::end_drag};
    } else {
      const float step = rh * 30 * std::min(io.DeltaTime, 0.1f);
      if (py < pass.body_top) st.scroll_y = std::clamp(st.scroll_y - step, 0.0f, most_y);
      if (py > pass.body_bottom) st.scroll_y = std::clamp(st.scroll_y + step, 0.0f, most_y);
      if (py < pass.body_top || py > pass.body_bottom) window::repaint_after(std::chrono::milliseconds(16));
      const float bx = px + st.view.scroll_x - pass.left, by = py - pass.body_top + pass.snapped_scroll_y();
      const float total = total_width(st.view);
      const bool overlaps = std::max(bx, st.band_x) >= 0 && std::min(bx, st.band_x) < total;
      const bool moved = std::abs(bx - st.band_x) >= 3 || std::abs(by - st.band_y) >= 3;
      if (moved) {
        pass.out.selection = Op{.kind = Op::Kind::drag, .keep = st.band_mode == 1,
                                .rows = overlaps ? band_rows(st.band_y, by, rh, n) : std::vector<std::size_t>{}};
        const float sx = pass.left + st.band_x - st.view.scroll_x, sy = pass.body_top + st.band_y - pass.snapped_scroll_y();
        const widgets::RectF band = pass.placed(std::min(sx, px), std::min(sy, py), std::max(sx, px), std::max(sy, py));
        const widgets::RectF clip = area;
        ImDrawList* fg = pass.p.list;
        fg->PushClipRect(ImVec2(clip.min_x, clip.min_y), ImVec2(clip.max_x, clip.max_y), true);
        fg->AddRectFilled(ImVec2(band.min_x, band.min_y), ImVec2(band.max_x, band.max_y),
                          palette::straight_rgba(pal[Role::list_marquee]));
        fg->AddRect(ImVec2(band.min_x, band.min_y), ImVec2(band.max_x, band.max_y),
                    palette::straight_rgba(pal[Role::list_marquee_border]));
        fg->PopClipRect();
      }
    }
  }

  // The texts of the rows in view, made every frame, and of the other rows given nodes, kept a while.
  const auto [from, to] = node_window(n, first, pass.page_rows);
  const std::size_t painted = static_cast<std::size_t>(std::ceil(area_h / rh)) + 1;
  const std::size_t text_from = std::min(from, first), text_to = std::min(n, std::max(to, first + painted));
  const double now = ImGui::GetTime();
  if (now - st.node_texts_time > 1.0) {
    st.node_texts.clear();
    st.node_texts_time = now;
  }
  // What the kept rows' nodes say follows their kept texts, the columns as laid out and the font.
  const NodeCellsSeen seen{.spans = pass.spans, .left = pass.left, .view_right = pass.view_right, .zoom = pass.s,
                           .painter = &pass.tp, .right_to_left = pass.rtl};
  if (st.node_texts.empty() || !(st.node_cells_seen == seen)) {
    st.node_cells.clear();
    st.node_cells_seen = seen;
  }
  std::vector<app::RowTexts> texts(text_to > text_from ? text_to - text_from : 0);
  for (std::size_t row = text_from; row < text_to; ++row) {
    const app::ListEntry& entry = st.rows.entry(pass.app, row);
    app::RowTexts& t = texts[row - text_from];
    if (row >= first && row < first + painted) {
      t = app::list_row_texts(pass.app, *pass.queued, entry);
      continue;
    }
    const auto [kept, added] = st.node_texts.try_emplace(entry.item.id);
    if (added) kept->second = app::list_row_texts(pass.app, *pass.queued, entry);
    t = kept->second;
  }

  // The rows in view.
  const bool keyboard = widgets::update_keyboard_in_use(ImGui::GetCurrentWindow()->RootWindow->ID);
  const widgets::RectF clip = area;
  ImGui::PushClipRect(ImVec2(clip.min_x, clip.min_y), ImVec2(clip.max_x, clip.max_y), true);
  for (std::size_t k = 0; k < painted; ++k) {
    const float y = pass.body_top + static_cast<float>(k) * rh;
    if (y >= pass.body_bottom) break;
    const std::size_t row = first + k;
    if (row < n) {
      const bool sel = pass.selected(row);
      if (sel) pass.fill(pass.left, y, pass.view_right, y + rh, st.focused ? pal[Role::selection] : pal[Role::selection_inactive]);
      paint_cells(pass, texts[row - text_from], st.rows.entry(pass.app, row).item.error, y, sel, px, py, hovered);
      if (pass.cursor == row && st.focused && keyboard) {
        paint::focus_rect(pass.p, pass.placed(pass.left, y, pass.view_right, y + rh - 2), 0, true);
      }
    }
    if (n > 0) pass.fill(pass.left, y + rh - 1, pass.view_right, y + rh, pal[Role::list_grid]);
  }
  if (n > 0) {
    for (const ColumnSpan& span : pass.spans)
      pass.fill(span.right + 1, pass.body_top, span.right + 2, pass.body_bottom, pal[Role::list_grid]);
  }
  ImGui::PopClipRect();

  // Nodes: the rows in view, and a window of rows around it for assistive tools.
  for (std::size_t row = from; row < to; ++row) {
    const float y = pass.body_top + (static_cast<float>(row) - static_cast<float>(first)) * rh;
    row_node(pass, id, row, texts[row - text_from], y, row < first || row >= first + painted);
  }
}

}  // namespace list
