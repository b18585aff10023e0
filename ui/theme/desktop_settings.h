#pragma once
// The desktop's appearance settings from the xdg-desktop-portal Settings interface on the session
// bus ("org.freedesktop.appearance"). Each call asks afresh and blocks for at most ~0.5 s; any
// failure (no bus, no portal, no such key) gives nullopt. Any thread.
#include <optional>
#include <string>

#include "ui/theme/colour.h"

namespace desktop {

// "color-scheme": true for 1 (prefers dark), false for 0 or 2; without a portal answer, the
// "color-scheme" of org.gnome.desktop.interface ("prefer-dark") when that schema is installed.
[[nodiscard]] std::optional<bool> prefers_dark();
// "accent-color": three doubles 0..1; out-of-range values count as none.
[[nodiscard]] std::optional<palette::Colour> accent_colour();
// "contrast": true for 1 (higher contrast).
[[nodiscard]] std::optional<bool> high_contrast();
// The icon theme the desktop's own programs draw with ("icon-theme" of "org.gnome.desktop.interface",
// which the portal passes on).
[[nodiscard]] std::optional<std::string> icon_theme();

}  // namespace desktop
