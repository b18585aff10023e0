#pragma once
// A window's screenshot as a PNG file, written for speed rather than size: the test driver takes
// many of them and keeps them only to be looked at, so libpng's fast form (a quick deflate, no
// per-row filter search) serves, a few times quicker than its default.
#include <cstdint>
#include <filesystem>

namespace widgets::internal {

// `pixels`: `height` rows of `stride` bytes, each pixel 32 bits in the machine's order with red in
// bits 16-23, green in 8-15 and blue in 0-7 (the X server's 24-bit depth). False when the file
// could not be written.
bool write_screenshot_png(const std::filesystem::path& png, const std::uint8_t* pixels, int width, int height,
                          int stride);

}  // namespace widgets::internal
