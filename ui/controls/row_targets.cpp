/*
 * Gives download rows ids that depend only on the window and the index, so a pending node request
 * can be matched to a row without drawing it.
 */
#include "ui/controls/row_targets.h"

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/widgets/node_windows.h"

namespace winui {

std::uint32_t download_row_id(std::uint64_t index) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const ImGuiID seed = window ? window->GetID("download-row") : ImHashStr("download-row");
  // Hashes all 8 bytes of the index, so large indexes are not cut to an int first.
  return ImHashData(&index, sizeof index, seed);
}

std::pair<bool, std::uint64_t> row_action_target(std::uint64_t first, std::uint64_t count) {
  const widgets::NodeTable* table = widgets::current_nodes();
  if (!table) return {false, count};
  for (std::uint64_t i = first; i < count; ++i) {
    const std::uint32_t id = download_row_id(i);
    if (table->request(id, widgets::NodeAction::press) || table->request(id, widgets::NodeAction::scroll_into_view)) {
      return {true, i};
    }
  }
  return {false, count};
}

}  // namespace winui
