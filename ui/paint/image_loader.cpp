/*
 * Turns picture files, picture bytes and ready textures into handles to draw, with one cache per
 * toolkit context. paint_image_snapped derives a pixel size, ImageLoader::texture finds or fills
 * the entry for that name and size, and decode_image delivers tightly packed RGBA rows for the
 * upload. The cache owns the textures it creates and destroys them in clear or on destruction. A
 * failed decode is remembered, so a broken picture is not read again in each frame.
 */
#include "ui/paint/image_loader.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include <fmt/format.h>

#include "core/bounded_file.h"
#include "core/log.h"
#include "ui/paint/picture_size.h"
#include "ui/window/window_shell.h"

namespace paint {
namespace {

logging::Logger image_log() { return logging::get("zarodownload::ui"); }

struct SurfaceFree {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;

std::expected<std::vector<std::uint8_t>, std::string> read_file(const std::filesystem::path& path) {
  auto text = files::read_bounded_file(path, kMaxPictureFile, "a picture");
  if (!text) return std::unexpected(std::move(text.error()));
  return std::vector<std::uint8_t>(text->begin(), text->end());
}

std::string too_large(PictureSize size) {
  return fmt::format("the picture is {} x {} pixels, more than the {} x {} a picture may have", size.width,
                     size.height, kMaxPictureSide, kMaxPictureSide);
}

}  // namespace

bool is_svg(std::span<const std::uint8_t> bytes) {
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw) return false;
  const bool svg = IMG_isSVG(rw) != 0;
  SDL_RWclose(rw);
  return svg;
}

// The wanted size matters only for an SVG, which is rendered at it; a raster picture comes back in
// its own size, and the caller shrinks it.
std::expected<Pixels, std::string> decode_image(std::span<const std::uint8_t> bytes, int width, int height) {
  if (bytes.empty()) return std::unexpected(std::string("the picture is empty"));
  // SDL takes the length as an int, so a larger size must be turned away before the cast.
  if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) return std::unexpected(std::string("the picture is too large"));
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw) return std::unexpected(std::string(SDL_GetError()));
  // The test puts the stream back to where it was, so the loaders below still read from the first
  // byte.
  const bool svg = IMG_isSVG(rw) != 0;
  if (!svg) {
    // The header's claim is checked before anything is allocated for the pixels.
    const auto size = raster_picture_size(bytes);
    if (!size || size->width <= 0 || size->height <= 0) {
      SDL_RWclose(rw);
      return std::unexpected(std::string("not a picture whose size can be read"));
    }
    if (size->width > kMaxPictureSide || size->height > kMaxPictureSide) {
      SDL_RWclose(rw);
      return std::unexpected(too_large(*size));
    }
  }
  Surface decoded;
  if (svg && width > 0 && height > 0) {
    decoded.reset(IMG_LoadSizedSVG_RW(rw, std::min(width, kMaxPictureSide), std::min(height, kMaxPictureSide)));
  } else {
    // The 0 leaves the stream open, as the sized SVG loader does too, so the single close below
    // serves both branches.
    decoded.reset(IMG_Load_RW(rw, 0));
  }
  SDL_RWclose(rw);
  if (!decoded) return std::unexpected(std::string("not a picture that can be read: ") + IMG_GetError());
  // Whatever format was decoded, this packed format lies in memory as R, G, B, A on a
  // little-endian machine.
  Surface rgba(SDL_ConvertSurfaceFormat(decoded.get(), SDL_PIXELFORMAT_ABGR8888, 0));
  if (!rgba) return std::unexpected(std::string(SDL_GetError()));
  Pixels out;
  out.width = rgba->w;
  out.height = rgba->h;
  // An SVG skipped the header check, and without a wanted size it chooses its own, so the limit is
  // tested on the result as well.
  if (out.width > kMaxPictureSide || out.height > kMaxPictureSide) {
    return std::unexpected(too_large({out.width, out.height}));
  }
  out.rgba.resize(static_cast<std::size_t>(out.width) * out.height * 4);
  SDL_LockSurface(rgba.get());
  for (int y = 0; y < out.height; ++y) {
    // Rows are copied one by one because a surface may pad them: a row 3 pixels wide needs 12
    // bytes, while its pitch can be larger.
    std::memcpy(out.rgba.data() + static_cast<std::size_t>(y) * out.width * 4,
                static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::size_t>(y) * rgba->pitch,
                static_cast<std::size_t>(out.width) * 4);
  }
  SDL_UnlockSurface(rgba.get());
  return out;
}

