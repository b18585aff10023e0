#include "ui/controls/icon_button.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "ui/controls/button_face.h"
#include "ui/paint/full_text.h"
#include "ui/text/ui_translation.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/access_nodes.h"
#include "ui/widgets/node_windows.h"
#include "ui/widgets/ui_state.h"
#include "ui/window/zoom.h"

namespace winui {

ControlResponse icon_button(const widgets::RectF& rect, std::string_view key, bool enabled, std::string_view english) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (!window) return {};
  const float unit = window::points_to_pixels(1);
  const std::string caption(text::translate(english));
  const std::uint32_t id = control_id("icon-button-light", key);
  ControlResponse r = sense_control(rect, id, {.enabled = enabled, .enter_clicks = true});
  winui::widget_info_label(widgets::NodeRole::button, caption, enabled);
  if (widgets::NodeTable* table = widgets::current_nodes()) {
    if (widgets::Node* node = table->recorded(id)) node->focused = r.focused;
  }
  if (enabled && press_requested(id)) r.clicked = true;
  if (!r.visible) return r;

  const paint::Painter p{window->DrawList, ImGui::GetIO().DisplayFramebufferScale.x};
  const ButtonKind kind = enabled ? ButtonKind::normal : ButtonKind::disabled;
  const ControlState state = control_state(!enabled, r.held && r.hovered, r.hovered);
  paint_button_face(p, rect, kind, state, button_colors(kind, state), FaceShape::icon);
  if (r.focused) {
    paint::focus_rect(p, {rect.min_x + 2 * unit, rect.min_y + 2 * unit, rect.max_x - 2 * unit, rect.max_y - 2 * unit},
                      theme::current_theme().sizes[theme::Size::radius] * unit,
                      widgets::update_keyboard_in_use(window->RootWindow->ID));
  }
  paint::hover_full_text(rect, id, caption);
  return r;
}

}  // namespace winui
