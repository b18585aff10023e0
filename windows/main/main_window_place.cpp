#include "windows/main/main_window_place.h"

#include <SDL.h>

namespace mainwin {

void place_main_window(SDL_Window* window, const window::WindowOptions& options) {
  if (window == nullptr) return;
  // As the window was made: the size and place before the maximised state.
  if ((SDL_GetWindowFlags(window) & SDL_WINDOW_MAXIMIZED) != 0) SDL_RestoreWindow(window);
  SDL_SetWindowSize(window, options.inner_size.width, options.inner_size.height);
  if (options.position) SDL_SetWindowPosition(window, options.position->x, options.position->y);
  if (options.maximised) SDL_MaximizeWindow(window);
}

}  // namespace mainwin