ImageLoader::~ImageLoader() { clear(); }

void ImageLoader::clear() {
  // The entries hold plain handles, so the textures must be destroyed before the map forgets them.
  for (auto& [key, e] : entries_) window::destroy_texture(e.texture);
  entries_.clear();
}

// A ready texture is passed through and stays outside the cache. Bytes are known by their uri
// alone: other bytes under the same uri and size get the cached texture until clear is called.
void* ImageLoader::texture(const ImageSource& source, int width, int height) {
  if (const auto* gpu = std::get_if<ImageTexture>(&source)) return gpu->texture;
  const auto* path = std::get_if<std::filesystem::path>(&source);
  const std::string name = path ? path->string() : std::get<ImageBytes>(source).uri;
  // A box without pixels shows nothing; a picture is never decoded at a size of its own choosing here.
  if (width <= 0 || height <= 0) return nullptr;
  // The size is part of the key, so one picture drawn at 16 x 16 and at 32 x 32 takes two entries.
  auto [it, added] = entries_.try_emplace({name, width, height});
  Entry& e = it->second;
  // An entry with neither a texture nor the failed mark had its upload refused earlier; it falls
  // through and is decoded again.
  if (!added && (e.texture || e.failed)) return e.texture;

  std::expected<Pixels, std::string> pixels = std::unexpected(std::string());
  if (path) {
    auto bytes = read_file(*path);
    pixels = bytes ? decode_image(*bytes, width, height) : std::unexpected(bytes.error());
  } else {
    pixels = decode_image(std::get<ImageBytes>(source).bytes, width, height);
  }
  if (!pixels) {
    e.failed = true;
    image_log().warn("picture {}: {}", name, pixels.error());
    return nullptr;
  }
  // A larger picture is kept at the size it is drawn at: a theme's icons at 4096 pixels would
  // otherwise take 64 MB of textures each.
  if (pixels->width > width || pixels->height > height) {
    // One side over the box is enough, and both sides then take the box's size: 64 x 16 for a 32 x
    // 32 box becomes 32 x 32. The fields change after the call, which needs the old size.
    pixels->rgba = resize_rgba(pixels->rgba, {pixels->width, pixels->height}, {width, height});
    pixels->width = width;
    pixels->height = height;
  }
  // nullptr outside a window's frame: tried again next time.
  e.texture = window::create_texture(pixels->width, pixels->height, pixels->rgba.data());
  return e.texture;
}

namespace {
std::map<ImGuiContext*, std::unique_ptr<ImageLoader>>& loaders() {
  static std::map<ImGuiContext*, std::unique_ptr<ImageLoader>> l;
  return l;
}
}  // namespace

// The loader is made on first use; the reference stays valid while other contexts are added, until
// forget_image_loader is called for this one.
ImageLoader& image_loader(ImGuiContext* context) {
  auto& slot = loaders()[context];
  if (!slot) slot = std::make_unique<ImageLoader>();
  return *slot;
}

// Erasing the loader runs its destructor, which destroys its textures. Contexts are told apart by
// address only, so a new one at a reused address would otherwise inherit the old entries.
void forget_image_loader(ImGuiContext* context) { loaders().erase(context); }

void paint_image_snapped(const Painter& p, ImageLoader& loader, const ImageSource& source, const RectF& r) {
  const auto [w, h] = image_size_hint(r, p.pixels_per_point);
  paint_image_snapped(p, loader.texture(source, w, h), r);
}

}  // namespace paint
