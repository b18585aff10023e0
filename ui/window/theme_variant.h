#pragma once
// The dark or light hint of a window for the parts the system draws around it (the window
// manager's frame): on X11 the `_GTK_THEME_VARIANT` property of the window, "dark" or "light".
// UI thread.
#include <optional>
#include <string>

struct SDL_Window;

namespace window {

// False when the window is not an X11 window or the property could not be set.
bool set_theme_variant(SDL_Window* window, bool dark);
// The property as the X server holds it now.
[[nodiscard]] std::optional<std::string> theme_variant(SDL_Window* window);

}  // namespace window
