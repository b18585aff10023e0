/*
 * Draws a framed, scrolling list of rows and reports what the user did to it in this frame,
 * leaving the rows and the selection for the caller to change. One call paints the frame, adds the
 * list's node, settles the scroll position from the bar, the wheel and the keys, and then draws
 * the rows in view. That position is the state kept here between frames, under an id made from
 * `key`, so two lists with one key would scroll together.
 */
#include "windows/video/choice_rows.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ui/widgets/access_nodes.h"
#include "ui/controls/check_box.h"
#include "ui/controls/scroll_bar.h"
#include "ui/controls/type_ahead.h"
#include "ui/icons/file_icons.h"
#include "ui/paint/full_text.h"
#include "ui/paint/primitives.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/frame_input.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/mirror.h"
#include "ui/widgets/node_windows.h"
#include "ui/widgets/ui_state.h"
#include "ui/widgets/item_add.h"

namespace videodlg {
namespace {

using theme::Role;
using widgets::RectF;

constexpr float kRowHeight = 17;

palette::Colour list_colour(Role role) { return theme::current_palette()[role]; }

// The list's name fills the first 16 bytes and the row's number the next 8. Names that agree in
// their first 16 bytes give equal keys for equal rows.
winui::RowKey row_key(std::string_view list, std::size_t row) {
  winui::RowKey key{};
  std::memcpy(key.data(), list.data(), std::min<std::size_t>(list.size(), 16));
  const std::uint64_t n = row;
  std::memcpy(key.data() + 16, &n, sizeof n);
  return key;
}

}  // namespace

// Both results are row numbers, and a later step of the frame overwrites an earlier one: a press
// on a row replaces what the keys chose. The drawing follows the `selected` passed in, so a new
// choice is highlighted once the caller hands it back. `toggled` can name a row without a check
// mark, by Space or a double click, so the caller has to look at `checked` before flipping it.
ChoiceRowsEvents choice_rows(dialog::BodyContext& b, std::string_view key, std::string_view name, float left, float top,
                             float right, float bottom, const std::vector<ChoiceRow>& rows,
                             std::optional<std::size_t> selected) {
  ChoiceRowsEvents out;
  const RectF frame{b.at_x(left), b.at_y(top), b.at_x(right), b.at_y(bottom)};
  paint::fill_rect_snapped(b.painter, widgets::mirror_rect(frame), list_colour(Role::list));
  const RectF edge = widgets::mirror_rect(frame);
  const palette::Colour line = list_colour(Role::list_frame);
  // One point in from the far edges, so that the right and bottom lines fall inside the frame.
  const float r = edge.max_x - b.pt(1), d = edge.max_y - b.pt(1);
  paint::draw_line(b.painter, edge.min_x, edge.min_y, r, edge.min_y, line);
  paint::draw_line(b.painter, edge.min_x, d, r, d, line);
  paint::draw_line(b.painter, edge.min_x, edge.min_y, edge.min_x, d, line);
  paint::draw_line(b.painter, r, edge.min_y, r, d, line);

  // The list itself as a node: the driver finds it by its name and the number of its rows.
  const std::string list_id = "video-list:" + std::string(key);
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  // The list is one tab stop; its rows only answer the pointer and the node presses.
  const ImGuiID list_item = window->GetID(list_id.c_str());
  {
    const ImGuiID id = list_item;
    const ImRect bb(ImVec2(edge.min_x, edge.min_y), ImVec2(edge.max_x, edge.max_y));
    widgets::item_add(bb, id, nullptr, ImGuiItemFlags_Inputable);
    winui::widget_info_label(widgets::NodeRole::table, name, true);
    (void)winui::set_list_size_node(id, static_cast<unsigned>(rows.size()));
  }

  const std::size_t count = rows.size();
  // Whole rows between the two frame lines, and at least one however low the list: a height of 100
  // gives 98 / 17, so 5 rows.
  const auto shown = static_cast<std::size_t>(std::max(1.0f, std::floor((bottom - top - 2) / kRowHeight)));
  const bool scrolls = count > shown;
  const widgets::WidgetId scroll_key = widgets::state_id(list_id, "first-row");
  // Clamped on reading because the rows may have become fewer since it was stored. The subtraction
  // is unsigned and runs only when `count` is the larger: 20 rows with 5 shown give a last
  // position of 15.
  float first = std::clamp(widgets::ui_state().get_or<float>(scroll_key, 0.0f), 0.0f,
                           static_cast<float>(scrolls ? count - shown : 0));
  const float rows_right = scrolls ? right - 1 - winui::kScrollBarThickness : right - 1;
  const RectF band = widgets::mirror_rect({b.at_x(left + 1), b.at_y(top + 1), b.at_x(rows_right), b.at_y(bottom - 1)});
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  // The band leaves out the scroll bar and the frame, so a press on the bar chooses no row.
  const bool over = mouse.x >= band.min_x && mouse.x < band.max_x && mouse.y >= band.min_y && mouse.y < band.max_y;
  if (scrolls) {
    // At the rows' end: on the left in a right-to-left window, clear of the icons that start them.
    const RectF bar = widgets::mirror_rect({b.at_x(rows_right), b.at_y(top + 1), b.at_x(right - 1), b.at_y(bottom - 1)});
    (void)winui::scroll_bar(widgets::state_id(list_id, "bar"), bar, true, static_cast<float>(count),
                            static_cast<float>(shown), 1, first, b.scale);
    if (over) first -= ImGui::GetIO().MouseWheel * 3;
    // Kept on a whole row, as it becomes the index of the top row below and is compared with row
    // numbers.
    first = std::clamp(std::round(first), 0.0f, static_cast<float>(count - shown));
  }

  // The keys act on the list while it has the keyboard focus: Tab, or a click in it, gives it.
  ImGuiContext& g = *GImGui;
  // This comes before `keys` is worked out, so a click already counts as focus in the same frame.
  if (ImGui::IsMouseClicked(0) && over && g.NavId != list_item) ImGui::SetFocusID(list_item, window);
  const bool keys = g.NavId == list_item && g.NavWindow == window;
  widgets::FrameInput& in = widgets::current_input();
  if (keys && count > 0) {
    std::optional<std::size_t> moved;
    // With nothing selected, Down and Up both go to row 0; at either end of the list the selection
    // stays where it is.
    const std::size_t at = selected.value_or(0);
    if (widgets::key_pressed(in, widgets::Key::down)) moved = selected ? std::min(at + 1, count - 1) : 0;
    if (widgets::key_pressed(in, widgets::Key::up)) moved = at > 0 ? at - 1 : 0;
    if (widgets::key_pressed(in, widgets::Key::home)) moved = 0;
    if (widgets::key_pressed(in, widgets::Key::end)) moved = count - 1;
    std::vector<std::string> texts;
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < count; ++i) {
      texts.push_back(rows[i].find_text);
      order.push_back(i);
    }
    // The search works on a copy of the selection and leaves its find in `typed.selected`.
    winui::RowSelection typed{.has_selection = selected.has_value(), .selected = at};
    if (winui::row_list_type_ahead(typed, list_id, texts, order)) moved = static_cast<std::size_t>(typed.selected);
    if (moved) {
      out.selected = moved;
      if (static_cast<float>(*moved) < first) first = static_cast<float>(*moved);
      // Scrolls just far enough to show the row: with 5 shown from row 2, moving to row 7 makes
      // row 3 the first. The subtraction cannot wrap, since the row's number is at least `shown`
      // here.
      if (static_cast<float>(*moved) >= first + static_cast<float>(shown))
        first = static_cast<float>(*moved + 1 - shown);
    }
    // Space acts on the selection passed in, not on a row the keys reached in this same frame.
    if (selected && widgets::key_pressed(in, widgets::Key::space)) out.toggled = selected;
  }
  // Stored after the bar, the wheel and the keys have all had their say, and before the rows are
  // drawn from it.
  widgets::ui_state().set<float>(scroll_key, first);

