#include "ui/window/internal/pointer_capture.h"

#include <cstdint>

namespace window::internal {
namespace {

// The buttons held as the events so far tell, and the window that took the first of their presses.
std::uint32_t g_held = 0;
Uint32 g_press_window = 0;

}  // namespace

void configure_pointer_capture() { SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0"); }

void note_pointer_event(const SDL_Event& e) {
  if (e.type == SDL_MOUSEBUTTONDOWN && e.button.which != SDL_TOUCH_MOUSEID) {
    if (g_held == 0) g_press_window = e.button.windowID;
    g_held |= SDL_BUTTON(e.button.button);
  } else if (e.type == SDL_MOUSEBUTTONUP && e.button.which != SDL_TOUCH_MOUSEID) {
    g_held &= ~SDL_BUTTON(e.button.button);
    if (g_held == 0) g_press_window = 0;
  }
}

void keep_pointer_with_press() {
  if (g_held == 0) return;
  SDL_Window* focus = SDL_GetKeyboardFocus();
  if (focus && SDL_GetWindowID(focus) == g_press_window) return;
  SDL_CaptureMouse(SDL_FALSE);
}

}  // namespace window::internal
