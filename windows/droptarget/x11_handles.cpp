/*
 * Looks up a shell window through SDL to get its X11 connection and window, and uses those to ask
 * the X server for the pointer.
 */
#include "windows/droptarget/x11_handles.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include "ui/window/window_shell.h"

namespace droptarget {

std::optional<X11Handles> x11_handles(std::uint64_t window_id) {
  SDL_Window* w = window::window_by_id(window_id);
  if (w == nullptr) return std::nullopt;
  SDL_SysWMinfo info;
  // SDL requires the version to be filled in before the call and fails without it.
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(w, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
  return X11Handles{info.info.x11.display, info.info.x11.window};
}

std::optional<std::pair<int, int>> pointer_on_screen(std::uint64_t window_id) {
  const auto x = x11_handles(window_id);
  if (!x) return std::nullopt;
  ::Window root = 0, child = 0;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  // False means that the pointer is on another X screen.
  if (!XQueryPointer(x->display, x->window, &root, &child, &rx, &ry, &wx, &wy, &mask)) return std::nullopt;
  return std::pair{rx, ry};
}

}  // namespace droptarget