  const auto top_row = static_cast<std::size_t>(first);
  // Asked of all rows, not just those in view, so the text column doesn't shift while the list
  // scrolls.
  const float check_room =
      std::any_of(rows.begin(), rows.end(), [](const ChoiceRow& r) { return r.checked.has_value(); }) ? 18 : 0;
  for (std::size_t i = top_row; i < count && i < top_row + shown; ++i) {
    const ChoiceRow& row = rows[i];
    const float row_top = top + 1 + kRowHeight * static_cast<float>(i - top_row);
    // An empty `selected` equals no row number, so no row is highlighted then.
    const bool is_selected = selected == i;
    const RectF fill =
        widgets::mirror_rect({b.at_x(left + 1), b.at_y(row_top), b.at_x(rows_right), b.at_y(row_top + kRowHeight)});
    if (is_selected)
      paint::fill_rect_snapped(b.painter, fill, list_colour(keys ? Role::selection : Role::selection_inactive));
    // Dimmed goes before selected: such a row keeps the disabled ink even on the selection's
    // colour.
    const palette::Colour ink = row.dimmed ? list_colour(Role::text_disabled)
                                           : list_colour(is_selected && keys ? Role::selection_text : Role::text);

    // The row's node: a list option, selected like the row; pressing it chooses the row.
    const ImGuiID id = window->GetID((list_id + ":" + std::to_string(i)).c_str());
    widgets::item_add(ImRect(ImVec2(fill.min_x, fill.min_y), ImVec2(fill.max_x, fill.max_y)), id);
    const std::string label = row.end_text.empty() ? row.text : row.text + ", " + row.end_text;
    winui::widget_info_label(widgets::NodeRole::list_option, label, !row.dimmed);
    (void)winui::access_node_values(id, is_selected, static_cast<unsigned>(i), static_cast<unsigned>(count));
    if (widgets::NodeTable* nodes = widgets::current_nodes()) {
      if (widgets::Node* node = nodes->recorded(id); node && row.checked) node->checked = *row.checked;
    }
    // The height alone is enough here, because `over` has already checked the sides.
    const bool hit = over && mouse.y >= fill.min_y && mouse.y < fill.max_y;
    // A press asked of a row's node chooses it, and flips its check mark when it has one.
    const bool asked = winui::press_requested(id);
    if ((hit && ImGui::IsMouseClicked(0)) || asked) {
      if (!is_selected) out.selected = i;
    }
    if (asked && row.checked) out.toggled = i;

    // The check box, the icon and the text from the left, every row's in the same columns.
    bool on_mark = false;
    if (row.checked) {
      // A copy, so the row itself stays as the caller gave it; a click on the mark is reported
      // through `toggled`.
      bool value = *row.checked;
      if (winui::row_check(b.painter, b.at_x(left + 6), b.at_y(row_top + 2), value, row.text, row_key(key, i)))
        out.toggled = i;
      // ImGui answers this for the last item submitted, so it has to directly follow the check
      // box.
      on_mark = ImGui::IsItemHovered();
    }
    // A double click on the row flips its mark; on the mark itself it is two clicks of the mark,
    // each flipping it once (the row's flip on top of those left a quick second click undone).
    if (hit && !on_mark && ImGui::IsMouseDoubleClicked(0)) out.toggled = i;
    // Text starts 24 points from the list's left when any row has a mark, else 5; an icon moves it
    // 20 further.
    float text_left = left + 5 + check_room + (check_room > 0 ? 1 : 0);
    if (!row.icon.empty()) {
      fileicons::paint_file_icon_at(b.painter, fileicons::FileName{row.icon}, b.at_x(text_left), b.at_y(row_top), b.pt(16));
      text_left += 20;
    }
    const float baseline = row_top + 12;
    // Where the row's text has to stop, in points, before the gap of 15 taken off below. An end
    // text moves it left to its own start.
    float end_left = rows_right - 5;
    if (!row.end_text.empty()) {
      const paint::Label end = paint::label_elided_at(b.painter, b.text, b.at_x(rows_right - 5) - 1, b.at_y(baseline),
                                                      row.end_text, ink, b.at_x(left + 6));
      // For a right-to-left window the start is counted back from the row's end by the label's
      // width, as the label's own rectangle is mirrored there.
      end_left = (b.right_to_left ? b.at_x(rows_right - 5) - (end.rect.right - end.rect.left) : end.rect.left);
      // From pixels back to points: with `b.x` at 100 and a scale of 2, pixel 500 becomes 200.
      end_left = (end_left - b.x) / b.scale;
    }
    (void)paint::label_with_tip(b.painter, b.text, b.at_x(text_left), b.at_y(baseline), row.text, ink,
                                b.at_x(std::max(text_left, end_left - 15)),
                                paint::full_text_id({"full-text", key, std::to_string(i)}));
  }
  return out;
}

}  // namespace videodlg
