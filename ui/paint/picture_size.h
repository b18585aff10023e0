#pragma once
// A raster picture's size read from its header (PNG, JPEG, GIF, BMP, TGA, PNM, PSD, HDR, WebP)
// without decoding it, the largest picture the window decodes (a small file can claim 20000 x
// 20000 pixels, which would take gigabytes once decoded), and decoded pixels brought down to the
// size they are drawn at. Pure; any thread.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace paint {

// Either side of a decoded picture is at most this many pixels.
inline constexpr int kMaxPictureSide = 4096;
// The most bytes of a picture file read: an uncompressed picture of the largest size and more.
inline constexpr std::size_t kMaxPictureFile = 80u << 20;

struct PictureSize {
  int width = 0, height = 0;
  bool operator==(const PictureSize&) const = default;
};

// None when no reader knows the header.
[[nodiscard]] std::optional<PictureSize> raster_picture_size(std::span<const std::uint8_t> bytes);

// Straight-alpha RGBA rows of `from` resampled to `to` (colours weighted by their alpha).
[[nodiscard]] std::vector<std::uint8_t> resize_rgba(std::span<const std::uint8_t> rgba, PictureSize from, PictureSize to);

}  // namespace paint
