#include "windows/options/list_table.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <charconv>
#include <fmt/format.h>
#include <string>
#include <vector>

#include "app/texts/ui_language.h"
#include "ui/controls/frame_focus.h"
#include "ui/controls/type_ahead.h"
#include "ui/paint/full_text.h"
#include "ui/paint/primitives.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/mirror.h"
#include "ui/widgets/node_windows.h"
#include "windows/dialogs/body_parts.h"

namespace options {
namespace {

using theme::Role;
using widgets::RectF;

constexpr float kTableHeader = 25, kTableRow = 17;

std::string selection_key(std::string_view id) { return fmt::format("table-selection:{}", id); }

// The frame's four lines; `r` is logical (the lines turn around in the mirror span themselves).
void table_outline(const paint::Painter& p, const RectF& r, palette::Colour colour) {
  paint::draw_line(p, r.min_x, r.min_y, r.max_x - 1, r.min_y, colour);
  paint::draw_line(p, r.min_x, r.max_y - 1, r.max_x - 1, r.max_y - 1, colour);
  paint::draw_line(p, r.min_x, r.min_y, r.min_x, r.max_y - 1, colour);
  paint::draw_line(p, r.max_x - 1, r.min_y, r.max_x - 1, r.max_y - 1, colour);
}

void table_header(dialog::BodyContext& b, std::string_view id, float left, float top, std::span<const TableColumn> columns) {
  const theme::ThemePalette& pal = theme::current_palette();
  paint::fill_rect_snapped(b.painter, widgets::mirror_rect({b.at_x(left + 1), b.at_y(top + 1), b.at_x(columns.back().right),
                                                            b.at_y(top + kTableHeader - 1)}),
                           pal[Role::header]);
  float from = left;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const std::string_view caption = i18n::tr(columns[c].english);
    const float x = from + (c == 0 ? 8 : 7);
    const paint::Label label = paint::label_with_tip(b.painter, b.text, b.at_x(x), b.at_y(top + 17), caption,
                                                     pal[Role::text], b.at_x(columns[c].right - 3),
                                                     paint::full_text_id({"head", id, std::to_string(c)}));
    dialogs::record_text(label.rect, caption);
    paint::draw_line(b.painter, b.at_x(columns[c].right), b.at_y(top + 2), b.at_x(columns[c].right), b.at_y(top + kTableHeader - 1),
                     pal[Role::header_line]);
    from = columns[c].right;
  }
}

}  // namespace

std::optional<std::size_t> table_selection(const app::OptionsForm& form, std::string_view id, std::size_t rows) {
  const auto it = form.page_texts.find(selection_key(id));
  if (it == form.page_texts.end() || it->second.empty()) return std::nullopt;
  std::size_t row = 0;
  const auto [end, error] = std::from_chars(it->second.data(), it->second.data() + it->second.size(), row);
  if (error != std::errc{} || row >= rows) return std::nullopt;
  return row;
}

void select_table_row(app::OptionsForm& form, std::string_view id, std::optional<std::size_t> row) {
  form.page_texts[selection_key(id)] = row ? std::to_string(*row) : std::string();
}

