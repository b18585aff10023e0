#pragma once
// The logic step: everything of a frame that is not drawing. The window calls it before every
// frame; the headless loop calls it alone. UI thread only.

#include "app/app.h"

namespace app {

// True when it took requests from outside the program (hand-offs, another instance's commands):
// a window opened next was asked for by them.
bool logic_step(App& app);

// Asks for the next logic step within `delay` (the earliest request wins).
void request_repaint(App& app, std::chrono::milliseconds delay);

}  // namespace app
