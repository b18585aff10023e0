/*
 * Reads and sets Dear ImGui's active and focused ids directly, through its internal header.
 */
#include "windows/adddlg/dialog_focus.h"

#include <imgui.h>
#include <imgui_internal.h>

namespace adddlg {

bool nothing_focused() {
  const ImGuiContext* g = ImGui::GetCurrentContext();
  return g != nullptr && g->ActiveId == 0 && g->NavId == 0;
}

void focus_box(widgets::NodeId id) {
  ImGuiContext* g = ImGui::GetCurrentContext();
  // Zero is ImGui's id for no control, so it cannot take the focus.
  if (g == nullptr || g->CurrentWindow == nullptr || id == 0) return;
  ImGuiWindow* window = g->CurrentWindow;
  if (g->ActiveId != id) ImGui::SetActiveID(id, window);
  ImGui::SetFocusID(id, window);
}

}  // namespace adddlg
