/*
 * Text reaches the toolkit's clipboard only when the guard, told of the off-screen test mode,
 * returns some.
 */
#include "windows/main/copy_text.h"

#include <imgui.h>

#include "ui/window/clipboard.h"
#include "windows/main/main_start.h"

namespace mainwin {

void copy_to_clipboard(std::string_view text) {
  const auto allowed = window::clipboard_guard(offscreen_test_mode(), text);
  if (allowed) ImGui::SetClipboardText(allowed->c_str());
}

}  // namespace mainwin
