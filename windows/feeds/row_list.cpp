#include "windows/feeds/row_list.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "ui/controls/scroll_bar.h"
#include "ui/paint/primitives.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/item_add.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/mirror.h"
#include "ui/widgets/node_table.h"
#include "ui/widgets/node_windows.h"
#include "ui/widgets/ui_state.h"

namespace feedsdlg {

RowListResult row_list(dialog::BodyContext& b, const RowList& list, std::optional<std::size_t>& selected,
                       std::size_t& first,
                       const std::function<void(std::size_t, float, float, float, bool)>& paint) {
  using theme::Role;
  const auto& pal = theme::current_palette();
  RowListResult out;
  const std::size_t count = list.names.size();
  if (selected && *selected >= count) selected.reset();
  const widgets::WidgetId focus_key = widgets::state_id("row-list-focus", list.id);
  bool focused = widgets::ui_state().get_or<bool>(focus_key, false);

  const widgets::RectF frame{b.at_x(list.left), b.at_y(list.top), b.at_x(list.right), b.at_y(list.bottom)};
  paint::fill_rect_snapped(b.painter, widgets::mirror_rect(frame), pal[Role::list]);
  const float fr = frame.max_x - b.pt(1), fb = frame.max_y - b.pt(1);
  paint::draw_line(b.painter, frame.min_x, frame.min_y, fr, frame.min_y, pal[Role::list_frame]);
  paint::draw_line(b.painter, frame.min_x, fb, fr, fb, pal[Role::list_frame]);
  paint::draw_line(b.painter, frame.min_x, frame.min_y, frame.min_x, fb, pal[Role::list_frame]);
  paint::draw_line(b.painter, fr, frame.min_y, fr, fb, pal[Role::list_frame]);

  const float il = list.left + 1, it = list.top + 1, ir = list.right - 1, ib = list.bottom - 1;
  const auto per_page = static_cast<std::size_t>(std::max(1.0f, std::floor((ib - it) / list.row_height)));
  const bool scrolls = count > per_page;
  const float rows_right = scrolls ? ir - winui::kScrollBarThickness : ir;
  const std::size_t most = scrolls ? count - per_page : 0;
  first = std::min(first, most);

  widgets::NodeTable* nodes = widgets::current_nodes();
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  ImGui::PushID(list.id.data(), list.id.data() + list.id.size());
  const ImGuiIO& io = ImGui::GetIO();
  for (std::size_t r = first; r < count && r < first + per_page; ++r) {
    const float top = it + list.row_height * static_cast<float>(r - first);
    const widgets::RectF band = widgets::mirror_rect({b.at_x(il), b.at_y(top), b.at_x(rows_right), b.at_y(top + list.row_height)});
    const bool is_sel = selected == r;
    if (is_sel) paint::fill_rect_snapped(b.painter, band, pal[focused ? Role::selection : Role::selection_inactive]);
    paint(r, il, top, rows_right, is_sel && focused);

    const ImGuiID id = window->GetID(static_cast<int>(r));
    const ImRect bb(ImVec2(band.min_x, band.min_y), ImVec2(band.max_x, band.max_y));
    bool pressed = false;
    if (widgets::item_add(bb, id, nullptr, ImGuiItemFlags_NoTabStop | ImGuiItemFlags_NoNav)) {
      bool hovered = false, held = false;
      pressed = ImGui::ButtonBehavior(bb, id, &hovered, &held,
                                      static_cast<int>(ImGuiButtonFlags_PressedOnClick) | ImGuiButtonFlags_NoNavFocus);
      if (pressed && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) out.activated = true;
    }
    if (nodes) {
      widgets::Node node;
      node.id = id;
      node.role = widgets::NodeRole::list_option;
      node.name = list.names[r];
      node.text = list.names[r];
      node.rect = {band.min_x, band.min_y, band.max_x - band.min_x, band.max_y - band.min_y};
      node.selected = is_sel;
      node.focused = focused && is_sel;
      node.position = static_cast<unsigned>(r + 1);
      node.set_size = static_cast<unsigned>(count);
      node.actions = widgets::action_bit(widgets::NodeAction::press);
      nodes->record(std::move(node));
      if (nodes->request(id, widgets::NodeAction::press)) pressed = true;
    }
    if (pressed) {
      out.clicked = r;
      selected = r;
      focused = true;
    }
  }
  ImGui::PopID();

  float offset = static_cast<float>(first);
  if (scrolls) {
    (void)winui::scroll_bar(widgets::state_id("row-list-bar", list.id),
                            {b.at_x(rows_right), b.at_y(it), b.at_x(ir), b.at_y(ib)}, true, static_cast<float>(count),
                            static_cast<float>(per_page), 1, offset, b.scale);
    const widgets::RectF area = widgets::mirror_rect({b.at_x(il), b.at_y(it), b.at_x(rows_right), b.at_y(ib)});
    if (ImGui::IsMouseHoveringRect(ImVec2(area.min_x, area.min_y), ImVec2(area.max_x, area.max_y)))
      offset -= io.MouseWheel * 3;
  }

  const widgets::FrameInput& in = widgets::current_input();
  const widgets::RectF placed = widgets::mirror_rect(frame);
  if (!out.clicked && in.pointer_pressed &&
      !ImGui::IsMouseHoveringRect(ImVec2(placed.min_x, placed.min_y), ImVec2(placed.max_x, placed.max_y)))
    focused = false;
  if (focused && count > 0) {
    const std::size_t s = selected.value_or(0), last = count - 1;
    std::optional<std::size_t> to;
    if (widgets::pressed(in, widgets::Key::down)) to = selected ? std::min(last, s + 1) : 0;
    if (widgets::pressed(in, widgets::Key::up)) to = s > 0 ? s - 1 : 0;
    if (widgets::pressed(in, widgets::Key::home)) to = 0;
    if (widgets::pressed(in, widgets::Key::end)) to = last;
    if (widgets::pressed(in, widgets::Key::page_down)) to = std::min(last, s + per_page);
    if (widgets::pressed(in, widgets::Key::page_up)) to = s > per_page ? s - per_page : 0;
    if (to) {
      selected = to;
      out.clicked = to;
      if (*to < static_cast<std::size_t>(offset)) offset = static_cast<float>(*to);
      if (*to >= static_cast<std::size_t>(offset) + per_page) offset = static_cast<float>(*to + 1 - per_page);
    }
    if (selected && widgets::enter_pressed(in)) out.activated = true;
    if (selected && widgets::pressed(in, widgets::Key::del)) out.delete_key = true;
  }
  first = static_cast<std::size_t>(std::clamp(std::round(offset), 0.0f, static_cast<float>(most)));
  widgets::ui_state().set<bool>(focus_key, focused);
  return out;
}

}  // namespace feedsdlg
