#pragma once
// The main window moved to the place, size and maximised state of other options than it opened
// with (the list's load gave other settings than were read ahead for the window). UI thread.
#include "ui/window/window_options.h"

struct SDL_Window;

namespace mainwin {

void place_main_window(SDL_Window* window, const window::WindowOptions& options);

}  // namespace mainwin
