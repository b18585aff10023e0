/*
 * Gives controls stable ids and turns toolkit input into one answer per frame. A caller makes an
 * id with control_id and passes it with the painted rectangle to sense_control, which registers
 * the item, reads the pointer, settles the focus and lastly lets the focused control consume its
 * activation keys. That order matters, because the keys depend on the focus as the pointer left
 * it.
 */
#include "ui/controls/control_sense.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <utility>

#include "ui/widgets/frame_input.h"
#include "ui/widgets/item_add.h"
#include "ui/widgets/ui_state.h"

namespace winui {
namespace {

// NaN is caught first because converting it to an integer is undefined. Fractions are cut towards
// zero, so 12.9 gives 12. As a float the upper bound is 2147483648, one more than 32 signed bits
// hold, hence the wider result.
long long whole(float v) {
  if (std::isnan(v)) return 0;
  return static_cast<long long>(std::clamp(v, -2147483648.0f, 2147483647.0f));
}

}  // namespace

std::uint32_t control_id(std::string_view kind, float x, float y) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (!window) return 0;
  // Taking off the pane's origin keeps the id the same while scrolling: y = -30 with the origin at
  // -80 gives 50, as does y = 50 with the origin at 0.
  const auto [ox, oy] =
      widgets::ui_state().get_or<std::pair<float, float>>(widgets::state_id("pane-origin"), {0.0f, 0.0f});
  const std::string key = fmt::format("{}:{}:{}", kind, whole(x - ox), whole(y - oy));
  return window->GetID(key.c_str());
}

std::uint32_t control_id(std::string_view kind, std::string_view key) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (!window) return 0;
  const std::string text = fmt::format("{}:{}", kind, key);
  // Both ends are passed because the one-pointer form would stop at the first zero byte.
  return window->GetID(text.data(), text.data() + text.size());
}

ControlResponse sense_control(const widgets::RectF& r, std::uint32_t id, const SenseOptions& o) {
  ControlResponse out;
  out.id = id;
  ImGuiContext* ui = ImGui::GetCurrentContext();
  ImGuiWindow* window = ui ? ui->CurrentWindow : nullptr;
  // Zero is the toolkit's "no item", so nothing is registered for it.
  if (!window || id == 0) return out;
  const ImRect bb(ImVec2(r.min_x, r.min_y), ImVec2(r.max_x, r.max_y));
  ImGui::ItemSize(bb);
  // Tab stops are the toolkit's "inputable" items; a disabled control is none.
  const bool tab_stop = o.enabled && o.focusable;
  out.visible = widgets::item_add(bb, id, nullptr, tab_stop ? ImGuiItemFlags_Inputable : ImGuiItemFlags_NoTabStop);
  out.can_focus = tab_stop;
  if (o.enabled && out.visible) {
    // A control that takes no focus keeps the toolkit's focus where it was.
    out.clicked = ImGui::ButtonBehavior(bb, id, &out.hovered, &out.held, o.focusable ? 0 : ImGuiButtonFlags_NoNavFocus);
    if (o.focusable && ImGui::IsItemActivated() && ui->NavId != id) ImGui::SetFocusID(id, window);
  } else if (!o.enabled) {
    out.hovered = out.visible && ImGui::IsItemHovered();
  }
  if (!o.enabled && ui->NavId == id) {
    // Another item may be the active one, and its press must not be cut short.
    if (ui->ActiveId == id) ImGui::ClearActiveID();
    ui->NavId = 0;
  }
  out.focused = tab_stop && ui->NavId == id && ui->NavWindow == window;
  if (out.focused) {
    widgets::FrameInput& in = widgets::current_input();
    for (widgets::KeyPress& press : in.presses) {
      if (press.consumed) continue;
      const bool plain = !press.mods.alt && !press.mods.ctrl && !press.mods.shift && !press.mods.command;
      const bool space = press.key == widgets::Key::space && o.space_clicks;
      const bool enter = press.key == widgets::Key::enter && o.enter_clicks;
      if (plain && (space || enter)) {
        // Two presses in one frame are both consumed but make a single click. Presses with a
        // modifier stay for other handlers.
        press.consumed = true;
        out.clicked = true;
      }
    }
  }
  return out;
}

void focus_control(std::uint32_t id) {
  ImGuiContext* ui = ImGui::GetCurrentContext();
  if (!ui || !ui->CurrentWindow || id == 0) return;
  ImGui::SetFocusID(id, ui->CurrentWindow);
  // Set after SetFocusID, which can itself turn the highlight off.
  ui->NavDisableHighlight = false;
}

}  // namespace winui
