#pragma once
// Shows a window that must not take the keyboard focus (a popup level, a tooltip). Where no window
// manager runs, SDL gives every window it shows the X input focus. A popup holding it would also
// get SDL's pointer capture for a press in its owner; when that press closes the popup, the
// release goes with the popup's window, SDL takes the button for held and drops the next press
// as no change: a click lost. The focus goes back to where it was before the window showed.
struct SDL_Window;

namespace window::internal {

// `parent`: the window it opens over (may be null). UI thread.
void show_without_focus(SDL_Window* window, SDL_Window* parent);

}  // namespace window::internal
