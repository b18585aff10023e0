/*
 * Reads picture dimensions from encoded headers and rescales decoded RGBA rows, with no state
 * shared between the two jobs.
 */
#include "ui/paint/picture_size.h"

#include <stb_image.h>
#include <stb_image_resize.h>
#include <webp/decode.h>

#include <climits>

namespace paint {

std::optional<PictureSize> raster_picture_size(std::span<const std::uint8_t> bytes) {
  // stb takes the length as an int, so a longer span is refused before the cast could wrap.
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  int width = 0, height = 0, channels = 0;
  if (stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels) == 1) {
    return PictureSize{width, height};
  }
  if (WebPGetInfo(bytes.data(), bytes.size(), &width, &height) != 0) return PictureSize{width, height};
  return std::nullopt;
}

std::vector<std::uint8_t> resize_rgba(std::span<const std::uint8_t> rgba, PictureSize from, PictureSize to) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(to.width) * static_cast<std::size_t>(to.height) * 4);
  // An empty target gives an empty vector; a source shorter than its stated size gives zeroed,
  // fully transparent pixels.
  if (out.empty() || rgba.size() < static_cast<std::size_t>(from.width) * static_cast<std::size_t>(from.height) * 4) {
    return out;
  }
  (void)stbir_resize_uint8_srgb(rgba.data(), from.width, from.height, 0, out.data(), to.width, to.height, 0, 4, 3, 0);
  return out;
}

}  // namespace paint
