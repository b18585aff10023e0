#include "ui/window/window_kind.h"

#include <SDL2/SDL.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "ui/window/internal/x11_window.h"

namespace window {

std::string_view x11_window_type(WindowKind kind) {
  switch (kind) {
    case WindowKind::main: return "_NET_WM_WINDOW_TYPE_NORMAL";
    case WindowKind::dialog:
    case WindowKind::modal_dialog: return "_NET_WM_WINDOW_TYPE_DIALOG";
    case WindowKind::popup: return "_NET_WM_WINDOW_TYPE_POPUP_MENU";
    case WindowKind::tool: return "_NET_WM_WINDOW_TYPE_UTILITY";
  }
  return "_NET_WM_WINDOW_TYPE_NORMAL";
}

void set_window_kind(SDL_Window* window, WindowKind kind, SDL_Window* parent) {
  if (parent) SDL_SetWindowModalFor(window, parent);  // WM_TRANSIENT_FOR on X11
  const auto x = internal::x11_of(window);
  if (!x) return;
  const Atom type_property = XInternAtom(x->display, "_NET_WM_WINDOW_TYPE", False);
  Atom type = XInternAtom(x->display, x11_window_type(kind).data(), False);
  XChangeProperty(x->display, x->id, type_property, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&type), 1);
  if (kind == WindowKind::modal_dialog) {
    // Beside whatever states SDL set when it made the window.
    const Atom state_property = XInternAtom(x->display, "_NET_WM_STATE", False);
    Atom modal = XInternAtom(x->display, "_NET_WM_STATE_MODAL", False);
    XChangeProperty(x->display, x->id, state_property, XA_ATOM, 32, PropModeAppend,
                    reinterpret_cast<const unsigned char*>(&modal), 1);
  }
  XFlush(x->display);
}

}  // namespace window
