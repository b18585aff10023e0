/*
 * Opens and closes a borderless ImGui window as large as the display; both calls must get the same
 * style, or ImGui's style stack ends up unbalanced.
 */
#include "ui/window/whole_surface.h"

#include <imgui.h>

namespace window {

void begin_whole_surface(const char* id, int extra_flags, SurfaceStyle style) {
  const ImGuiIO& io = ImGui::GetIO();
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(io.DisplaySize);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  ImGui::Begin(id, nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings | extra_flags);
  // Begin has already taken the padding and border for this window.
  if (style == SurfaceStyle::begin_only) ImGui::PopStyleVar(2);
}

void end_whole_surface(SurfaceStyle style) {
  ImGui::End();
  if (style == SurfaceStyle::until_end) ImGui::PopStyleVar(2);
}

}  // namespace window
