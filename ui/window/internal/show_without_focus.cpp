#include "ui/window/internal/show_without_focus.h"

#include <SDL2/SDL.h>

#include <optional>

#include "ui/window/internal/x11_window.h"

namespace window::internal {

void show_without_focus(SDL_Window* window, SDL_Window* parent) {
  const std::optional<X11Window> own = x11_of(window);
  Window before = None;
  int revert = RevertToParent;
  if (own) XGetInputFocus(own->display, &before, &revert);
  SDL_ShowWindow(window);
  if (!own) return;
  Window now = None;
  int now_revert = RevertToParent;
  XGetInputFocus(own->display, &now, &now_revert);
  if (now != own->id) return;  // a window manager decides, and left the focus alone
  // Only windows known to be alive get it back: a focus on a window gone meanwhile would be an
  // X error.
  const std::optional<X11Window> owner = x11_of(parent);
  const bool to_owner = owner && before == owner->id;
  if (!to_owner && before != None && before != PointerRoot) return;
  XSetInputFocus(own->display, before, revert, CurrentTime);
  XFlush(own->display);
}

}  // namespace window::internal
