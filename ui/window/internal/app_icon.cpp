/*
 * Computes the icon from geometry instead of loading an image, and gives it to a window through a
 * temporary SDL surface. The pixels are built on first use and then shared by later calls.
 * Coverage of the square goes into alpha, while the arrow only chooses the colour.
 */
#include "ui/window/internal/app_icon.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>

namespace window::internal {
namespace {

// Coverage of a rounded square (corner radius r) at pixel centre (x, y), antialiased by distance.
float rounded_square(float x, float y, float inset, float r) {
  // Distance is measured from the inner square of corner centres, 56 to 200 for inset 8 and radius
  // 48. At x = 8, halfway down, it is 48, giving coverage 0.5.
  const float lo = inset + r, hi = kIconSize - inset - r;
  const float dx = std::max({lo - x, 0.0f, x - hi});
  const float dy = std::max({lo - y, 0.0f, y - hi});
  return std::clamp(r + 0.5f - std::hypot(dx, dy), 0.0f, 1.0f);
}

bool in_arrow(float x, float y) {
  const float c = kIconSize / 2.0f;
  if (y >= 52 && y <= 130 && std::abs(x - c) <= 20) return true;                 // shaft
  // The half-width shrinks from about 69 at the top to 0 at y = 170; the shaft overlaps the head,
  // so no gap shows.
  if (y > 110 && y <= 170 && std::abs(x - c) <= (170 - y) * 1.15f) return true;  // head
  if (y >= 186 && y <= 206 && x >= 64 && x <= kIconSize - 64) return true;       // tray
  return false;
}

}  // namespace

const std::vector<std::uint8_t>& app_icon_pixels() {
  static const std::vector<std::uint8_t> pixels = [] {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(kIconSize) * kIconSize * 4);
    for (int y = 0; y < kIconSize; ++y) {
      for (int x = 0; x < kIconSize; ++x) {
        const float fx = x + 0.5f, fy = y + 0.5f;
        const float cover = rounded_square(fx, fy, 8, 48);
        const bool arrow = in_arrow(fx, fy);
        std::uint8_t* p = &out[(static_cast<std::size_t>(y) * kIconSize + static_cast<std::size_t>(x)) * 4];
        p[0] = arrow ? 255 : 0x7c;
        p[1] = arrow ? 255 : 0x3a;
        p[2] = arrow ? 255 : 0xed;
        p[3] = static_cast<std::uint8_t>(std::lround(cover * 255));
      }
    }
    return out;
  }();
  return pixels;
}

void set_app_icon(SDL_Window* window) {
  const auto& pixels = app_icon_pixels();
  // The surface borrows the static pixels, so freeing it leaves them intact. This format means R,
  // G, B, A byte order on a little-endian machine.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(pixels.data()), kIconSize,
                                                            kIconSize, 32, kIconSize * 4, SDL_PIXELFORMAT_ABGR8888);
  if (!surface) return;
  SDL_SetWindowIcon(window, surface);
  SDL_FreeSurface(surface);
}

}  // namespace window::internal
