/*
 * Gets a window's native X11 handles from SDL, setting the struct's version first because SDL
 * checks it before filling anything in.
 */
#include "ui/window/internal/x11_window.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

namespace window::internal {

std::optional<X11Window> x11_of(SDL_Window* window) {
  if (!window) return std::nullopt;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
  return X11Window{info.info.x11.display, info.info.x11.window};
}

}  // namespace window::internal
