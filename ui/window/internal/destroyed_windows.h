#pragma once
// Windows destroyed by another client of the display (xkill, a session manager, `xdotool
// windowclose`), and the keyboard taken from a window by another client's grab (a window manager's
// Alt+Tab): SDL says nothing of either, so their X events (DestroyNotify, FocusOut of a grab)
// reach the shell's loop as SDL's window-system event; every other such event is dropped before it
// queues or wakes the loop.
// No X headers here: the shell's sources stay free of Xlib's macros.
#include <SDL2/SDL_events.h>

struct SDL_Window;

namespace window::internal {

// While SDL's video part is up. UI thread.
void watch_destroyed_windows();
void stop_watching_destroyed_windows();

// The X window an event says was destroyed; 0 for any other event.
[[nodiscard]] unsigned long destroyed_x_window(const SDL_Event& e);

// The X window whose keyboard another client's grab took; 0 for any other event. SDL passes over
// such a loss (the window keeps the focus), and when the grab ends it lets go of the keys the
// window saw go down: releases no person gave it there.
[[nodiscard]] unsigned long keyboard_grabbed_x_window(const SDL_Event& e);

// Before SDL_DestroyWindow of a window that is gone: SDL hides a window before destroying it and
// waits for the X server's word that it was unmapped, which for a window that no longer exists
// never comes. That word is put into the event queue for it.
void let_sdl_destroy_gone_window(SDL_Window* window);

// Whether the X window behind an SDL window still exists (true for one that is no X window). A
// window destroyed since the last events were read would crash the OpenGL driver's next drawing
// into it: asked before each frame. One round trip to the X server. UI thread.
[[nodiscard]] bool x_window_exists(SDL_Window* window);

// The X window behind an SDL window; 0 when it is none.
[[nodiscard]] unsigned long x_window_id(SDL_Window* window);

}  // namespace window::internal
