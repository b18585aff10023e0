#include "ui/window/monitors.h"

#include <SDL2/SDL.h>

namespace window {

bool point_on_monitor(Point p) {
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  // Reference-counted: a video part already running (a window is open) stays up afterwards.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  bool on = false;
  const SDL_Point point{p.x, p.y};
  const int displays = SDL_GetNumVideoDisplays();
  for (int i = 0; i < displays && !on; ++i) {
    SDL_Rect bounds;
    on = SDL_GetDisplayBounds(i, &bounds) == 0 && SDL_PointInRect(&point, &bounds);
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return on;
}

}  // namespace window
