#pragma once
// What a window is to the window manager: its kind sets the X11 window type (frame, stacking,
// taskbar) and, with a parent, the window it stays above (WM_TRANSIENT_FOR). A modal dialog also
// takes its parent's input away while it is open (the shell's loop sees to that).
#include <cstdint>
#include <string_view>

struct SDL_Window;

namespace window {

enum class WindowKind : std::uint8_t { main, dialog, modal_dialog, popup, tool };

// The `_NET_WM_WINDOW_TYPE` atom's name for a kind.
[[nodiscard]] std::string_view x11_window_type(WindowKind kind);

// Sets the type, the modal state and the parent of a window not yet shown (the window manager
// reads them when it maps the window). A null parent leaves the window on its own. UI thread.
void set_window_kind(SDL_Window* window, WindowKind kind, SDL_Window* parent);

}  // namespace window
