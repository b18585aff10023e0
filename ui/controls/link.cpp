#include "ui/controls/link.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "ui/controls/control_sense.h"
#include "ui/paint/primitives.h"
#include "ui/text/ui_translation.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/access_nodes.h"
#include "ui/widgets/mirror.h"
#include "ui/widgets/node_windows.h"
#include "ui/widgets/ui_state.h"
#include "ui/window/zoom.h"

namespace winui {

bool link(text::TextPainter& tp, float x, float baseline_y, std::string_view english, std::string_view key) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (!window) return false;
  const float unit = window::points_to_pixels(1);
  const paint::Painter p{window->DrawList, ImGui::GetIO().DisplayFramebufferScale.x};
  const std::string caption(text::translate(english));
  const palette::Colour colour = theme::current_palette()[theme::Role::link];
  // The painter mirrors x in the span; the rectangle it returns is where the text went.
  const text::Rect t = tp.paint(p.list, x, baseline_y - unit, caption, colour, widgets::in_mirror_span(), false);
  const widgets::RectF rect{t.left, t.top, t.right, t.bottom};

  const std::uint32_t id = control_id("link", key);
  // Enter follows the focused link as Space does (and is taken, so the dialog's own Enter rule
  // does not answer as well).
  ControlResponse r = sense_control(rect, id, {.enter_clicks = true});
  winui::widget_info_label(widgets::NodeRole::link, caption, true);
  if (widgets::NodeTable* table = widgets::current_nodes()) {
    if (widgets::Node* node = table->recorded(id)) node->focused = r.focused;
  }
  if (press_requested(id)) r.clicked = true;
  if (r.hovered) {
    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    paint::fill_rect_snapped(p, {rect.min_x, rect.max_y, rect.max_x, rect.max_y + unit}, colour);
  }
  if (r.focused) {
    paint::focus_rect(p, {rect.min_x - 2 * unit, rect.min_y - 2 * unit, rect.max_x + 2 * unit, rect.max_y + 2 * unit},
                      theme::current_theme().sizes[theme::Size::radius] * unit,
                      widgets::update_keyboard_in_use(window->RootWindow->ID));
  }
  return r.clicked;
}

}  // namespace winui
