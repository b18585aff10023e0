#include "ui/window/internal/pointer_capture.h"

#include <cstdint>

// Every SDL_CaptureMouse call of the program (the toolkit's back end makes them) comes here first:
// the linker is told to wrap the name (ui/CMakeLists.txt).
extern "C" int __real_SDL_CaptureMouse(SDL_bool enabled);
extern "C" int __wrap_SDL_CaptureMouse(SDL_bool enabled) {
  return __real_SDL_CaptureMouse(enabled && window::internal::capture_allowed() ? SDL_TRUE : SDL_FALSE);
}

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

bool capture_allowed() {
  if (g_held == 0) return false;
  SDL_Window* focus = SDL_GetKeyboardFocus();
  return focus && SDL_GetWindowID(focus) == g_press_window;
}

}  // namespace window::internal
