#include "ui/window/internal/minimise_refusal.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "ui/window/internal/x11_window.h"

namespace window::internal {
namespace {

bool has_iconic_state(const X11Window& x) {
  const Atom wm_state = XInternAtom(x.display, "WM_STATE", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool iconic = false;
  if (XGetWindowProperty(x.display, x.id, wm_state, 0, 2, False, wm_state, &type, &format, &count, &after, &data) ==
          Success &&
      data) {
    iconic = format == 32 && count >= 1 && reinterpret_cast<const long*>(data)[0] == IconicState;
    XFree(data);
  }
  return iconic;
}

bool has_hidden_state(const X11Window& x) {
  const Atom net_state = XInternAtom(x.display, "_NET_WM_STATE", False);
  const Atom hidden = XInternAtom(x.display, "_NET_WM_STATE_HIDDEN", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool found = false;
  if (XGetWindowProperty(x.display, x.id, net_state, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &data) ==
          Success &&
      data) {
    const Atom* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; format == 32 && i < count; ++i) found = found || atoms[i] == hidden;
    XFree(data);
  }
  return found;
}

// As a pager asks: the window manager takes the window out of its hidden state and maps it, and
// leaves the focus alone; then the window's own map request, for managers that wait for one.
void deiconify(const X11Window& x) {
  XEvent message{};
  message.xclient.type = ClientMessage;
  message.xclient.window = x.id;
  message.xclient.message_type = XInternAtom(x.display, "_NET_WM_STATE", False);
  message.xclient.format = 32;
  message.xclient.data.l[0] = 0;  // remove
  message.xclient.data.l[1] = static_cast<long>(XInternAtom(x.display, "_NET_WM_STATE_HIDDEN", False));
  message.xclient.data.l[3] = 1;  // a normal application
  XSendEvent(x.display, DefaultRootWindow(x.display), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &message);
  XMapWindow(x.display, x.id);
}

// The window manager is to give the window the keyboard focus once it is on the screen again
// (SDL raises only windows it counts as shown).
void activate(const X11Window& x) {
  XEvent message{};
  message.xclient.type = ClientMessage;
  message.xclient.window = x.id;
  message.xclient.message_type = XInternAtom(x.display, "_NET_ACTIVE_WINDOW", False);
  message.xclient.format = 32;
  message.xclient.data.l[0] = 2;  // the user's own choice, as a pager passes it on
  message.xclient.data.l[1] = CurrentTime;
  XSendEvent(x.display, DefaultRootWindow(x.display), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &message);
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
