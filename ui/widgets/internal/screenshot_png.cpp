/*
 * Repacks 32-bit window pixels into tight RGB rows and has libpng's simplified API write them to a
 * file in one call.
 */
#include "ui/widgets/internal/screenshot_png.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace widgets::internal {

bool write_screenshot_png(const std::filesystem::path& png, const std::uint8_t* pixels, int width, int height,
                          int stride) {
  if (width <= 0 || height <= 0) return false;
  // Three bytes a pixel, red first: the fourth byte of the X image is no alpha.
  std::vector<std::uint8_t> rgb(std::size_t(width) * std::size_t(height) * 3);
  std::uint8_t* out = rgb.data();
  for (int y = 0; y < height; ++y) {
    // Widened before multiplying, so that the offset into a large picture does not overflow int.
    const std::uint8_t* row = pixels + std::ptrdiff_t(y) * stride;
    for (int x = 0; x < width; ++x) {
      std::uint32_t pixel;
      // Copied because the row need not be aligned for 32-bit reads. A pixel of 0x00102030 comes
      // out as the bytes 0x10, 0x20, 0x30.
      std::memcpy(&pixel, row + std::ptrdiff_t(x) * 4, 4);
      *out++ = std::uint8_t(pixel >> 16);
      *out++ = std::uint8_t(pixel >> 8);
      *out++ = std::uint8_t(pixel);
    }
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(width);
  image.height = png_uint_32(height);
  image.format = PNG_FORMAT_RGB;
  image.flags = PNG_IMAGE_FLAG_FAST;
  const bool ok = png_image_write_to_file(&image, png.c_str(), 0, rgb.data(), width * 3, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

}  // namespace widgets::internal
