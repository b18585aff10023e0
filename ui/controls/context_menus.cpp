/*
 * Makes painted texts copyable or readable: the two text routines register the rectangle with the
 * toolkit and describe it as a text node. copyable_text then hands its field to copy_context_menu,
 * which stores the opening position under an id made from the field's, shows the menu in each
 * frame while that entry exists and removes it when the menu closes. It must therefore be called
 * in each frame for the menu to stay up. Both the menu and the shortcut copy through copy_text.
 */
#include "ui/controls/context_menus.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdlib>
#include <fmt/format.h>
#include <vector>

#include "ui/controls/control_texts.h"
#include "ui/menu/menu_row.h"
#include "ui/menu/popup_menu.h"
#include "ui/paint/full_text.h"
#include "ui/text/caption.h"
#include "ui/widgets/access_nodes.h"
#include "ui/widgets/item_add.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/node_windows.h"
#include "ui/widgets/ui_state.h"
#include "ui/window/clipboard.h"

namespace winui {
namespace {

using Position = std::pair<float, float>;

bool pointer_in(const widgets::RectF& r) {
  const ImVec2 m = ImGui::GetIO().MousePos;
  return m.x >= r.min_x && m.x <= r.max_x && m.y >= r.min_y && m.y <= r.max_y;
}

}  // namespace

std::string field_menu_name(std::string_view prefix, std::uint32_t id) { return fmt::format("{}{:04X}", prefix, id & 0xFFFFu); }

bool offscreen_test_mode() {
  // An unset variable gives null, which must be tested before a string_view is built from it. Only
  // the exact text "1" turns the mode on.
  const char* v = std::getenv("VORQ_OFFSCREEN");
  return v && std::string_view(v) == "1";
}

void copy_text(std::string_view text) {
  // An empty answer from the guard leaves the clipboard untouched. The toolkit takes a C string,
  // so a zero byte would end the copied text.
  if (const auto handed_back = window::clipboard_guard(offscreen_test_mode(), text)) {
    ImGui::SetClipboardText(handed_back->c_str());
  }
}

std::optional<Position> context_menu_asked(const MenuField& field) {
  widgets::NodeTable* table = widgets::current_nodes();
  if (table) {
    // Offered on the node in each frame, before anything is asked, so the driver can see that the
    // action exists.
    if (widgets::Node* node = table->recorded(field.id)) node->actions |= widgets::action_bit(widgets::NodeAction::context_menu);
  }
  // The field's lower corner at its start: the right one in a right-to-left UI, where the menu
  // opens leftwards from it and so stays under the field.
  const Position corner{widgets::in_mirror_span() ? field.rect.max_x : field.rect.min_x, field.rect.max_y};
  // The driver's request and the key have no pointer position of their own, so both use the
  // corner.
  if (table && table->request(field.id, widgets::NodeAction::context_menu)) return corner;
  if (field.focused && widgets::context_menu_key(widgets::current_input())) return corner;
  if (ImGui::IsMouseClicked(ImGuiMouseButton_Right) && pointer_in(field.rect)) {
    const ImVec2 m = ImGui::GetIO().MousePos;
    return Position{m.x, m.y};
  }
  return std::nullopt;
}

void copy_context_menu(const MenuField& field, std::string_view text) {
  widgets::UiState& ui = widgets::ui_state();
  const widgets::WidgetId menu = ImHashStr("copy-menu", 0, field.id);
  // Asking again while the menu is open overwrites the position, which moves the menu. It is read
  // back below, so the menu shows in this same frame.
  if (const auto at = context_menu_asked(field)) ui.set(menu, *at);
  // Ctrl+C copies the whole text at once, without the menu.
  if (field.focused && widgets::consume(widgets::current_input(), {{false, true, false, false}, widgets::Key::c})) {
    copy_text(text);
  }
  const auto at = ui.get<Position>(menu);
  if (!at) return;
  // With an empty text the row is still shown, but disabled.
  const std::vector<chrome::MenuRow> rows{{chrome::RowKind::item, !text.empty(), false, control_text("&Copy"), 0, {}}};
  const chrome::PopupOutcome shown = chrome::context_popup_menu(field_menu_name("copy-", field.id), at->first, at->second, rows);
  if (shown.open()) return;
  // Removed whether a row was picked or not; a position left behind would open the menu again in
  // the next frame.
  ui.remove<Position>(menu);
  if (shown.picked()) copy_text(text);
}

TextResponse copyable_text(const widgets::RectF& rect, std::string_view key, std::string_view text,
                           bool full_text_tooltip) {
  TextResponse out;
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (!window) return out;
  const std::string id_key = fmt::format("copyable:{}", key);
  out.id = window->GetID(id_key.c_str());
  const ImRect bb(rect.min_x, rect.min_y, rect.max_x, rect.max_y);
  ImGui::ItemSize(bb);
  if (widgets::item_add(bb, out.id)) {
    bool held = false;
    out.clicked = ImGui::ButtonBehavior(bb, out.id, &out.hovered, &held);
  }
  // The node comes before the menu, which looks it up by id to offer and read the context menu
  // action.
  widget_info_label(widgets::NodeRole::text, text::caption_from_name(text), true);
  const ImGuiContext* ui = ImGui::GetCurrentContext();
  // The focus is read after ButtonBehavior, so a change made by this frame's click already counts.
  copy_context_menu({out.id, rect, ui->NavId == out.id, out.hovered}, text);
  if (full_text_tooltip) paint::hover_full_text(rect, paint::full_text_id({"copyable", key}), text);
  return out;
}

TextResponse readable_text(const widgets::RectF& rect, std::string_view key, std::string_view text) {
  TextResponse out;
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (!window) return out;
  const std::string id_key = fmt::format("readable:{}", key);
  out.id = window->GetID(id_key.c_str());
  const ImRect bb(rect.min_x, rect.min_y, rect.max_x, rect.max_y);
  ImGui::ItemSize(bb);
  // Kept out of keyboard navigation and given no button behaviour, so clicked stays false in the
  // answer.
  if (widgets::item_add(bb, out.id, nullptr, ImGuiItemFlags_NoNav)) out.hovered = ImGui::IsItemHovered();
  widget_info_label(widgets::NodeRole::text, text::caption_from_name(text), true);
  return out;
}

}  // namespace winui
