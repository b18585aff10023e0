/*
 * Runs one frame of a list: it draws the frame and the visible rows, takes presses on them, then
 * applies the scroll bar, the wheel and the keys. Drawing comes first, so a scroll or key move
 * made in a call shows in the next one. The caller's RowListState carries the selection, the first
 * row and the wheel remainder across frames; the focus of a list that is no tab stop is kept in
 * the UI state. The type-to-find helper changes the same state and leaves the scrolling to the
 * next row_list call.
 */
#include "ui/controls/row_list.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ui/controls/scroll_bar.h"
#include "ui/controls/type_ahead.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/mirror.h"
#include "ui/widgets/node_table.h"
#include "ui/widgets/node_windows.h"
#include "ui/widgets/ui_state.h"

namespace winui {
namespace {

void frame_lines(const paint::Painter& p, const widgets::RectF& frame, float unit, palette::Colour colour) {
  const float r = frame.max_x - unit, b = frame.max_y - unit;
  paint::draw_line(p, frame.min_x, frame.min_y, r, frame.min_y, colour);
  paint::draw_line(p, frame.min_x, b, r, b, colour);
  paint::draw_line(p, frame.min_x, frame.min_y, frame.min_x, b, colour);
  paint::draw_line(p, r, frame.min_y, r, b, colour);
}

}  // namespace

RowListResponse row_list(const paint::Painter& p, RowListState& state, const RowListSpec& spec,
                         const std::function<std::string(std::size_t)>& row_name,
                         const std::function<void(const RowPaint&)>& paint,
                         const std::function<std::string(std::size_t)>& row_value) {
  using theme::Role;
  const auto& pal = theme::current_palette();
  RowListResponse out;
  const std::size_t count = spec.rows;
  // The rows may have become fewer since the selection was made: with 5 rows left, a selected
  // index 5 is dropped here, so the code below can take the selection as a valid row.
  if (state.selected && *state.selected >= count) state.selected.reset();
  const float unit = spec.scale > 0 ? spec.scale : p.pixels_per_point;
  const widgets::RectF frame{spec.left, spec.top, spec.right, spec.bottom};
  paint::fill_rect_snapped(p, widgets::mirror_rect(frame), pal[Role::list]);
  frame_lines(p, frame, unit, pal[Role::list_frame]);

  const float il = spec.left + unit, it = spec.top + unit, ir = spec.right - unit, ib = spec.bottom - unit;
  // Only whole rows count: 100 units inside with rows of 17 give 5. The minimum of 1 keeps paging
  // and scrolling moving in a list lower than one row.
  const auto per_page = static_cast<std::size_t>(std::max(1.0f, std::floor((ib - it) / spec.row_height)));
  const bool scrolls = count > per_page;
  const float rows_right = scrolls ? ir - kScrollBarThickness * unit : ir;
  // The largest first row, 15 for 20 rows at 5 a page. Subtracted only when the rows overflow, as
  // the unsigned difference could wrap otherwise.
  const std::size_t most = scrolls ? count - per_page : 0;
  if (state.scroll_to_selected && state.selected) {
    if (*state.selected < state.first) state.first = *state.selected;
    // With 5 rows a page and first at 3, a selected row 12 moves first to 8, which makes 12 the
    // last visible row.
    if (*state.selected >= state.first + per_page) state.first = *state.selected + 1 - per_page;
  }
  // The request lasts one call, even with nothing selected, so it cannot pull the list back after
  // the user scrolls away.
  state.scroll_to_selected = false;
  state.first = std::min(state.first, most);

  widgets::NodeTable* nodes = widgets::current_nodes();
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  ImGuiContext& g = *GImGui;
  ImGui::PushID(spec.id.data(), spec.id.data() + spec.id.size());
  // The list is one tab stop; its rows only answer the pointer. The arrows move the selection while
  // it has the keyboard.
  const ImGuiID list_id = window->GetID("list");
  const widgets::RectF whole = widgets::mirror_rect(frame);
  const widgets::WidgetId focus_key = widgets::state_id("row-list-focus", spec.id);
  if (spec.tab_stop)
    (void)widgets::item_add(ImRect(ImVec2(whole.min_x, whole.min_y), ImVec2(whole.max_x, whole.max_y)), list_id, nullptr,
                            ImGuiItemFlags_Inputable);
  // A tab stop's focus is ImGui's own; otherwise it is the flag stored at the end of the previous
  // call.
  bool focused = spec.tab_stop ? g.NavId == list_id && g.NavWindow == window
                               : widgets::ui_state().get_or<bool>(focus_key, false);
  if (nodes && spec.tab_stop) {
    // The list as a whole, named by its caption, its rows' nodes after it.
    const widgets::RectF placed = widgets::mirror_rect(frame);
    widgets::Node node;
    node.id = list_id;
    node.role = widgets::NodeRole::table;
    node.name = state.caption;
    node.author_id = std::string(spec.id);
    node.rect = {placed.min_x, placed.min_y, placed.max_x - placed.min_x, placed.max_y - placed.min_y};
    // The selected row stands for the focused list, as a reader names it.
    node.focused = focused && !state.selected;
    node.set_size = static_cast<unsigned>(count);
    nodes->record(std::move(node));
  }
  // The rows' painting is clipped to the list's inside, so long texts end at its frame.
  const widgets::RectF inside = widgets::mirror_rect({il, it, rows_right, ib});
  p.list->PushClipRect(ImVec2(inside.min_x, inside.min_y), ImVec2(inside.max_x, inside.max_y), true);
  for (std::size_t r = state.first; r < count && r < state.first + per_page; ++r) {
    const float top = it + spec.row_height * static_cast<float>(r - state.first);
    const widgets::RectF band = widgets::mirror_rect({il, top, rows_right, top + spec.row_height});
    const bool is_selected = state.selected == r;
    if (is_selected) paint::fill_rect_snapped(p, band, pal[focused ? Role::selection : Role::selection_inactive]);
    paint({.row = r, .top = top, .left = il, .right = rows_right,
           .ink = pal[is_selected && focused ? Role::selection_text : Role::text],
           .selected = is_selected,
           .focused = is_selected && focused});

    // Made from the row's index under the list's pushed id: it stays the same while scrolling and
    // lets several lists share a window, but it belongs to the place, not to the content.
    const ImGuiID id = window->GetID(static_cast<int>(r));
    const ImRect bb(ImVec2(band.min_x, band.min_y), ImVec2(band.max_x, band.max_y));
    bool pressed = false;
    // A row is no keyboard target of its own, nor the window's opening focus (the list is).
    if (ImGui::ItemAdd(bb, id, nullptr, ImGuiItemFlags_NoTabStop | ImGuiItemFlags_NoNav | ImGuiItemFlags_NoNavDefaultFocus)) {
      bool hovered = false, held = false;
      // Overlapped: a row's own check box drawn earlier keeps its click.
      pressed = ImGui::ButtonBehavior(bb, id, &hovered, &held,
                                      static_cast<int>(ImGuiButtonFlags_PressedOnClick) | ImGuiButtonFlags_NoNavFocus |
                                          ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight);
      if (pressed && ImGui::IsMouseClicked(ImGuiMouseButton_Right)) {
        out.context = r;
        out.context_x = ImGui::GetIO().MousePos.x;
        out.context_y = ImGui::GetIO().MousePos.y;
      }
      if (pressed && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) out.double_click = r;
    }
    if (nodes) {
      widgets::Node node;
      node.id = id;
      node.role = widgets::NodeRole::list_option;
      node.name = row_name(r);
      if (row_value) {
        node.value = row_value(r);
        node.text = node.value;
      } else {
        node.text = node.name;
      }
      node.rect = {band.min_x, band.min_y, band.max_x - band.min_x, band.max_y - band.min_y};
      node.selected = is_selected;
      node.focused = focused && is_selected;
      node.position = static_cast<unsigned>(r + 1);
      node.set_size = static_cast<unsigned>(count);
      node.actions = widgets::action_bit(widgets::NodeAction::press);
      nodes->record(std::move(node));
      if (nodes->request(id, widgets::NodeAction::press)) pressed = true;
    }
    if (pressed) {
      out.selection = r;
      state.selected = r;
      // Set now so that the keys of this same frame already act on the pressed row.
      focused = true;
      // The list takes the keyboard: a field that had it stops taking the typed text, and a button
      // that had it no longer takes Space or Enter.
      if (spec.tab_stop && ImGui::GetActiveID() != 0 && ImGui::GetActiveID() != id) ImGui::ClearActiveID();
      if (spec.tab_stop && g.NavId != list_id) ImGui::SetFocusID(list_id, window);
    }
  }
  p.list->PopClipRect();
  ImGui::PopID();

  const ImGuiIO& io = ImGui::GetIO();
  float offset = static_cast<float>(state.first);
  if (scrolls) {
    // The bar stands at the rows' end: left of them in a mirrored window.
    (void)scroll_bar(widgets::state_id("row-list-bar", spec.id), widgets::mirror_rect({rows_right, it, ir, ib}), true,
                     static_cast<float>(count), static_cast<float>(per_page), 1, offset, unit);
    if (ImGui::IsMouseHoveringRect(ImVec2(inside.min_x, inside.min_y), ImVec2(inside.max_x, inside.max_y)) &&
        io.MouseWheel != 0) {
      // The part below a whole row is kept for later frames: from 0, a turn of 0.5 gives -1.5,
      // which scrolls by -1 and keeps -0.5; the next 0.5 makes -2 and scrolls by -2.
      state.wheel -= io.MouseWheel * 3;
      const float whole = std::trunc(state.wheel);
      offset += whole;
      state.wheel -= whole;
    }
  }

  widgets::FrameInput& in = widgets::current_input();
  // A list that is no tab stop loses the keyboard to a press outside it. A row selected in this
  // call keeps it, even when the press came through a node with the pointer elsewhere.
  if (!spec.tab_stop && !out.selection && in.pointer_pressed &&
      !ImGui::IsMouseHoveringRect(ImVec2(whole.min_x, whole.min_y), ImVec2(whole.max_x, whole.max_y)))
    focused = false;
  if (focused && count > 0) {
    // With nothing selected s is 0, yet Down must choose row 0 rather than 1, hence its own test.
    // Of several keys in one frame the last one tested wins.
    const std::size_t s = state.selected.value_or(0), last = count - 1;
    std::optional<std::size_t> to;
    if (widgets::key_pressed(in, widgets::Key::down)) to = state.selected ? std::min(last, s + 1) : 0;
    if (widgets::key_pressed(in, widgets::Key::up)) to = s > 0 ? s - 1 : 0;
    if (widgets::key_pressed(in, widgets::Key::home)) to = 0;
    if (widgets::key_pressed(in, widgets::Key::end)) to = last;
    if (widgets::key_pressed(in, widgets::Key::page_down)) to = std::min(last, s + per_page);
    // Testing before subtracting stops the unsigned index from wrapping below 0: with 5 rows a
    // page, Page Up from row 3 goes to 0.
    if (widgets::key_pressed(in, widgets::Key::page_up)) to = s > per_page ? s - per_page : 0;
    if (to) {
      state.selected = to;
      out.selection = to;
      if (*to < static_cast<std::size_t>(offset)) offset = static_cast<float>(*to);
      if (*to >= static_cast<std::size_t>(offset) + per_page) offset = static_cast<float>(*to + 1 - per_page);
    }
    // Tested after the move, so Enter pressed in the same frame as Down reports the row just
    // reached.
    if (state.selected) {
      if (widgets::enter_pressed(in)) out.enter = state.selected;
      if (widgets::key_pressed(in, widgets::Key::space)) out.space = state.selected;
      if (widgets::key_pressed(in, widgets::Key::del)) out.del = state.selected;
    }
  }
  // Wheel turns past either end are cut off here: above row 0 gives 0, beyond the last page gives
  // `most`.
  state.first = static_cast<std::size_t>(std::clamp(std::round(offset), 0.0f, static_cast<float>(most)));
  if (!spec.tab_stop) widgets::ui_state().set<bool>(focus_key, focused);
  out.focused = focused;
  return out;
}

// Adapts the list's state to row_list_type_ahead and back. Each call with focus and rows fetches
// the text of every row, visible or not, so the cost of text_at counts.
bool row_list_find(RowListState& state, std::string_view id, std::size_t rows, bool focused,
                   const std::function<std::string(std::size_t)>& text_at) {
  if (!focused || rows == 0) return false;
  std::vector<std::string> texts(rows);
  std::vector<std::size_t> order(rows);
  for (std::size_t r = 0; r < rows; ++r) {
    texts[r] = text_at(r);
    order[r] = r;
  }
  RowSelection selection{.has_selection = state.selected.has_value(), .selected = state.selected.value_or(0)};
  if (!row_list_type_ahead(selection, id, texts, order)) return false;
  state.selected = static_cast<std::size_t>(selection.selected);
  // Only asks for the scroll: the next row_list call, which knows the page size, moves the first
  // row.
  state.scroll_to_selected = true;
  return true;
}

}  // namespace winui
