#pragma once
// Shows a window that must not take the keyboard focus (a popup level, a tooltip). Where no window
// manager runs, SDL gives every window it shows the X input focus. A popup holding it would also
// get SDL's pointer capture for a press in its owner; when that press closes the popup, the
// release goes with the popup's window, SDL takes the button for held and drops the next press
// as no change: a click lost. The focus goes back to where it was before the window showed.
//
// A window that keeps it (a menu level opened over another level, or over a window that is not its
// parent, takes the pointer capture for its own rows) hands it back when it closes: a window closed
// with the focus leaves it with no window, the program counts itself as left, and its open menu
// closes on its focus timer.
#include <cstdint>
#include <optional>
#include <span>

struct SDL_Window;

namespace window::internal {

// `parent`: the window it opens over (may be null); `ours`: the program's open windows. When the
// shown window kept the focus and took it from one of `ours`: that window's SDL id. UI thread.
std::optional<std::uint32_t> show_without_focus(SDL_Window* window, SDL_Window* parent,
                                                std::span<SDL_Window* const> ours);

// A dialog the program opened by itself, just shown without the focus: when the keyboard is with
// another window of `ours` that is not its parent (a dialog being typed or clicked in), the window
// manager is asked to stack it just under that window, so that the user's next click on that
// window still lands there. Over its parent otherwise, as shown. UI thread.
void stack_under_focused(SDL_Window* window, SDL_Window* parent, std::span<SDL_Window* const> ours);

// A window just shown (without the focus, or under the focused one) is asked to go just above the
// highest of `others` in the window manager's stacking order, the keyboard left where it is. True
// once it stands above all of them that are listed (or there is no window manager's list: the
// window shown last is on top there); false while the window is not listed yet or was just asked
// to move: look again in a later frame, as a window manager may still settle a window it has just
// mapped after the request. UI thread.
bool stack_above(SDL_Window* window, std::span<SDL_Window* const> others);

// Before `window` closes: when it holds the X input focus, it goes to the first of `heirs` that is
// an X window on the screen (nulls and hidden windows are skipped). The heir that took it; null
// when none did. UI thread.
SDL_Window* hand_focus_back(SDL_Window* window, std::span<SDL_Window* const> heirs);

// The window comes to the front and takes the X input focus, when it is on the screen; false while
// it is not (not mapped yet, or minimised). UI thread.
bool take_focus_when_shown(SDL_Window* window);

// Whether `window` holds the X input focus now (asked of the server, not from the events read).
bool holds_input_focus(SDL_Window* window);

}  // namespace window::internal
