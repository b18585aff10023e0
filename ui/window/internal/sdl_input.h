#pragma once
// SDL events turned into the widget layer's frame input.
#include "ui/widgets/frame_input.h"

union SDL_Event;

namespace window::internal {

// Adds what `event` means to `input`; events of no interest change nothing.
void add_event(widgets::FrameInput& input, const SDL_Event& event);

}  // namespace window::internal
