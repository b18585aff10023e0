#pragma once
// A dialog that offers no Minimise still gets iconified: some window managers (openbox) put the
// button on every frame and list the action whatever the window's hints say, and iconifying a
// dialog iconifies its main window with it, so the whole program leaves the screen. Such a dialog
// refuses it: the window manager's iconic state is taken back from the dialog and its main window
// at once. The keyboard focus goes back to the dialog only when the program had it, so a pager that
// iconified it leaves the focus where it was. UI thread.
#include <SDL2/SDL.h>

namespace window::internal {

// True when the window manager keeps `window` iconic (WM_STATE IconicState, or _NET_WM_STATE
// hidden): another program's unmapping is no minimise.
[[nodiscard]] bool iconified(SDL_Window* window);

// Takes the dialog, and the main window when it is iconic too, out of the iconic state; `focus`:
// the program had the keyboard focus, and the dialog takes it.
void refuse_minimise(SDL_Window* dialog, SDL_Window* main, bool focus);

}  // namespace window::internal
