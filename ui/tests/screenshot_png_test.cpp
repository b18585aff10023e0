/*
 * Writes pictures with the screenshot writer and reads them back through libpng, so the check
 * covers the file itself. Each pixel's colours are computed from its position, which makes a
 * shifted row, swapped channels or padding taken for pixels show up as a wrong value. A path whose
 * folder is missing must be reported as a failure.
 */
#include <png.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "testing/temp_folder.h"
#include "ui/widgets/internal/screenshot_png.h"

namespace {

struct Read {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};

// A file that can't be read gives a size of 0 x 0, which the caller's size checks catch. The
// format has to be set between the two libpng calls, since the buffer size is worked out from it.
Read read_rgb(const std::filesystem::path& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Read out;
  if (!png_image_begin_read_from_file(&image, file.c_str())) return out;
  image.format = PNG_FORMAT_RGB;
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 asks for rows without padding, which the caller's index of (y * width + x) *
  // 3 relies on.
  if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) return {};
  out.width = int(image.width);
  out.height = int(image.height);
  return out;
}

// An X image's rows: 32-bit pixels 0x00RRGGBB in the machine's order, each row padded past its pixels.
TEST(ScreenshotPng, KeepsEachPixelsColoursAndSkipsTheRowsPadding) {
  struct Case {
    const char* what;
    int width, height, padding;
  };
  const Case cases[] = {{"one pixel", 1, 1, 0}, {"a padded row", 3, 2, 8}, {"a window's size", 301, 97, 4}};
  fixture::TempFolder folder("screenshot-png");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The padded row is 3 * 4 + 8 = 20 bytes long. Padding keeps the fill value 0xEE, so reading
    // it as pixels would give wrong colours.
    const int stride = c.width * 4 + c.padding;
    std::vector<std::uint8_t> pixels(std::size_t(stride) * std::size_t(c.height), 0xEE);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        // The top byte is set to 0xAB to show that it has no effect on the colours: the pixel at x
        // = 2, y = 1 is 0xAB0E0D03 and must read back as 14, 13, 3.
        const std::uint32_t pixel = 0xAB000000u | std::uint32_t((x * 7) & 0xFF) << 16 |
                                    std::uint32_t((y * 13) & 0xFF) << 8 | std::uint32_t((x + y) & 0xFF);
        std::memcpy(&pixels[std::size_t(y) * std::size_t(stride) + std::size_t(x) * 4], &pixel, 4);
      }
    const auto file = folder.path() / (std::string(c.what) + ".png");
    ASSERT_TRUE(widgets::internal::write_screenshot_png(file, pixels.data(), c.width, c.height, stride));
    const Read back = read_rgb(file);
    ASSERT_EQ(back.width, c.width);
    ASSERT_EQ(back.height, c.height);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        const std::uint8_t* p = &back.rgb[(std::size_t(y) * std::size_t(c.width) + std::size_t(x)) * 3];
        // ASSERT stops at the first wrong pixel; the largest case would otherwise report up to
        // 29197 of them.
        ASSERT_EQ(p[0], (x * 7) & 0xFF) << "red at " << x << "," << y;
        ASSERT_EQ(p[1], (y * 13) & 0xFF) << "green at " << x << "," << y;
        ASSERT_EQ(p[2], (x + y) & 0xFF) << "blue at " << x << "," << y;
      }
  }
}

TEST(ScreenshotPng, AFolderThatIsNotThereIsAFailure) {
  const std::uint32_t pixel = 0;
  EXPECT_FALSE(widgets::internal::write_screenshot_png("/nonexistent-folder/shot.png",
                                                       reinterpret_cast<const std::uint8_t*>(&pixel), 1, 1, 4));
}

}  // namespace
