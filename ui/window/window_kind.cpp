/*
 * Tells the window manager about a window by writing X11 properties on it: its type, its modal
 * state, the actions it offers and whether it may take the focus. Two per-thread maps keep what
 * has to be written again later: the chosen actions, for when the frame changes, and the full
 * protocol list, for when a window shown without the focus may have it. Each function that talks
 * to X does nothing, or answers false, when the SDL window has no X11 handle.
 */
#include "ui/window/window_kind.h"

#include <SDL2/SDL.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <map>
#include <vector>

#include "ui/window/internal/x11_window.h"

namespace window {
namespace {

// The Motif window manager hints' layout and bits, which window managers still read.
constexpr unsigned long kMwmHintsFunctions = 1UL << 0, kMwmHintsDecorations = 1UL << 1;
constexpr unsigned long kMwmFuncResize = 1UL << 1, kMwmFuncMove = 1UL << 2, kMwmFuncMinimize = 1UL << 3,
                        kMwmFuncMaximize = 1UL << 4, kMwmFuncClose = 1UL << 5;
constexpr unsigned long kMwmDecorBorder = 1UL << 1, kMwmDecorResizeH = 1UL << 2, kMwmDecorTitle = 1UL << 3,
                        kMwmDecorMenu = 1UL << 4, kMwmDecorMinimize = 1UL << 5, kMwmDecorMaximize = 1UL << 6;
// Xlib takes properties of format 32 as arrays of long, even where a long has 64 bits, so the five
// fields are longs and the write below passes a count of 5.
struct MwmHints {
  unsigned long flags, functions, decorations;
  long input_mode;
  unsigned long status;
};

// Keyed by the window's address: entries must go when the window closes, or a later window at the
// same address would inherit them.
thread_local std::map<SDL_Window*, WindowActions> t_actions;
// The WM_PROTOCOLS of the windows shown without the focus, until they may take it.
thread_local std::map<SDL_Window*, std::vector<Atom>> t_held_protocols;

void write_actions(SDL_Window* window, WindowActions actions) {
  const auto x = internal::x11_of(window);
  if (!x) return;
  // The frame is read from SDL's flags at each write, so the same actions give other decorations
  // once the window gains or loses its frame.
  const MotifHints h = motif_hints(actions, (SDL_GetWindowFlags(window) & SDL_WINDOW_BORDERLESS) == 0);
  MwmHints hints{kMwmHintsFunctions | kMwmHintsDecorations, h.functions, h.decorations, 0, 0};
  const Atom property = XInternAtom(x->display, "_MOTIF_WM_HINTS", False);
  XChangeProperty(x->display, x->id, property, property, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&hints), 5);
  XFlush(x->display);
}

}  // namespace

// The names are string literals and so end in a null, which set_window_kind relies on when it
// hands data() to Xlib.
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
    // Appending keeps the states already in the list; replacing would drop them.
    XChangeProperty(x->display, x->id, state_property, XA_ATOM, 32, PropModeAppend,
                    reinterpret_cast<const unsigned char*>(&modal), 1);
  }
  XFlush(x->display);
}

// Moving and closing are offered whatever the actions. With a frame, a window that neither resizes
// nor minimises gets functions 4 + 32 = 36 and decorations 2 + 8 + 16 = 26; with both actions they
// are 62 and 126.
MotifHints motif_hints(WindowActions actions, bool bordered) {
  MotifHints h;
  h.functions = kMwmFuncMove | kMwmFuncClose;
  if (actions.resize) h.functions |= kMwmFuncResize | kMwmFuncMaximize;
  if (actions.minimise) h.functions |= kMwmFuncMinimize;
  // Without a frame the decorations stay 0, which write_actions still marks as set, so the window
  // manager is told to draw none.
  if (!bordered) return h;
  h.decorations = kMwmDecorBorder | kMwmDecorTitle | kMwmDecorMenu;
  if (actions.resize) h.decorations |= kMwmDecorResizeH | kMwmDecorMaximize;
  if (actions.minimise) h.decorations |= kMwmDecorMinimize;
  return h;
}

void set_window_actions(SDL_Window* window, WindowActions actions) {
  if (!window) return;
  t_actions[window] = actions;
  write_actions(window, actions);
}

// Does nothing for a window that never had its actions set.
void restore_window_actions(SDL_Window* window) {
  const auto it = t_actions.find(window);
  if (it != t_actions.end()) write_actions(window, it->second);
}

void forget_window_actions(SDL_Window* window) {
  t_actions.erase(window);
  t_held_protocols.erase(window);
}

void set_shown_without_focus(SDL_Window* window) {
  const auto x = internal::x11_of(window);
  if (!x) return;
  const Atom property = XInternAtom(x->display, "_NET_WM_USER_TIME", False);
  const long zero = 0;
  XChangeProperty(x->display, x->id, property, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&zero), 1);
  // The existing hints are changed and written back whole, so that the icon, group and other
  // fields in them survive.
  if (XWMHints* hints = XGetWMHints(x->display, x->id)) {
    hints->flags |= InputHint;
    hints->input = False;
    XSetWMHints(x->display, x->id, hints);
    XFree(hints);
  }
  Atom* protocols = nullptr;
  int count = 0;
  if (XGetWMProtocols(x->display, x->id, &protocols, &count) != 0) {
    const Atom take_focus = XInternAtom(x->display, "WM_TAKE_FOCUS", False);
    // The full list is kept for let_window_take_focus, and the window gets the rest, in the same
    // order, without WM_TAKE_FOCUS.
    std::vector<Atom> all(protocols, protocols + count), kept;
    for (const Atom a : all)
      if (a != take_focus) kept.push_back(a);
    t_held_protocols[window] = std::move(all);
    XSetWMProtocols(x->display, x->id, kept.data(), static_cast<int>(kept.size()));
    XFree(protocols);
  }
  XFlush(x->display);
}

// False also when the window's attributes can't be read. A window that is itself mapped under an
// unmapped ancestor is unviewable, not unmapped, and gives false too.
bool hidden_not_minimised(SDL_Window* window) {
  const auto x = internal::x11_of(window);
  if (!x) return false;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(x->display, x->id, &attributes) == 0 || attributes.map_state != IsUnmapped) return false;
  const Atom wm_state = XInternAtom(x->display, "WM_STATE", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool iconic = false;
  if (XGetWindowProperty(x->display, x->id, wm_state, 0, 2, False, wm_state, &type, &format, &count, &after, &data) ==
          Success &&
      data) {
    // The first long of WM_STATE is the state. A window without the property counts as not iconic,
    // so an unmapped one is reported as hidden.
    iconic = format == 32 && count >= 1 && reinterpret_cast<const long*>(data)[0] == IconicState;
    XFree(data);
  }
  return !iconic;
}

// Undoes set_shown_without_focus from the held list. The entry is taken out first, so a second
// call, or one for a window that was never held back, changes nothing.
void let_window_take_focus(SDL_Window* window) {
  const auto held = t_held_protocols.find(window);
  if (held == t_held_protocols.end()) return;
  std::vector<Atom> protocols = std::move(held->second);
  t_held_protocols.erase(held);
  const auto x = internal::x11_of(window);
  if (!x) return;
  if (XWMHints* hints = XGetWMHints(x->display, x->id)) {
    hints->input = True;
    XSetWMHints(x->display, x->id, hints);
    XFree(hints);
  }
  XSetWMProtocols(x->display, x->id, protocols.data(), static_cast<int>(protocols.size()));
  XFlush(x->display);
}

}  // namespace window
