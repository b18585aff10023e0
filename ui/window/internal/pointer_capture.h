#pragma once
// The pointer's capture while a button is down. SDL captures the pointer for the window with the
// keyboard focus, whatever window took the press; a popup (a menu level, a drop-down list) never
// takes the focus, so a press in it had its moves and its release sent to the window behind it,
// and no row could be chosen with a held click. A press in a window without the focus is left
// uncaptured: its moves and its release go to the window under the pointer, the popup while the
// pointer is over it. UI thread.
#include <SDL2/SDL.h>

namespace window::internal {

// Before any window opens: SDL's own capture on a press is off; the toolkit's back end asks for
// one each frame while a button is down, and keep_pointer_with_press decides.
void configure_pointer_capture();
// Every event the loop takes, in order, before it goes to its window.
void note_pointer_event(const SDL_Event& e);
// Right after the toolkit's back end began a window's frame: gives up the capture it asked for
// when the held press went to a window without the keyboard focus.
void keep_pointer_with_press();

}  // namespace window::internal
