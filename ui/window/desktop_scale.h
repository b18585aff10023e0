#pragma once
// The desktop's own scale, as the toolkits of the desktop read it: the font resolution in the X
// resources (Xft.dpi, 96 being 1.0), else GDK_SCALE, else QT_SCALE_FACTOR. The program draws at
// this scale times its interface size, and its main window opens as much larger.
#include <optional>
#include <string_view>

namespace window {

// The scale named by the X resources' text (the root window's RESOURCE_MANAGER): its "Xft.dpi"
// line ÷ 96. None without one, or when it is no number within 48..384. Pure.
[[nodiscard]] std::optional<float> scale_from_resources(std::string_view resources);

// The first of: the resources' scale, GDK_SCALE's, QT_SCALE_FACTOR's (each a number within 0.5..4);
// 1 when none gives one. Pure.
[[nodiscard]] float desktop_scale_from(std::optional<std::string_view> resources, std::optional<std::string_view> gdk,
                                       std::optional<std::string_view> qt);

// The desktop's scale, read from $DISPLAY and the environment. Asks the X server: call it once, at
// the start; any thread.
[[nodiscard]] float read_desktop_scale();

}  // namespace window
