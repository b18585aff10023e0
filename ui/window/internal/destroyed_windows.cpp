/*
 * Lets two kinds of X event through SDL's event filter and reads the window id back out of them.
 * The filter and the readers share the same predicates, so what one keeps the other recognises.
 * The remaining functions reach the X window behind an SDL window through x11_of, and each has an
 * answer for a window without one.
 */
#include "ui/window/internal/destroyed_windows.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include "ui/window/internal/x11_window.h"
#include "ui/window/internal/x_error_filter.h"

namespace window::internal {
namespace {

bool is_destroy_notice(const SDL_SysWMmsg* msg) {
  return msg && msg->subsystem == SDL_SYSWM_X11 && msg->msg.x11.event.type == DestroyNotify;
}

// The keyboard taken from a window by another client's grab. A window whose focus follows the
// pointer hears of the grab too (the pointer's detail): that is no keyboard it had.
bool is_grab_notice(const SDL_SysWMmsg* msg) {
  if (!msg || msg->subsystem != SDL_SYSWM_X11) return false;
  const XEvent& x = msg->msg.x11.event;
  // NotifyInferior means the focus went to a child of this window, so it did not leave the
  // window's tree.
  return x.type == FocusOut && x.xfocus.mode == NotifyGrab && x.xfocus.detail != NotifyPointer &&
         x.xfocus.detail != NotifyInferior;
}

// Any thread (SDL filters every pushed event).
int keep_destroy_and_grab_notices(void*, SDL_Event* e) {
  if (e->type != SDL_SYSWMEVENT) return 1;
  return is_destroy_notice(e->syswm.msg) || is_grab_notice(e->syswm.msg) ? 1 : 0;
}

}  // namespace

void watch_destroyed_windows() {
  // The filter goes in before the event type is enabled, so no unwanted system event can queue in
  // between; stopping takes the reverse order.
  SDL_SetEventFilter(keep_destroy_and_grab_notices, nullptr);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void stop_watching_destroyed_windows() {
  SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
  SDL_SetEventFilter(nullptr, nullptr);
}

unsigned long destroyed_x_window(const SDL_Event& e) {
  if (e.type != SDL_SYSWMEVENT || !is_destroy_notice(e.syswm.msg)) return 0;
  return e.syswm.msg->msg.x11.event.xdestroywindow.window;
}

unsigned long keyboard_grabbed_x_window(const SDL_Event& e) {
  if (e.type != SDL_SYSWMEVENT || !is_grab_notice(e.syswm.msg)) return 0;
  return e.syswm.msg->msg.x11.event.xfocus.window;
}

void let_sdl_destroy_gone_window(SDL_Window* window) {
  const auto x = x11_of(window);
  if (!x) return;
  // XPutBackEvent puts this at the head of Xlib's local queue, so a wait for the unmapping finds
  // it without the server.
  XEvent unmapped{};
  unmapped.xunmap.type = UnmapNotify;
  unmapped.xunmap.display = x->display;
  unmapped.xunmap.event = x->id;
  unmapped.xunmap.window = x->id;
  XPutBackEvent(x->display, &unmapped);
}

bool x_window_exists(SDL_Window* window) {
  const auto x = x11_of(window);
  return !x || window_still_exists(x->display, x->id);
}

unsigned long x_window_id(SDL_Window* window) {
  const auto x = x11_of(window);
  return x ? x->id : 0;
}

}  // namespace window::internal
