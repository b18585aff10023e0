#pragma once
// The window's picture loaders: raster images (PNG, JPEG, WebP, BMP, GIF) decoded at their own
// size and SVG rasterised at the size it is painted at, both through SDL_image. Each toolkit
// context gets one loader on first use; it keeps each picture's texture per size, and a picture
// that fails is reported once and then painted as nothing. UI thread, inside the window's frame.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "ui/paint/primitives.h"

struct ImGuiContext;

namespace paint {

// Straight-alpha RGBA rows.
struct Pixels {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};

// Decodes one picture. An SVG is rasterised to fill width x height, each at most kMaxPictureSide
// (its own size when either is 0: for pictures of our own only, as an SVG's own size is not
// checked before it is rasterised); a raster image keeps its own size and is refused, before it is
// decoded, when its header claims more than kMaxPictureSide on a side or can't be read. The error
// names what could not be read.
[[nodiscard]] std::expected<Pixels, std::string> decode_image(std::span<const std::uint8_t> bytes, int width,
                                                              int height);
[[nodiscard]] bool is_svg(std::span<const std::uint8_t> bytes);

// Bytes known by a name that stays the same while the bytes do ("bytes://icons/pause.svg").
struct ImageBytes {
  std::string uri;
  std::span<const std::uint8_t> bytes;
};
// A picture already on the GPU.
struct ImageTexture {
  void* texture = nullptr;
};
using ImageSource = std::variant<std::filesystem::path, ImageBytes, ImageTexture>;

class ImageLoader {
 public:
  ImageLoader() = default;
  ~ImageLoader();
  ImageLoader(const ImageLoader&) = delete;
  ImageLoader& operator=(const ImageLoader&) = delete;

  // The texture of `source` for a width x height pixel box; nullptr while none can be made and for
  // an empty box.
  void* texture(const ImageSource& source, int width, int height);
  // Drops every texture (the window's renderer was made again).
  void clear();

 private:
  struct Entry {
    void* texture = nullptr;
    bool failed = false;
  };
  std::map<std::tuple<std::string, int, int>, Entry> entries_;
};

// The loader of a toolkit context, made on first use; forget drops it with its textures.
[[nodiscard]] ImageLoader& image_loader(ImGuiContext* context);
void forget_image_loader(ImGuiContext* context);

// The source asked for at the snapped rectangle's pixel size, then painted into it.
void paint_image_snapped(const Painter& p, ImageLoader& loader, const ImageSource& source, const RectF& r);

}  // namespace paint
