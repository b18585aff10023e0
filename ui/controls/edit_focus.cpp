#include "ui/controls/edit_focus.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>

#include "ui/window/window_shell.h"

namespace winui {

void focus_edit_box(const EditResponse& drawn) {
  ImGuiContext* ui = ImGui::GetCurrentContext();
  if (!ui || !ui->CurrentWindow || drawn.id == 0) return;
  if (ui->ActiveId != drawn.id) ImGui::SetActiveID(drawn.id, ui->CurrentWindow);
  ImGui::SetFocusID(drawn.id, ui->CurrentWindow);
  ImGui::FocusWindow(ui->CurrentWindow);
  // The box shows its caret from the next frame.
  window::repaint_after(std::chrono::milliseconds(0));
}

}  // namespace winui
