/*
 * Draws a scrolling list of equal rows, turns pointer, keyboard, wheel and node requests into at
 * most one new selection a frame, and reports it to the caller. The selection stays the caller's:
 * the function paints its own pick at once where it can, but the caller must pass it back as
 * `selected` in the next frame. The scroll place is the caller's too, and is changed in place.
 * Input comes first, then scrolling, then the rows, because the rows painted depend on both.
 * Between frames the list remembers just the last selection shown, to know when to bring it into
 * view.
 */
#include "windows/scheduler/row_list.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <imgui.h>

#include "ui/controls/control_sense.h"
#include "ui/controls/scroll_bar.h"
#include "ui/controls/type_ahead.h"
#include "ui/paint/primitives.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/frame_input.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/mirror.h"
#include "ui/widgets/node_windows.h"
#include "ui/widgets/ui_state.h"

namespace scheduler {

// `id` separates this list's control, bar, rows and remembered selection from those of other
// lists, so two lists drawn together need different ids.
RowListOut row_list(dialog::BodyContext& b, std::string_view id, float left, float top, float right, float bottom,
                    float row_height, const std::vector<RowNode>& rows, std::optional<std::size_t> selected,
                    std::size_t& first_visible, const std::function<void(const RowPaint&)>& paint_row,
                    std::string_view name) {
  RowListOut out;
  const auto& colours = theme::current_palette();
  const widgets::RectF outer = widgets::mirror_rect({b.at_x(left), b.at_y(top), b.at_x(right), b.at_y(bottom)});
  paint::fill_rect_snapped(b.painter, outer, colours[theme::Role::list_frame]);
  // The inner fill leaves one point of the outer one showing on each side, and that is the frame.
  const widgets::RectF inner{outer.min_x + b.pt(1), outer.min_y + b.pt(1), outer.max_x - b.pt(1), outer.max_y - b.pt(1)};
  paint::fill_rect_snapped(b.painter, inner, colours[theme::Role::list]);

  const std::size_t count = rows.size();
  // Counts whole rows only; the 4 points are the frame and a gap of one point, above and below. A
  // list 100 high with rows of 19 fits 96 / 19, so 5. The least value of 1 keeps paging moving in
  // a very low list.
  const std::size_t fit = std::max<std::size_t>(1, static_cast<std::size_t>((bottom - top - 4) / row_height));
  const float rows_top = inner.min_y + b.pt(1);
  // A scroll bar at the inner right edge when the rows do not fit (mirrored with the list); the rows
  // take the clicks beside it, so that the bar gets its own.
  const bool scrolls = count > fit;
  const widgets::RectF bar = widgets::mirror_rect({b.at_x(right) - b.pt(1) - b.pt(winui::kScrollBarThickness), b.at_y(top) + b.pt(1),
                                                   b.at_x(right) - b.pt(1), b.at_y(bottom) - b.pt(1)});
  widgets::RectF rows_area = inner;
  // In a mirrored list the bar is on the left, so the left edge of the rows gives way instead of
  // the right one.
  if (scrolls) (b.right_to_left ? rows_area.min_x : rows_area.max_x) = b.right_to_left ? bar.max_x : bar.min_x;

  const std::uint32_t list_id = winui::control_id("sched-rows", id);
  const winui::ControlResponse sensed =
      winui::sense_control(rows_area, list_id, {.enabled = true, .focusable = true, .space_clicks = false});
  // The rows' cut texts sense the pointer after the list for their tooltips.
  ImGui::SetItemAllowOverlap();
  out.focused = sensed.focused;
  std::optional<std::size_t> pick;
  if (sensed.clicked && count > 0) {
    const float y = ImGui::GetIO().MousePos.y;
    // The frame and gap above the first row are kept out, as a negative distance must not be
    // converted to an unsigned row number.
    if (y >= rows_top) {
      const auto r = first_visible + static_cast<std::size_t>((y - rows_top) / b.pt(row_height));
      // The first test drops clicks on the blank space under a short list, the second those on the
      // strip under the last whole row. With first_visible at 3 and rows of 18 points, a click 40
      // points down gives 3 + 2, row 5.
      if (r < count && r < first_visible + fit) pick = r;
    }
  }
  if (sensed.focused && count > 0) {
    widgets::FrameInput& in = widgets::current_input();
    const std::size_t at = selected.value_or(0);
    // With nothing selected `at` is 0 as well, so this case is told apart: Down then selects the
    // first row and not the second.
    if (widgets::key_pressed(in, widgets::Key::down)) pick = selected ? std::min(at + 1, count - 1) : 0;
    if (widgets::key_pressed(in, widgets::Key::up)) pick = at > 0 ? at - 1 : 0;
    if (widgets::key_pressed(in, widgets::Key::home)) pick = 0;
    if (widgets::key_pressed(in, widgets::Key::end)) pick = count - 1;
    if (widgets::key_pressed(in, widgets::Key::page_down)) pick = std::min(at + fit, count - 1);
    // Compared before subtracting, because the row numbers are unsigned and would wrap below zero.
    if (widgets::key_pressed(in, widgets::Key::page_up)) pick = at > fit ? at - fit : 0;
    // The list removes nothing itself; the caller acts on the flag.
    if (selected && widgets::key_pressed(in, widgets::Key::del)) out.delete_key = true;
    // Typed letters select the next row whose name begins with them.
    std::vector<std::string> names;
    names.reserve(count);
    for (const RowNode& row : rows) names.push_back(row.name);
    std::vector<std::size_t> order(count);
    for (std::size_t i = 0; i < count; ++i) order[i] = i;
    // The search starts from a row picked earlier in this frame, if there is one, otherwise from
    // the selection.
    winui::RowSelection typed{.has_selection = (pick ? pick : selected).has_value(), .selected = (pick ? pick : selected).value_or(0)};
    if (winui::row_list_type_ahead(typed, id, names, order)) pick = static_cast<std::size_t>(typed.selected);
  }
  // The wheel scrolls the rows under the pointer, three at a turn.
  const float wheel = ImGui::GetIO().MouseWheel;
  if (wheel != 0 && scrolls && ImGui::IsMouseHoveringRect({inner.min_x, inner.min_y}, {inner.max_x, inner.max_y})) {
    // Signed arithmetic lets the place fall below zero before the clamp. From row 2, one turn up
    // gives -1, which becomes 0. The upper limit cannot be negative, since count exceeds fit
    // whenever the list scrolls.
    const long moved = static_cast<long>(first_visible) - static_cast<long>(std::lround(wheel * 3));
    first_visible = static_cast<std::size_t>(std::clamp<long>(moved, 0, static_cast<long>(count - fit)));
  }

  // The rows' nodes take presses from tools and the test driver.
  widgets::NodeTable* nodes = widgets::current_nodes();
  // A pick made above is painted as selected in this same frame, before the caller has stored it.
  const std::optional<std::size_t> shown_selection = pick ? pick : selected;
  if (nodes && !name.empty()) {
    widgets::Node node;
    node.id = list_id;
    node.role = widgets::NodeRole::table;
    node.name = std::string(name);
    node.rect = {outer.min_x, outer.min_y, outer.max_x - outer.min_x, outer.max_y - outer.min_y};
    node.focused = out.focused && !(shown_selection && *shown_selection < count);
    node.set_size = static_cast<unsigned>(count);
    nodes->record(std::move(node));
  }
  // The selection is brought into view when it changes (a key, a press, the caller's choice, the
  // window's first frame); otherwise the wheel and the bar scroll past it freely.
  widgets::UiState& memory = widgets::ui_state();
  const widgets::WidgetId seen_key = widgets::state_id("sched-rows-selection", id);
  // Two kinds of empty are kept apart: nothing remembered yet, and a remembered absence of
  // selection.
  const auto seen = memory.get<std::optional<std::size_t>>(seen_key);
  if ((!seen || *seen != shown_selection) && shown_selection && *shown_selection < count) {
    if (*shown_selection < first_visible) first_visible = *shown_selection;
    // Scrolls just far enough to make the row the last one visible. With 5 rows fitting and
    // first_visible at 2, selecting row 9 gives 9 + 1 - 5 = 5, so rows 5 to 9 show.
    if (*shown_selection >= first_visible + fit) first_visible = *shown_selection + 1 - fit;
  }
  // An empty selection is remembered too, so selecting the same row again afterwards brings it
  // back into view.
  memory.set(seen_key, shown_selection);
  // The caller's rows may have become fewer since the last frame; this keeps the place from
  // pointing past the end.
  first_visible = std::min(first_visible, count > fit ? count - fit : 0);
  if (scrolls) {
    // The bar works with a fractional offset. It is rounded to a whole row, so the top row is not
    // left half shown.
    float offset = static_cast<float>(first_visible);
    if (winui::scroll_bar(winui::control_id("sched-rows-bar", id), bar, true, static_cast<float>(count), static_cast<float>(fit),
                          1, offset, b.scale))
      first_visible = std::min(static_cast<std::size_t>(std::lround(std::max(0.0F, offset))), count - fit);
  }

  ImDrawList* list = b.painter.list;
  // Keeps whatever paint_row draws off the bar and the frame. It is matched by PopClipRect after
  // the loop.
  list->PushClipRect({rows_area.min_x, rows_area.min_y}, {rows_area.max_x, rows_area.max_y}, true);
  // Where a row's text ends (before the mirror), 3 points inside the rows beside the bar.
  const float text_right = b.at_x(right) - b.pt(4) - (scrolls ? b.pt(winui::kScrollBarThickness) : 0);
  // Runs over all rows, not just the visible ones, because with a node table each row gets a node
  // and can be pressed while scrolled out of view.
  for (std::size_t r = 0; r < count; ++r) {
    const bool visible = r >= first_visible && r < first_visible + fit;
    const float row_top = rows_top + b.pt(row_height) * static_cast<float>(visible ? r - first_visible : 0);
    const bool is_selected = shown_selection == r;
    if (visible) {
      const widgets::RectF band{rows_area.min_x, row_top, rows_area.max_x, row_top + b.pt(row_height)};
      if (is_selected) {
        paint::fill_rect_snapped(b.painter, band,
                                 colours[out.focused ? theme::Role::selection : theme::Role::selection_inactive]);
      }
      // The band lies under the caller's contents and the focus rectangle over them, so this order
      // matters.
      paint_row(RowPaint{.row = r, .top = row_top, .text_right = text_right, .selected = is_selected, .focused = out.focused});
      if (is_selected && out.focused) paint::focus_rect(b.painter, band, 0, true);
    }
    if (!nodes) continue;
    widgets::Node node;
    node.id = winui::control_id("sched-row", fmt::format("{}-{}", id, r));
    node.role = widgets::NodeRole::list_option;
    node.name = rows[r].name;
    node.text = rows[r].shown.empty() ? rows[r].name : rows[r].shown;
    node.value = rows[r].value;
    node.author_id = fmt::format("{}-{}", id, r);
    // A row out of view gets a node of no height at the first row's place.
    const widgets::RectF at{inner.min_x, row_top, inner.max_x, row_top + b.pt(visible ? row_height : 0)};
    node.rect = {at.min_x, at.min_y, at.max_x - at.min_x, at.max_y - at.min_y};
    node.selected = is_selected;
    node.focused = is_selected && out.focused;
    node.position = static_cast<unsigned>(r + 1);
    node.set_size = static_cast<unsigned>(count);
    node.actions = widgets::action_bit(widgets::NodeAction::press);
    const widgets::NodeId nid = node.id;
    nodes->record(std::move(node));
    if (nodes->request(nid, widgets::NodeAction::press)) {
      // This comes after shown_selection was settled, so the row is highlighted and scrolled to
      // once the caller passes it back. The focus goes to the list, which handles the keys for its
      // rows.
      pick = r;
      winui::focus_control(list_id);
    }
  }
  list->PopClipRect();
  // Picking the row already selected reports nothing, so the caller sees only real changes.
  if (pick && pick != selected) out.chosen = pick;
  return out;
}

}  // namespace scheduler
