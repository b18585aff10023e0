#pragma once
// The X11 display and window behind an SDL window, for the properties SDL does not set itself.
#include <X11/Xlib.h>

#include <optional>

struct SDL_Window;

namespace window::internal {

struct X11Window {
  Display* display = nullptr;
  Window id = 0;
};

// None when the window is not an X11 window.
[[nodiscard]] std::optional<X11Window> x11_of(SDL_Window* window);

}  // namespace window::internal
