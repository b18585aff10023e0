#pragma once
// What a window manager sends when the user closes a window: WM_DELETE_WINDOW in WM_PROTOCOLS.
// (xdotool's windowclose destroys the window instead, which no program can refuse.)
namespace testwm {

// False when the display could not be opened.
bool send_wm_close(unsigned long x11_window);

}  // namespace testwm
