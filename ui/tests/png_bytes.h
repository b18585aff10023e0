#pragma once
// A PNG file of the test's own pixels (RGBA, one 32-bit value a pixel as SDL's ABGR8888 keeps it,
// row after row), encoded by SDL_image.
#include <gtest/gtest.h>
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace zdtest {

inline std::vector<std::uint8_t> png_bytes(int width, int height, std::span<const std::uint32_t> pixels) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ABGR8888);
  for (int y = 0; y < height; ++y)
    std::memcpy(static_cast<std::uint8_t*>(s->pixels) + y * s->pitch, pixels.data() + y * width,
                static_cast<std::size_t>(width) * 4);
  std::vector<std::uint8_t> out(4096);
  SDL_RWops* rw = SDL_RWFromMem(out.data(), static_cast<int>(out.size()));
  EXPECT_EQ(IMG_SavePNG_RW(s, rw, 0), 0) << IMG_GetError();
  out.resize(static_cast<std::size_t>(SDL_RWtell(rw)));
  SDL_RWclose(rw);
  SDL_FreeSurface(s);
  return out;
}

}  // namespace zdtest
