#include "ui/window/internal/show_without_focus.h"

#include <SDL2/SDL.h>

#include "ui/window/internal/x11_window.h"

namespace window::internal {

std::optional<std::uint32_t> show_without_focus(SDL_Window* window, SDL_Window* parent,
                                                std::span<SDL_Window* const> ours) {
  const std::optional<X11Window> own = x11_of(window);
  Window before = None;
  int revert = RevertToParent;
  if (own) XGetInputFocus(own->display, &before, &revert);
  SDL_ShowWindow(window);
  if (!own) return std::nullopt;
  Window now = None;
  int now_revert = RevertToParent;
  XGetInputFocus(own->display, &now, &now_revert);
  if (now != own->id) return std::nullopt;  // a window manager decides, and left the focus alone
  // Only windows known to be alive get it back: a focus on a window gone meanwhile would be an
  // X error.
  const std::optional<X11Window> owner = x11_of(parent);
  const bool to_owner = owner && before == owner->id;
  if (!to_owner && before != None && before != PointerRoot) {
    for (SDL_Window* w : ours) {
      const std::optional<X11Window> x = w != window ? x11_of(w) : std::nullopt;
      if (x && x->id == before) return SDL_GetWindowID(w);
    }
    return std::nullopt;
  }
  XSetInputFocus(own->display, before, revert, CurrentTime);
  XFlush(own->display);
  return std::nullopt;
}

void stack_under_focused(SDL_Window* window, SDL_Window* parent, std::span<SDL_Window* const> ours) {
  const std::optional<X11Window> own = x11_of(window);
  if (!own) return;
  Window focus = None;
  int revert = RevertToParent;
  XGetInputFocus(own->display, &focus, &revert);
  if (focus == None || focus == PointerRoot || focus == own->id) return;
  const std::optional<X11Window> owner = x11_of(parent);
  if (owner && focus == owner->id) return;
  bool focus_ours = false;
  for (SDL_Window* w : ours) {
    const std::optional<X11Window> x = w != window ? x11_of(w) : std::nullopt;
    focus_ours = focus_ours || (x && x->id == focus);
  }
  if (!focus_ours) return;
  // The window manager's restack request (source 2: the user's own arrangement, which window
  // managers honour without a focus-stealing check): this window just below the focused one.
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = own->id;
  e.xclient.message_type = XInternAtom(own->display, "_NET_RESTACK_WINDOW", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = 2;
  e.xclient.data.l[1] = static_cast<long>(focus);
  e.xclient.data.l[2] = Below;
  XSendEvent(own->display, DefaultRootWindow(own->display), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &e);
  XFlush(own->display);
}

SDL_Window* hand_focus_back(SDL_Window* window, std::span<SDL_Window* const> heirs) {
  const std::optional<X11Window> own = x11_of(window);
  if (!own) return nullptr;
  Window now = None;
  int revert = RevertToParent;
  XGetInputFocus(own->display, &now, &revert);
  if (now != own->id) return nullptr;
  for (SDL_Window* heir : heirs) {
    const std::optional<X11Window> x = heir != nullptr && heir != window ? x11_of(heir) : std::nullopt;
    if (!x) continue;
    // The focus only goes to a window on the screen: one hidden (the main window in the
    // notification area) would answer with an X error.
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(own->display, x->id, &attributes) == 0 || attributes.map_state != IsViewable) continue;
    XSetInputFocus(own->display, x->id, RevertToParent, CurrentTime);
    XFlush(own->display);
    return heir;
  }
  return nullptr;
}

bool take_focus_when_shown(SDL_Window* window) {
  const std::optional<X11Window> own = x11_of(window);
  if (!own) return false;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(own->display, own->id, &attributes) == 0 || attributes.map_state != IsViewable) return false;
  SDL_RaiseWindow(window);
  XSetInputFocus(own->display, own->id, RevertToParent, CurrentTime);
  XFlush(own->display);
  return true;
}

bool holds_input_focus(SDL_Window* window) {
  const std::optional<X11Window> own = x11_of(window);
  if (!own) return false;
  Window now = None;
  int revert = RevertToParent;
  XGetInputFocus(own->display, &now, &revert);
  return now == own->id;
}

}  // namespace window::internal
