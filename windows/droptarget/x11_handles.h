#pragma once
// The X11 connection and window behind a window of the shell, for our drag-and-drop layer.
#include <cstdint>
#include <optional>
#include <utility>

struct _XDisplay;

namespace droptarget {

struct X11Handles {
  _XDisplay* display = nullptr;
  unsigned long window = 0;
};

// None when the window is not open (yet) or not an X11 window. UI thread.
[[nodiscard]] std::optional<X11Handles> x11_handles(std::uint64_t window_id);

// The pointer's place on the screen, asked of the X server; none when the window is not open.
[[nodiscard]] std::optional<std::pair<int, int>> pointer_on_screen(std::uint64_t window_id);

}  // namespace droptarget
