/*
 * Steers the X input focus and the stacking order of SDL windows by talking to the X server
 * directly. Each function first asks x11_of for the display and window id, and leaves early when
 * there is none. Focus is set by the program itself, while stacking is only requested, through a
 * message to the root window that a window manager may act on. Nothing is remembered between
 * calls: focus and order are read afresh each time.
 */
#include "ui/window/internal/show_without_focus.h"

#include <SDL2/SDL.h>
#include <X11/Xatom.h>

#include <algorithm>
#include <vector>

#include "ui/window/internal/x11_window.h"

namespace window::internal {

std::optional<std::uint32_t> show_without_focus(SDL_Window* window, SDL_Window* parent,
                                                std::span<SDL_Window* const> ours) {
  const std::optional<X11Window> own = x11_of(window);
  Window before = None;
  int revert = RevertToParent;
  // Must be read before the window shows, or the earlier holder could no longer be told.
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
  // Three outcomes: the parent gets the focus back; None and PointerRoot are no windows, so they
  // are simply restored; any other holder leaves the focus with the new window. If a menu level
  // opens while another level, not its parent, has the focus, that level's SDL id is returned, for
  // hand_focus_back to use at closing.
  if (!to_owner && before != None && before != PointerRoot) {
    for (SDL_Window* w : ours) {
      const std::optional<X11Window> x = w != window ? x11_of(w) : std::nullopt;
      if (x && x->id == before) return SDL_GetWindowID(w);
    }
    return std::nullopt;
  }
  XSetInputFocus(own->display, before, revert, CurrentTime);
  // Xlib buffers requests, so without the flush this one could wait for a later call.
  XFlush(own->display);
  return std::nullopt;
}

void stack_under_focused(SDL_Window* window, SDL_Window* parent, std::span<SDL_Window* const> ours) {
  const std::optional<X11Window> own = x11_of(window);
  if (!own) return;
  Window focus = None;
  int revert = RevertToParent;
  XGetInputFocus(own->display, &focus, &revert);
  // With no real focus window, or the focus on this window itself, there is nothing to go under.
  if (focus == None || focus == PointerRoot || focus == own->id) return;
  const std::optional<X11Window> owner = x11_of(parent);
  if (owner && focus == owner->id) return;
  bool focus_ours = false;
  for (SDL_Window* w : ours) {
    const std::optional<X11Window> x = w != window ? x11_of(w) : std::nullopt;
    focus_ours = focus_ours || (x && x->id == focus);
  }
  // A window of another program is never used as the sibling.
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
  // The event goes to the root, where the window manager listens with these masks; the window to
  // move is named inside it.
  XSendEvent(own->display, DefaultRootWindow(own->display), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &e);
  XFlush(own->display);
}

bool stack_above(SDL_Window* window, std::span<SDL_Window* const> others) {
  const std::optional<X11Window> own = x11_of(window);
  // True ends the caller's asking, as no order can be read here.
  if (!own) return true;
  // The window manager's stacking order of its clients, bottom first.
  const Atom list = XInternAtom(own->display, "_NET_CLIENT_LIST_STACKING", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // The length counts 32-bit items, so up to 65536 windows are read. A missing property gives
  // another type and so counts as no list.
  const bool listed = XGetWindowProperty(own->display, DefaultRootWindow(own->display), list, 0, 65536, False, XA_WINDOW,
                                         &type, &format, &count, &after, &data) == Success &&
                      type == XA_WINDOW && format == 32;
  std::vector<Window> order;
  // Xlib returns format 32 data as an array of longs, the size of Window, whatever the width on
  // the wire.
  if (listed) order.assign(reinterpret_cast<Window*>(data), reinterpret_cast<Window*>(data) + count);
  if (data != nullptr) XFree(data);
  if (!listed) return true;
  const auto place = [&](Window w) { return std::find(order.begin(), order.end(), w); };
  const auto at = place(own->id);
  if (at == order.end()) return false;
  auto highest = order.end();
  for (SDL_Window* other : others) {
    const std::optional<X11Window> x = other != window ? x11_of(other) : std::nullopt;
    if (!x) continue;
    const auto there = place(x->id);
    // The end iterator stands for "none found yet". Later in the list is higher: with the order A,
    // own, B and others A and B, highest is B, above own, so a move is asked for. Once the order
    // is A, B, own, the check below returns true.
    if (there != order.end() && (highest == order.end() || there > highest)) highest = there;
  }
  if (highest == order.end() || highest < at) return true;
  // The window manager's restack request (source 2, as in stack_under_focused): just above it.
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = own->id;
  e.xclient.message_type = XInternAtom(own->display, "_NET_RESTACK_WINDOW", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = 2;
  e.xclient.data.l[1] = static_cast<long>(*highest);
  e.xclient.data.l[2] = Above;
  XSendEvent(own->display, DefaultRootWindow(own->display), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &e);
  XFlush(own->display);
  // The request is not yet carried out; only a later call that reads the new order can confirm it.
  return false;
}

SDL_Window* hand_focus_back(SDL_Window* window, std::span<SDL_Window* const> heirs) {
  const std::optional<X11Window> own = x11_of(window);
  if (!own) return nullptr;
  Window now = None;
  int revert = RevertToParent;
  XGetInputFocus(own->display, &now, &revert);
  // When the focus is elsewhere already, closing this window must not pull it away.
  if (now != own->id) return nullptr;
  for (SDL_Window* heir : heirs) {
    const std::optional<X11Window> x = heir != nullptr && heir != window ? x11_of(heir) : std::nullopt;
    if (!x) continue;
    // The focus only goes to a window on the screen: one hidden (the main window in the
    // notification area) would answer with an X error.
    XWindowAttributes attributes{};
    // The heirs are tried in the caller's order, and one that fails here just passes the turn to
    // the next.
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
  // Checked before the focus is set, since X answers a focus request for a window that is not
  // viewable with an error.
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
  // Compares the exact id, so focus on a child window inside this one counts as not held.
  return now == own->id;
}

}  // namespace window::internal
