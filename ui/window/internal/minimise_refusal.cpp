#include "ui/window/internal/minimise_refusal.h"

#include <algorithm>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "ui/window/internal/x11_window.h"

namespace window::internal {
namespace {

// The 32-bit items of a window's property of `type` (none when it is not set).
std::vector<unsigned long> property_items(const X11Window& x, const char* name, Atom type) {
  const Atom property = XInternAtom(x.display, name, False);
  Atom got = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> items;
  if (XGetWindowProperty(x.display, x.id, property, 0, 64, False, type, &got, &format, &count, &after, &data) ==
          Success &&
      data) {
    // Xlib hands 32-bit items over as longs.
    if (format == 32) items.assign(reinterpret_cast<const unsigned long*>(data), reinterpret_cast<const unsigned long*>(data) + count);
    XFree(data);
  }
  return items;
}

bool has_iconic_state(const X11Window& x) {
  const auto state = property_items(x, "WM_STATE", XInternAtom(x.display, "WM_STATE", False));
  return !state.empty() && state.front() == IconicState;
}

bool has_hidden_state(const X11Window& x) {
  const auto states = property_items(x, "_NET_WM_STATE", XA_ATOM);
  return std::ranges::find(states, XInternAtom(x.display, "_NET_WM_STATE_HIDDEN", False)) != states.end();
}

// A request about the window to the window manager, which reads it on the root window (EWMH).
void ask_window_manager(const X11Window& x, const char* request, long a, long b, long c) {
  XEvent message{};
  message.xclient.type = ClientMessage;
  message.xclient.window = x.id;
  message.xclient.message_type = XInternAtom(x.display, request, False);
  message.xclient.format = 32;
  message.xclient.data.l[0] = a;
  message.xclient.data.l[1] = b;
  message.xclient.data.l[2] = c;
  XSendEvent(x.display, DefaultRootWindow(x.display), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &message);
}

// As a pager asks: the window manager takes the window out of its hidden state and maps it, and
// leaves the focus alone; then the window's own map request, for managers that wait for one.
void deiconify(const X11Window& x) {
  constexpr long kRemove = 0;
  ask_window_manager(x, "_NET_WM_STATE", kRemove,
                     static_cast<long>(XInternAtom(x.display, "_NET_WM_STATE_HIDDEN", False)), 0);
  XMapWindow(x.display, x.id);
}

// The window manager is to give the window the keyboard focus once it is on the screen again
// (SDL raises only windows it counts as shown). Asked as the user's own choice, as a pager passes
// it on: the person's click on Minimise, or the program's own focus, is what is given back.
void activate(const X11Window& x) {
  constexpr long kUsersChoice = 2;
  ask_window_manager(x, "_NET_ACTIVE_WINDOW", kUsersChoice, CurrentTime, 0);
}

}  // namespace

bool iconified(SDL_Window* window) {
  const auto x = x11_of(window);
  return x && (has_iconic_state(*x) || has_hidden_state(*x));
}

void refuse_minimise(SDL_Window* dialog, SDL_Window* main, bool focus) {
  const auto d = x11_of(dialog);
  if (!d) return;
  // A main window the program hid (to the notification area) stays hidden.
  if (const auto m = main ? x11_of(main) : std::nullopt; m && iconified(main)) deiconify(*m);
  deiconify(*d);
  if (focus) activate(*d);
  XFlush(d->display);
}

}  // namespace window::internal
