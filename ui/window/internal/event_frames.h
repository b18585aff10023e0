#pragma once
// How many frames a window draws for one input event: the frame that takes it and, for most
// events, two more while the toolkit's hover, focus and popups settle on what the first one drew.
// A wheel step needs only its own frame: the scroll is applied and drawn in it, and the pointer
// did not move, so nothing is left to settle (scrolling a long list at 20 steps a second drew three
// frames for each step). A control that needs a later frame asks for it (repaint_after).
#include <SDL2/SDL_events.h>

namespace window::internal {

[[nodiscard]] inline int frames_for_event(const SDL_Event& e) { return e.type == SDL_MOUSEWHEEL ? 1 : 3; }

}  // namespace window::internal
