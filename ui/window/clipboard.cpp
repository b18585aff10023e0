/*
 * Routes each copy through one guard, so test mode logs the text and leaves SDL's clipboard alone.
 */
#include "ui/window/clipboard.h"

#include <SDL2/SDL.h>

#include "core/log.h"

namespace window {

std::optional<std::string> clipboard_guard(bool test_mode, std::string_view text) {
  if (!test_mode) return std::string(text);
  logging::get("zarodownload").info("clipboard (off-screen, not copied): {}", text);
  return std::nullopt;
}

bool copy_to_system_clipboard(bool test_mode, std::string_view text) {
  auto guarded = clipboard_guard(test_mode, text);
  if (!guarded) return true;
  // SDL returns 0 on success and needs a null-terminated string.
  return SDL_SetClipboardText(guarded->c_str()) == 0;
}

}  // namespace window
