/*
 * Paints a sunken one-line field and makes it an ImGui item that can be pressed and focused, in
 * one call per frame. The text is fitted and painted first; the item is then added under an id
 * made from the salt, and the focus read from it feeds the accessibility node, the focus mark and
 * the copy menu. The copy menu and the tooltip get the whole text, the painting and the node's
 * shown text the fitted one.
 */
#include "ui/controls/readonly_field.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <fmt/format.h>
#include <string>

#include "ui/controls/context_menus.h"
#include "ui/controls/frame_focus.h"
#include "ui/paint/full_text.h"
#include "ui/paint/primitives.h"
#include "ui/text/caption.h"
#include "ui/text/elide.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/access_nodes.h"
#include "ui/widgets/item_add.h"
#include "ui/widgets/node_windows.h"
#include "ui/widgets/ui_state.h"

namespace winui {

std::string isolate_left_to_right(std::string_view text) { return fmt::format("\u2066{}\u2069", text); }

FieldResponse readonly_field(text::TextPainter& tp, const widgets::RectF& logical, std::string_view text, bool ltr_content,
                             std::string_view salt, float scale) {
  FieldResponse out;
  ImGuiContext* ui = ImGui::GetCurrentContext();
  ImGuiWindow* window = ui ? ui->CurrentWindow : nullptr;
  if (!window) return out;
  const bool rtl = widgets::in_mirror_span();
  const widgets::RectF r = widgets::mirror_rect(logical);
  const paint::Painter p{window->DrawList, ImGui::GetIO().DisplayFramebufferScale.x};
  paint::sunken_frame(p, r, paint::FieldState::read_only);

  // The text from 5 inside the field, cut to its width less 9.
  const float room = (r.max_x - r.min_x) - 9 * scale;
  std::string shown = tp.width(text) > room ? text::elide_to_width(tp.measure(), text, room) : std::string(text);
  // Compared before the isolate marks go on, or a marked text that fits would count as cut and get
  // the tooltip.
  out.cut = shown != text;
  if (ltr_content && rtl) shown = isolate_left_to_right(shown);
  const float height = (r.max_y - r.min_y) / scale;
  // At scale 1 a field 22 high gives floor(14 / 2) + 7 = 14, so the text is painted at min_y + 13.
  const float y = r.min_y + (std::floor((height - 8) / 2) + 7) * scale;
  text::Rect painted{};
  {
    // `r` is mirrored already, so x is a final window position that must not be mirrored again.
    // The block ends this scope before frame_focus is handed the logical rectangle.
    widgets::MirrorScope plain(0, 0, false);
    const float x = rtl ? r.max_x - 5 * scale - tp.width(shown) : r.min_x + 5 * scale;
    painted = tp.paint(window->DrawList, std::round(x), y - 1, shown, theme::current_palette()[theme::Role::text], rtl, false);
  }

  const std::string key = fmt::format("readonly:{}", salt);
  out.id = window->GetID(key.c_str());
  const ImRect bb(ImVec2(r.min_x, r.min_y), ImVec2(r.max_x, r.max_y));
  ImGui::ItemSize(bb);
  if (widgets::item_add(bb, out.id)) {
    bool held = false;
    out.clicked = ImGui::ButtonBehavior(bb, out.id, &out.hovered, &held, ImGuiButtonFlags_MouseButtonLeft);
    // A press gives it the focus, so that the text can be copied with Ctrl+C.
    if (ImGui::IsItemActivated() && ui->NavId != out.id) ImGui::SetFocusID(out.id, window);
  }
  // Read after the press is handled, so a field focused by this frame's click shows its mark at
  // once.
  out.focused = ui->NavId == out.id && ui->NavWindow == window;
  widget_info_label(widgets::NodeRole::text, text::caption_from_name(text), true);
  set_node_value(out.id, text);
  if (widgets::NodeTable* table = widgets::current_nodes()) {
    if (widgets::Node* node = table->recorded(out.id)) {
      node->focused = out.focused;
      node->text = std::string(shown);
    }
  }
  if (out.focused) frame_focus(p, logical);
  copy_context_menu({out.id, r, out.focused, out.hovered}, text);
  if (out.cut) {
    paint::hover_full_text(widgets::RectF{painted.left, painted.top, painted.right, painted.bottom},
                           paint::full_text_id({"readonly", salt}), text);
  }
  return out;
}

}  // namespace winui
