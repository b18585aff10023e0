#pragma once
// The pointer's capture while a button is down. SDL captures the pointer for the window with the
// keyboard focus, whatever window took the press, and the toolkit's back end asks for a capture in
// every frame of every window while a button is down; a popup (a menu level, a drop-down list)
// never takes the focus, so a press in it had its moves and its release sent to the window behind
// it, and no row could be chosen with a held click. A capture is now granted only to the window
// that took the press when it has the focus; a press in any other window stays with the X
// server's own grab of the press, which sends its moves and its release to that window. UI thread.
#include <SDL2/SDL.h>

namespace window::internal {

// Before any window opens: SDL's own capture on a press is off.
void configure_pointer_capture();
// Every event the loop takes, in order, before it goes to its window.
void note_pointer_event(const SDL_Event& e);
// Whether a capture may be granted now.
[[nodiscard]] bool capture_allowed();

}  // namespace window::internal
