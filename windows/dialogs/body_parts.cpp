/*
 * Paints captions, paragraphs, frames, buttons and check boxes at positions given in dialog
 * points, and pairs the painted texts with nodes in the window's node table. The text painters
 * draw first and then pass the rectangle they covered to record_text, which adds the node. The
 * helpers that name or label a control work on ImGui's last item, so they must be called right
 * after that control, before another item is added. The grown height goes through the dialog
 * state: a body stores it in one frame and the window's opener reads it in a later one.
 */
#include "windows/dialogs/body_parts.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "texts/ui_language.h"
#include "ui/widgets/access_nodes.h"
#include "ui/widgets/node_table.h"
#include "ui/widgets/node_windows.h"
#include "ui/controls/check_box.h"
#include "ui/text/word_wrap.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/dialog_state.h"
#include "ui/window/window_shell.h"
#include "ui/widgets/item_add.h"

namespace dialogs {

palette::Colour text_colour() { return theme::current_palette()[theme::Role::text]; }

// Adds the painted rectangle as an ImGui item and then describes that item as a text node. Empty
// text, a missing ImGui context or an item that item_add turns down gives 0 and leaves no node.
widgets::NodeId record_text(const text::Rect& r, std::string_view text, bool describes_window,
                            std::optional<std::string_view> shown) {
  if (text.empty() || ImGui::GetCurrentContext() == nullptr) return 0;
  const ImRect box(ImVec2(r.left, r.top), ImVec2(r.right, r.bottom));
  if (!widgets::item_add(box, 0)) return 0;
  const widgets::NodeId id = winui::widget_info_label(widgets::NodeRole::text, text, true);
  if (describes_window) (void)winui::set_describes_window_node(id);
  // The node is first recorded with the whole text; only its text field is then replaced by the
  // cut caption.
  if (shown && *shown != text)
    if (widgets::NodeTable* table = widgets::current_nodes())
      if (widgets::Node* node = table->recorded(id)) node->text = std::string(*shown);
  return id;
}

void name_last_control(std::string_view name) {
  ImGuiContext* ui = ImGui::GetCurrentContext();
  widgets::NodeTable* table = widgets::current_nodes();
  if (ui == nullptr || table == nullptr) return;
  if (widgets::Node* node = table->recorded(ui->LastItemData.ID)) node->name = std::string(name);
}

void label_last_control(widgets::NodeId label) {
  if (ImGuiContext* ui = ImGui::GetCurrentContext()) (void)winui::set_labelled_by_node(ui->LastItemData.ID, label);
}

// The lines lie inside `r`, so the frame adds nothing to the area the rectangle takes. The corners
// belong to both a horizontal and a vertical line.
void frame_inside(dialog::BodyContext& b, const widgets::RectF& r, palette::Colour colour) {
  const float line = b.pt(1);
  paint::fill_rect_snapped(b.painter, {r.min_x, r.min_y, r.max_x, r.min_y + line}, colour);
  paint::fill_rect_snapped(b.painter, {r.min_x, r.max_y - line, r.max_x, r.max_y}, colour);
  paint::fill_rect_snapped(b.painter, {r.min_x, r.min_y, r.min_x + line, r.max_y}, colour);
  paint::fill_rect_snapped(b.painter, {r.max_x - line, r.min_y, r.max_x, r.max_y}, colour);
}

void paint_line(dialog::BodyContext& b, float x, float y, std::string_view text, bool describes_window) {
  (void)record_text(b.text.paint(b.painter.list, b.at_x(x), b.at_y(y), text, text_colour(), b.right_to_left), text,
                    describes_window);
}

std::size_t paint_wrapped_lines(dialog::BodyContext& b, float x, float y, std::string_view text, float right,
                                bool describes_window, std::optional<palette::Colour> colour) {
  if (text.empty()) return 0;
  const std::string_view code = i18n::catalogue().language_code(i18n::current_language());
  const std::string joined = text::join_paragraph_lines(text, code);
  // `x` and `right` are both in points, so their difference is the wrap width: 11 to 362 wraps at
  // 351 pt. The floor of one pixel keeps the width positive when `right` is not beyond `x`.
  const std::vector<std::string> lines = text::wrap_text(b.text.measure(), joined, std::max(1.0f, b.pt(right - x)));
  std::optional<text::Rect> all;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const text::Rect r = b.text.paint(b.painter.list, b.at_x(x), b.at_y(y + 13 * static_cast<float>(i)), lines[i],
                                      colour.value_or(text_colour()), b.right_to_left);
    // Grows one rectangle around the lines painted so far, so the paragraph gets a single node
    // that covers all of them.
    all = all ? text::Rect{std::min(all->left, r.left), std::min(all->top, r.top), std::max(all->right, r.right),
                           std::max(all->bottom, r.bottom)}
              : r;
  }
  // The paragraph is one text, as it was written.
  if (all) (void)record_text(*all, joined, describes_window);
  return lines.size();
}

// Stores and asks for a frame only on a change; without the early return an open dialog would
// request frames endlessly. A first call with 0 still stores it, because nothing kept differs from
// a kept 0.
void keep_grown(std::string_view window_id, float needed) {
  const auto kept = grown_height(window_id);
  if (kept.value_or(0) == needed && kept) return;
  set_grown_height(window_id, needed);
  window::repaint_after(std::chrono::milliseconds(0));
}

winui::ButtonResponse dialog_button(dialog::BodyContext& b, float x, float y, float width, std::string_view english,
                                    winui::ButtonKind kind) {
  const widgets::RectF r{b.at_x(x), b.at_y(y), b.at_x(x + width), b.at_y(y + 21)};
  return winui::button(b.text, r, i18n::tr(english), kind, b.scale);
}

// The caption is passed on in English, unlike in dialog_button, which translates it before the
// call.
winui::ControlResponse dialog_check(dialog::BodyContext& b, float x, float y, bool& value, std::string_view english,
                                    bool enabled) {
  return winui::check_box(b.text, b.at_x(x), b.at_y(y), value, english, enabled);
}

}  // namespace dialogs
