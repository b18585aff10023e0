#pragma once
// Errors of our own X connections (a drag's window that went away mid-drag, a property of a window
// that closed) are expected: they are dropped instead of reaching the handler before ours, whose
// default ends the program. Errors of every other connection go on to that handler.
#include <X11/Xlib.h>

namespace platform::internal {

// From now until forget_quiet_display. Any thread.
void keep_display_quiet(Display* display);
void forget_quiet_display(Display* display);

}  // namespace platform::internal
