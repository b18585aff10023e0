#pragma once
// The toolkit window that covers a window's whole surface, as every one of the program's windows
// draws in: at (0, 0), the display's size, no padding, border, decoration, move or saved settings.
// UI thread, inside the window's frame.

namespace window {

// How long the no-padding, no-border style holds: until end_whole_surface (popups and child windows
// opened inside get it too), or for the surface's own Begin alone (they get the theme's).
enum class SurfaceStyle { until_end, begin_only };

// `id` names the toolkit window; `extra_flags` are the toolkit's window flags beyond those above.
void begin_whole_surface(const char* id, int extra_flags, SurfaceStyle style = SurfaceStyle::until_end);
void end_whole_surface(SurfaceStyle style = SurfaceStyle::until_end);

}  // namespace window
