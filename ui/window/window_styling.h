#pragma once
// Which windows draw their own caption and how the window manager is told: when the current theme
// has a caption look of its own (any look but "system"), the main window and the dialogs are
// borderless and draw the caption bar themselves, with SDL's hit test giving the caption and the
// main window's edges back their moving and resizing; with the "system" look they keep the window
// manager's frame (and its dark or light hint). Popup lists and menus are borderless either way.
// UI thread.
#include <cstdint>

#include "ui/theme/theme.h"
#include "ui/window/window_kind.h"

struct SDL_Window;

namespace window {

// The caption look that leaves the caption to the window manager.
inline constexpr std::uint8_t kSystemCaptionLook = 0;

[[nodiscard]] constexpr bool theme_draws_captions(const theme::Theme& t) {
  return t.looks.caption != kSystemCaptionLook;
}
// Whether a window of this kind draws its own caption under a theme that draws captions.
[[nodiscard]] constexpr bool kind_has_own_caption(WindowKind kind) {
  return kind == WindowKind::main || kind == WindowKind::dialog || kind == WindowKind::modal_dialog;
}
// Only the main window is resized by its edges; dialogs keep their size.
[[nodiscard]] constexpr bool kind_resized_by_edges(WindowKind kind) { return kind == WindowKind::main; }

// The SDL window flags a window of `kind` is made with under the current theme.
[[nodiscard]] std::uint32_t styling_window_flags(WindowKind kind);

// Makes the window's frame follow the current theme's caption choice: at once when it is made, and
// at the end of each of its frames (nothing is done while the choice is the one applied).
void style_window(SDL_Window* window, WindowKind kind);
// Whether the window draws its own caption now (as last styled).
[[nodiscard]] bool window_draws_caption(SDL_Window* window);
// A closed window's entry.
void forget_window_styling(SDL_Window* window);

}  // namespace window