TableAnswer list_table(dialog::BodyContext& b, app::OptionsForm& form, std::string_view id, float left, float top,
                       float right, float bottom, std::span<const TableColumn> columns, std::span<const Row> rows,
                       bool grid) {
  const theme::ThemePalette& pal = theme::current_palette();
  const RectF logical{b.at_x(left), b.at_y(top), b.at_x(right), b.at_y(bottom)};
  paint::fill_rect_snapped(b.painter, widgets::mirror_rect(logical), pal[Role::list]);
  table_outline(b.painter, logical, pal[Role::list_frame]);
  if (!columns.empty()) table_header(b, id, left, top, columns);

  TableAnswer answer{.selected = table_selection(form, id, rows.size())};
  ImGuiContext* ui = ImGui::GetCurrentContext();
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const ImGuiID table_id = window->GetID(fmt::format("opt-table:{}", id).c_str());
  const RectF area = widgets::mirror_rect({b.at_x(left), b.at_y(top + kTableHeader), b.at_x(right), b.at_y(bottom)});
  const ImRect bb(ImVec2(area.min_x, area.min_y), ImVec2(area.max_x, area.max_y));
  bool hovered = false;
  if (ImGui::ItemAdd(bb, table_id)) {
    bool held = false;
    (void)ImGui::ButtonBehavior(bb, table_id, &hovered, &held, ImGuiButtonFlags_MouseButtonLeft);
    if (ImGui::IsItemActivated() && ui->NavId != table_id) ImGui::SetFocusID(table_id, window);
  }
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  widgets::NodeTable* nodes = widgets::current_nodes();
  const std::size_t fits = static_cast<std::size_t>(std::max(0.0f, (bottom - top - kTableHeader) / kTableRow));
  for (std::size_t i = 0; i < rows.size() && i < fits; ++i) {
    const float row_top = top + kTableHeader + kTableRow * static_cast<float>(i);
    const RectF row = widgets::mirror_rect({b.at_x(left + 1), b.at_y(row_top), b.at_x(right - 1), b.at_y(row_top + kTableRow)});
    const bool over = hovered && mouse.x >= row.min_x && mouse.x < row.max_x && mouse.y >= row.min_y && mouse.y < row.max_y;
    if (over && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) answer.selected = i;
    if (over && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) answer.activated = true;
    const std::string row_key = fmt::format("{}-row{}", id, i);
    const ImGuiID row_id = window->GetID(row_key.c_str());
    // A press asked of a row's node selects it as a click does, and gives the list the focus.
    if (nodes && nodes->request(row_id, widgets::NodeAction::press)) {
      answer.selected = i;
      if (ui->NavId != table_id) ImGui::SetFocusID(table_id, window);
    }
  }
  const bool focused = ui->NavId == table_id && ui->NavWindow == window;
  if (focused && !rows.empty()) {
    widgets::FrameInput& in = widgets::current_input();
    if (widgets::key_pressed(in, widgets::Key::down))
      answer.selected = answer.selected ? std::min(*answer.selected + 1, rows.size() - 1) : 0;
    if (widgets::key_pressed(in, widgets::Key::up)) answer.selected = answer.selected ? (*answer.selected > 0 ? *answer.selected - 1 : 0) : 0;
    if (answer.selected && widgets::key_pressed(in, widgets::Key::enter)) answer.activated = true;
    if (answer.selected && widgets::key_pressed(in, widgets::Key::del)) answer.delete_requested = true;
    // Typed letters find the next row whose first cell begins with them.
    std::vector<std::string> firsts;
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      firsts.push_back(rows[i].empty() ? std::string() : rows[i][0]);
      order.push_back(i);
    }
    winui::RowSelection found{.has_selection = answer.selected.has_value(), .selected = answer.selected.value_or(0)};
    if (winui::row_list_type_ahead(found, id, firsts, order)) answer.selected = static_cast<std::size_t>(found.selected);
  }
  if (!answer.selected) answer.activated = false;

  for (std::size_t i = 0; i < rows.size() && i < fits; ++i) {
    const float row_top = top + kTableHeader + kTableRow * static_cast<float>(i);
    const RectF row = widgets::mirror_rect({b.at_x(left + 1), b.at_y(row_top), b.at_x(right - 1), b.at_y(row_top + kTableRow)});
    const bool on = answer.selected == i;
    if (on) paint::fill_rect_snapped(b.painter, row, pal[Role::selection]);
    const palette::Colour ink = on ? pal[Role::selection_text] : pal[Role::text];
    float from = left;
    std::string spoken;
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const std::string_view cell = c < rows[i].size() ? std::string_view(rows[i][c]) : std::string_view();
      (void)paint::label_with_tip(b.painter, b.text, b.at_x(from + (c == 0 ? 6 : 5)), b.at_y(row_top + 13), cell, ink,
                                  b.at_x(columns[c].right - 2), paint::full_text_id({"cell", id, std::to_string(i), std::to_string(c)}));
      if (grid && c + 1 < columns.size())
        paint::draw_line(b.painter, b.at_x(columns[c].right), b.at_y(row_top), b.at_x(columns[c].right), b.at_y(row_top + kTableRow),
                         pal[Role::list_grid]);
      spoken += (c == 0 ? "" : ", ") + std::string(cell);
      from = columns[c].right;
    }
    if (grid)
      paint::draw_line(b.painter, b.at_x(left + 1), row.max_y - 1, b.at_x(right - 1), row.max_y - 1, pal[Role::list_grid]);
    if (nodes) {
      widgets::Node node;
      const std::string row_key = fmt::format("{}-row{}", id, i);
      node.id = window->GetID(row_key.c_str());
      node.role = widgets::NodeRole::list_option;
      node.name = rows[i].empty() ? std::string() : rows[i][0];
      node.author_id = row_key;
      node.value = spoken;
      node.rect = {row.min_x, row.min_y, row.max_x - row.min_x, row.max_y - row.min_y};
      node.selected = on;
      node.focused = on && focused;
      node.position = static_cast<unsigned>(i + 1);
      node.set_size = static_cast<unsigned>(rows.size());
      node.actions = widgets::action_bit(widgets::NodeAction::press);
      nodes->record(std::move(node));
    }
  }
  if (focused) winui::frame_focus(b.painter, widgets::RectF{b.at_x(left) + 1, b.at_y(top + kTableHeader), b.at_x(right) - 1, b.at_y(bottom) - 1});
  select_table_row(form, id, answer.selected);
  return answer;
}

}  // namespace options
