#include "ui/controls/updown_buttons.h"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>

#include "ui/controls/press_repeat.h"
#include "ui/paint/primitives.h"
#include "ui/text/ui_translation.h"
#include "ui/theme/apply_theme.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/access_nodes.h"
#include "ui/widgets/item_add.h"
#include "ui/window/zoom.h"

namespace winui {

int updown_buttons(const widgets::RectF& logical, bool enabled, std::string_view salt) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (!window) return 0;
  // The box that owns the buttons stays the toolkit's last item: a caller naming "the control
  // drawn last" names the box, not its Decrease button.
  const ImGuiLastItemData owner = ImGui::GetCurrentContext()->LastItemData;
  const float zoom = window::zoom_factor();
  const float split = logical.min_y + std::floor((logical.max_y - logical.min_y) / zoom / 2) * zoom;
  const theme::ThemePalette& palette = theme::current_palette();
  const theme::Theme& t = theme::current_theme();
  int step = 0;
  for (int half = 0; half < 2; ++half) {
    const widgets::RectF part =
        widgets::mirror_rect(half == 0 ? widgets::RectF{logical.min_x, logical.min_y, logical.max_x, split}
                                       : widgets::RectF{logical.min_x, split, logical.max_x, logical.max_y});
    const std::string key = fmt::format("updown-light:{}:{}", salt, half);
    const ImGuiID id = window->GetID(key.c_str());
    const ImRect bb(ImVec2(part.min_x, part.min_y), ImVec2(part.max_x, part.max_y));
    widgets::item_add(bb, id, nullptr, enabled ? 0 : ImGuiItemFlags_Disabled);
    bool hovered = false, held = false;
    if (enabled) {
      ImGui::ButtonBehavior(bb, id, &hovered, &held);
    } else {
      hovered = ImGui::IsItemHovered();
    }
    winui::widget_info_label(widgets::NodeRole::button, text::translate(half == 0 ? "Increase" : "Decrease"), enabled);

    if (enabled && (held || hovered)) {
      const float inset = zoom;
      window->DrawList->AddRectFilled(
          ImVec2(part.min_x + inset, part.min_y + inset), ImVec2(part.max_x - inset, part.max_y - inset),
          palette::straight_rgba(palette[held ? theme::Role::subtle_pressed : theme::Role::subtle_hot]),
          theme::corner_radius(t.sizes[theme::Size::radius_part]));
    }
    const float cx = (part.min_x + part.max_x) / 2, cy = (part.min_y + part.max_y) / 2;
    const float w = 3 * zoom, h = 1.5f * zoom;
    const ImU32 colour = palette::straight_rgba(palette[enabled ? theme::Role::text : theme::Role::chevron_disabled]);
    if (half == 0) {
      window->DrawList->AddTriangleFilled(ImVec2(cx - w, cy + h), ImVec2(cx + w, cy + h), ImVec2(cx, cy - h), colour);
    } else {
      window->DrawList->AddTriangleFilled(ImVec2(cx - w, cy - h), ImVec2(cx, cy + h), ImVec2(cx + w, cy - h), colour);
    }
    const bool fired = enabled && (press_repeat({id, held, hovered}) || press_requested(id));
    if (fired) step = half == 0 ? +1 : -1;
  }
  ImGui::GetCurrentContext()->LastItemData = owner;
  return step;
}

}  // namespace winui
