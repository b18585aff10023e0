#include "ui/paint/picture_size.h"

#include <stb_image.h>
#include <webp/decode.h>

#include <climits>

namespace paint {

std::optional<PictureSize> raster_picture_size(std::span<const std::uint8_t> bytes) {
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  int width = 0, height = 0, channels = 0;
  if (stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels) == 1) {
    return PictureSize{width, height};
  }
  if (WebPGetInfo(bytes.data(), bytes.size(), &width, &height) != 0) return PictureSize{width, height};
  return std::nullopt;
}

}  // namespace paint
