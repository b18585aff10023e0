/*
 * Reads a window's rectangles and its display's work area through SDL in pixels, divides them by
 * the zoom factor to get points, and carries out the size and place that fit_on_monitor chooses.
 * The monitor is picked by the centre of the outer rectangle, and when no work size is found for
 * it the window is left as it is. The two environment switches act separately: the test screen
 * replaces the work size, the off-screen mode withholds the work rectangle.
 */
#include "ui/window/keep_on_monitor.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "ui/window/window_shell.h"
#include "ui/window/zoom.h"

namespace window {
namespace {

bool offscreen_mode() {
  const char* v = std::getenv("VORQ_OFFSCREEN");
  return v && std::string_view(v) == "1";
}

const std::optional<Size>& test_screen() {
  static const std::optional<Size> screen = [] {
    const char* v = std::getenv("VORQ_TEST_SCREEN");
    return test_screen_size(v ? std::optional<std::string_view>(v) : std::nullopt);
  }();
  return screen;
}

// Clamped while still a double, since casting a value outside int's range is undefined; clamp
// would let NaN through, so that becomes 0 first. 101 points at 1.25 make 126.25, hence pixel 126.
int pixel(float points, float ppp) {
  const double v = std::round(static_cast<double>(points) * ppp);
  if (std::isnan(v)) return 0;
  return static_cast<int>(std::clamp(v, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

std::optional<SDL_Rect> usable_bounds(float x, float y, float ppp) {
  const SDL_Point p{pixel(x, ppp), pixel(y, ppp)};
  const int display = SDL_GetPointDisplayIndex(&p);
  SDL_Rect r{};
  if (display < 0 || SDL_GetDisplayUsableBounds(display, &r) != 0) return std::nullopt;
  return r;
}

}  // namespace

std::optional<SizeF> monitor_work_size(float x, float y) {
  const float zoom = zoom_factor(), ppp = zoom;
  if (const auto& screen = test_screen()) return work_size_of_test_screen(*screen, ppp, zoom);
  const auto r = usable_bounds(x, y, ppp);
  if (!r) return std::nullopt;
  return work_size_of({static_cast<float>(r->w), static_cast<float>(r->h)}, ppp, zoom);
}

// Without this rectangle fit_on_monitor can still ask for a new size, but never for a new
// position.
std::optional<RectF> monitor_work_rect(float x, float y) {
  if (offscreen_mode()) return std::nullopt;
  const float ppp = zoom_factor();
  const auto r = usable_bounds(x, y, ppp);
  if (!r) return std::nullopt;
  return RectF{r->x / ppp, r->y / ppp, (r->x + r->w) / ppp, (r->y + r->h) / ppp};
}

void keep_on_monitor(std::uint64_t id, SizeF minimum, std::optional<SizeF> content) {
  SDL_Window* w = window_by_id(id);
  const auto outer = outer_rect(id);
  // A maximised or full-screen window has the size the window manager gives it: a size set now
  // would be refused by it, while SDL took it for the window's and drew at it (short by the frame).
  constexpr Uint32 kManaged = SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_FULLSCREEN;
  if (!w || !outer || (SDL_GetWindowFlags(w) & kManaged) != 0) return;
  const float ppp = zoom_factor();
  int x = 0, y = 0, width = 0, height = 0;
  SDL_GetWindowPosition(w, &x, &y);
  SDL_GetWindowSize(w, &width, &height);
  WindowGeometry g;
  g.inner = {x / ppp, y / ppp, (x + width) / ppp, (y + height) / ppp};
  g.outer = {outer->x / ppp, outer->y / ppp, (outer->x + outer->width) / ppp, (outer->y + outer->height) / ppp};
  const float cx = (g.outer.left + g.outer.right) / 2, cy = (g.outer.top + g.outer.bottom) / 2;
  const auto work = monitor_work_size(cx, cy);
  if (!work) return;
  const FitMoves moves = fit_on_monitor(g, *work, monitor_work_rect(cx, cy), minimum, content);
  if (moves.inner_size) SDL_SetWindowSize(w, pixel(moves.inner_size->width, ppp), pixel(moves.inner_size->height, ppp));
  // x and outer->x were both read before the resize, so their difference is the frame's left edge:
  // with the inner edge at 104 and the outer at 100, a wanted outer 0 is sent as 4.
  if (moves.outer_position) {
    // SDL places the inner rectangle; the frame's left and top edges come on top.
    SDL_SetWindowPosition(w, pixel(moves.outer_position->width, ppp) + (x - outer->x),
                          pixel(moves.outer_position->height, ppp) + (y - outer->y));
  }
}

}  // namespace window
