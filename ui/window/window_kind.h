#pragma once
// What a window is to the window manager: its kind sets the X11 window type (frame, stacking,
// taskbar) and, with a parent, the window it stays above (WM_TRANSIENT_FOR; a dialog of the main
// window is a dialog of the program's window group instead, see Surface::open). A modal dialog also
// takes its parent's input away while it is open (the shell's loop sees to that). A dialog also
// says which of the window manager's actions it allows (_MOTIF_WM_HINTS): a dialog of a fixed size
// offers neither resizing nor maximising, and Minimise only where it is asked for.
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

// The window manager's actions a dialog offers beside moving and closing.
struct WindowActions {
  bool resize = true;    // resizing and maximising
  bool minimise = true;
  bool operator==(const WindowActions&) const = default;
};

// The _MOTIF_WM_HINTS functions and decorations (MWM_FUNC_* and MWM_DECOR_* bits) for `actions`,
// with the frame or without (a window that draws its own caption). Pure.
struct MotifHints {
  unsigned long functions = 0, decorations = 0;
  bool operator==(const MotifHints&) const = default;
};
[[nodiscard]] MotifHints motif_hints(WindowActions actions, bool bordered);

// Remembers the window's actions and writes them; again after SDL rewrote the hints (it does when
// the window gains or loses its frame). Forgotten when the window closes. UI thread.
void set_window_actions(SDL_Window* window, WindowActions actions);
void restore_window_actions(SDL_Window* window);
void forget_window_actions(SDL_Window* window);

// Before a window is first shown: the window manager is to show it without the keyboard focus,
// stacked or flagged as it shows windows that want attention. Telling it so (_NET_WM_USER_TIME 0)
// is not enough for a window of an application that has the focus (openbox gives it the focus
// all the same), so the window also takes no input while it is mapped (WM_HINTS input off,
// WM_TAKE_FOCUS left out) until let_window_take_focus, once it is on the screen. UI thread.
void set_shown_without_focus(SDL_Window* window);

// Off the screen without being minimised: unmapped (another program unmapped it) while the window
// manager's state for it is not iconic. SDL takes every unmapping for a minimise. UI thread.
[[nodiscard]] bool hidden_not_minimised(SDL_Window* window);
void let_window_take_focus(SDL_Window* window);

}  // namespace window
