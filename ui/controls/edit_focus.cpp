/*
 * Makes a box already drawn the toolkit's active widget and navigation focus; without a current
 * window or an id it does nothing.
 */
#include "ui/controls/edit_focus.h"

#include <imgui.h>
#include <imgui_internal.h>

namespace winui {

void focus_edit_box(const EditResponse& box) {
  ImGuiContext* ui = ImGui::GetCurrentContext();
  ImGuiWindow* window = ui ? ui->CurrentWindow : nullptr;
  if (window == nullptr || box.id == 0) return;
  if (ui->ActiveId != box.id) ImGui::SetActiveID(box.id, window);
  ImGui::SetFocusID(box.id, window);
  ImGui::FocusWindow(window);
}

}  // namespace winui
