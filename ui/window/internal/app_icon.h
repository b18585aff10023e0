#pragma once
// The program's 256 x 256 window icon, drawn once per process.
#include <cstdint>
#include <vector>

struct SDL_Window;

namespace window::internal {

inline constexpr int kIconSize = 256;
// RGBA rows: an accent-coloured rounded square with a white arrow pointing down into a tray.
[[nodiscard]] const std::vector<std::uint8_t>& app_icon_pixels();
void set_app_icon(SDL_Window* window);

}  // namespace window::internal
