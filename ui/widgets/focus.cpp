#include "ui/widgets/focus.h"

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/widgets/item_add.h"
#include "ui/widgets/ui_state.h"

namespace widgets {

bool focus_is_free(ImGuiContext* ui) { return ui->ActiveId == 0; }
bool some_focus(ImGuiContext* ui) { return !focus_is_free(ui); }

bool focus_left(ImGuiContext* ui, ToolkitId widget) {
  return widget != 0 && ui->ActiveId == 0 && ui->ActiveIdPreviousFrame == widget;
}

ToolkitId tab_focus_id(ImGuiContext* ui, int n) {
  ImGuiWindow* window = ui->CurrentWindow;
  if (!window) return 0;
  // The id the button gets inside PushID("opt-tab") and PushID(n).
  return ImHashData(&n, sizeof n, window->GetIDNoKeepAlive("opt-tab"));
}

void request_tab_focus(ImGuiContext* ui, int n) {
  ImGuiWindow* window = ui->CurrentWindow;
  const ToolkitId id = tab_focus_id(ui, n);
  if (!window || id == 0 || ui->NavId == id) return;
  ImGuiContext* before = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(ui);
  ImGui::SetFocusID(id, window);
  // Focus moved by the program, as by the keyboard: the focus mark shows on the new tab.
  ui->NavJustMovedToId = id;
  ui->NavDisableHighlight = false;
  ImGui::SetCurrentContext(before);
}

void tab_on_from_focus(ImGuiContext* ui) {
  if (!ui || !ui->NavWindow || ui->NavId == 0) return;
  const bool tabbing = ui->NavMoveScoringItems && (ui->NavMoveFlags & ImGuiNavMoveFlags_Tabbing) != 0;
  // 0 is the toolkit's "start from the first": it means that only when nothing has the focus.
  if (tabbing && ui->NavTabbingDir == 0) ui->NavTabbingDir = +1;
}

void keep_some_focus(ImGuiContext* ui) {
  if (!ui) return;
  ImGuiWindow* window = ui->CurrentWindow;
  if (!window || ui->NavWindow != window) return;
  // No focus at all is a dialog's own choice (its default button shows the focus mark until a key
  // moves it, and a long text is read from its top); a focus on a control drawn in this frame stays,
  // and so does one that never reached a control (an opening choice the growing window moved). A
  // box being typed in reached its control too: it goes with it (its page changed) once the
  // toolkit let it go.
  UiState& state = ui_state();
  const WidgetId seen = state_id("focus-seen");
  if (ui->NavIdIsAlive) state.set<std::uint32_t>(seen, ui->NavId);
  if (ui->ActiveId != 0 || ui->NavMoveScoringItems) return;
  // The toolkit's own choice of an opening focus is on its way.
  if (ui->NavInitRequest || ui->NavInitResultId != 0) return;
  if (ui->NavId == 0 || ui->NavIdIsAlive || state.get_or<std::uint32_t>(seen, 0) != ui->NavId) return;
  const FrameTabStops& stops = t_frame_tab_stops;
  if (stops.ui != ui || stops.window != window || stops.frame != ui->FrameCount) return;
  const ImGuiID to = stops.heir != 0 ? stops.heir : stops.first_opening != 0 ? stops.first_opening : stops.first;
  if (to == 0) return;
  ImGuiContext* before = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(ui);
  ImGui::SetFocusID(to, window);
  ImGui::SetCurrentContext(before);
}

void keep_focus_given(ImGuiContext* ui) {
  // The opening choice began with no focus; a focus there now was given in this frame.
  if (ui && ui->NavInitResultId != 0 && ui->NavId != 0) {
    ui->NavInitResultId = 0;
    ui->NavInitRequest = false;
  }
}

}  // namespace widgets
