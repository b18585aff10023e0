#include "windows/droptarget/x11_handles.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include "ui/window/window_shell.h"

namespace droptarget {

std::optional<X11Handles> x11_handles(std::uint64_t window_id) {
  SDL_Window* w = window::window_by_id(window_id);
  if (w == nullptr) return std::nullopt;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(w, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
  return X11Handles{info.info.x11.display, info.info.x11.window};
}

}  // namespace droptarget
