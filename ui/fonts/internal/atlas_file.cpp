/*
 * Turns a built ImGui atlas into one flat byte string on disk and back again. Saving gathers the
 * body first, because its length goes before it and its checksum after it: magic, format, key
 * size, key, body size, body, checksum. Loading walks the same sequence, and the fields are not
 * tagged, so each put must be matched by a get of the same type at the same place. Pointers into
 * the atlas travel as indices, with -1 for null, and are rebuilt on loading. Temporary owners hold
 * fonts and pixels until the last check has passed, then hand them to the atlas.
 */
#include "ui/fonts/internal/atlas_file.h"

#include <fcntl.h>
#include <imgui.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace fonts::internal {
namespace {

namespace fs = std::filesystem;

constexpr char kMagic[8] = {'Z', 'D', 'A', 'T', 'L', 'A', 'S', '\n'};
// Raised whenever what the file holds, or how, changes.
constexpr std::uint32_t kFormat = 1;

// Bounds no sound file passes: a file within its checksum but beyond them is refused, not trusted.
constexpr int kMaxTextureSide = 1 << 15;
constexpr std::uint32_t kMaxFonts = 1024;
constexpr std::uint32_t kMaxGlyphs = 1 << 20;
constexpr std::uint32_t kMaxIndex = IM_UNICODE_CODEPOINT_MAX + 2;
constexpr std::uint32_t kMaxRects = 1 << 16;

// Appends values as they lie in memory, in the host's byte order and struct layout, so a changed
// member type changes the file as well.
class Writer {
 public:
  template <class T>
  void put(const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    bytes_.append(reinterpret_cast<const char*>(&value), sizeof value);
  }
  void put_bytes(const void* data, std::size_t size) {
    // An empty ImVector may have a null Data pointer, which is not handed to append.
    if (size > 0) bytes_.append(static_cast<const char*>(data), size);
  }
  template <class T>
  void put_vector(const ImVector<T>& v) {
    put(static_cast<std::uint32_t>(v.Size));
    put_bytes(v.Data, sizeof(T) * static_cast<std::size_t>(v.Size));
  }
  std::string& bytes() { return bytes_; }

 private:
  std::string bytes_;
};

// Walks a view it does not own, so the bytes behind it must outlive it. A get that finds too few
// bytes returns false and consumes nothing.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : rest_(bytes) {}
  template <class T>
  bool get(T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    return get_bytes(&value, sizeof value);
  }
  bool get_bytes(void* out, std::size_t size) {
    if (rest_.size() < size) return false;
    if (size > 0) std::memcpy(out, rest_.data(), size);
    rest_.remove_prefix(size);
    return true;
  }
  template <class T>
  bool get_vector(ImVector<T>& v, std::uint32_t limit) {
    std::uint32_t n = 0;
    // Dividing what is left, rather than multiplying n, cannot overflow, and it refuses a false
    // count before anything is allocated: with 10 bytes left and 4-byte elements, 10 / 4 = 2, so n
    // = 3 fails.
    if (!get(n) || n > limit || rest_.size() / sizeof(T) < n) return false;
    v.resize(static_cast<int>(n));
    return get_bytes(v.Data, sizeof(T) * n);
  }
  // Gives fewer bytes than asked for when the view runs short, so the caller has to compare the
  // length or the content.
  std::string_view take(std::size_t size) {
    const std::string_view out = rest_.substr(0, size);
    rest_.remove_prefix(out.size());
    return out;
  }
  [[nodiscard]] bool done() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

// Frees what IM_NEW made through the toolkit's own allocator. An early return thus drops a
// half-read font, while release() passes it to an atlas that deletes it the same way.
struct FontDelete {
  void operator()(ImFont* font) const { IM_DELETE(font); }
};
struct PixelsFree {
  void operator()(void* pixels) const { IM_FREE(pixels); }
};
using FontPtr = std::unique_ptr<ImFont, FontDelete>;
template <class T>
using Pixels = std::unique_ptr<T, PixelsFree>;

std::uint64_t checksum(std::string_view body) { return std::hash<std::string_view>{}(body); }

int index_of(const ImFontAtlas& atlas, const ImFont* font) {
  for (int i = 0; i < atlas.Fonts.Size; ++i) {
    if (atlas.Fonts[i] == font) return i;
  }
  return -1;
}

void put_font(Writer& w, const ImFont& f) {
  w.put(f.FontSize);
  w.put(f.Scale);
  w.put(f.Ascent);
  w.put(f.Descent);
  w.put(f.FallbackAdvanceX);
  w.put(f.FallbackChar);
  w.put(f.EllipsisChar);
  w.put(f.DotChar);
  w.put(f.DirtyLookupTables);
  w.put(f.MetricsTotalSurface);
  w.put(f.Used4kPagesMap);
  // The glyph's position in Glyphs stands in for its address, which means nothing in another
  // process.
  w.put(static_cast<std::int32_t>(f.FallbackGlyph ? f.FallbackGlyph - f.Glyphs.Data : -1));
  w.put_vector(f.Glyphs);
  w.put_vector(f.IndexAdvanceX);
  w.put_vector(f.IndexLookup);
}

// Returns null when the bytes run out or an index would point outside the glyphs. ContainerAtlas
// is left for load_atlas to set.
FontPtr get_font(Reader& r) {
  FontPtr f(IM_NEW(ImFont)());
  std::int32_t fallback = -1;
  const bool read = r.get(f->FontSize) && r.get(f->Scale) && r.get(f->Ascent) && r.get(f->Descent) &&
                    r.get(f->FallbackAdvanceX) && r.get(f->FallbackChar) && r.get(f->EllipsisChar) &&
                    r.get(f->DotChar) && r.get(f->DirtyLookupTables) && r.get(f->MetricsTotalSurface) &&
                    r.get(f->Used4kPagesMap) && r.get(fallback) && r.get_vector(f->Glyphs, kMaxGlyphs) &&
                    r.get_vector(f->IndexAdvanceX, kMaxIndex) && r.get_vector(f->IndexLookup, kMaxIndex);
  // Both tables are indexed by codepoint, so they must be equally long. A fallback of -1 means
  // none and is accepted.
  if (!read || fallback < -1 || fallback >= f->Glyphs.Size || f->IndexAdvanceX.Size != f->IndexLookup.Size) return {};
  for (const ImWchar i : f->IndexLookup) {
    // All bits set marks a codepoint without a glyph. With 200 glyphs, entries 0 to 199 pass and
    // 200 refuses the font.
    if (i != static_cast<ImWchar>(-1) && static_cast<int>(i) >= f->Glyphs.Size) return {};
  }
  // Taken after Glyphs has its final size, since a resize may move the elements.
  f->FallbackGlyph = fallback < 0 ? nullptr : &f->Glyphs[fallback];
  return f;
}

// Opened at the end so that tellg gives the size. Every failure yields an empty string, which
// load_atlas then refuses at the magic.
std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) return {};
  const std::streamoff size = in.tellg();
  if (size <= 0) return {};
  std::string bytes(static_cast<std::size_t>(size), '\0');
  in.seekg(0);
  if (!in.read(bytes.data(), size)) return {};
  return bytes;
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // write may accept just a part: if 600 of 1000 bytes go out, the loop comes round with the
    // other 400. An interrupted call is repeated; zero counts as failure, so the loop cannot spin.
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

bool load_atlas(const fs::path& file, std::string_view key, ImFontAtlas& atlas) {
  const std::string bytes = read_file(file);
  Reader file_reader(bytes);
  char magic[sizeof kMagic] = {};
  std::uint32_t format = 0;
  std::uint64_t key_size = 0, body_size = 0, sum = 0;
  // The lengths are compared before the key is taken, and then the full text, so a file made for
  // other inputs is refused even under the same name.
  if (!file_reader.get_bytes(magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof kMagic) != 0 ||
      !file_reader.get(format) || format != kFormat || !file_reader.get(key_size) || key_size != key.size() ||
      file_reader.take(key.size()) != key || !file_reader.get(body_size)) {
    return false;
  }
  const std::string_view body = file_reader.take(body_size);
  // A body size larger than the file gives a shorter view and fails here, as do bytes left over
  // after the checksum.
  if (body.size() != body_size || !file_reader.get(sum) || !file_reader.done() || sum != checksum(body)) return false;

  // Everything is read and checked before the atlas is touched.
  Reader r(body);
  ImFontAtlas loaded;
  std::uint32_t font_count = 0;
  if (!r.get(loaded.TexReady) || !r.get(loaded.TexPixelsUseColors) || !r.get(loaded.TexWidth) ||
      !r.get(loaded.TexHeight) || !r.get(loaded.TexUvScale) || !r.get(loaded.TexUvWhitePixel) ||
      !r.get(loaded.TexUvLines) || !r.get(loaded.PackIdMouseCursors) || !r.get(loaded.PackIdLines) ||
      !r.get(font_count) || font_count > kMaxFonts) {
    return false;
  }
  // Checked before the sides are cast to size_t, where a negative one would become huge. At the
  // limit the product is 2^30 pixels, or 2^32 bytes in RGBA.
  if (loaded.TexWidth < 0 || loaded.TexWidth > kMaxTextureSide || loaded.TexHeight < 0 ||
      loaded.TexHeight > kMaxTextureSide) {
    return false;
  }
  std::vector<FontPtr> fonts;
  for (std::uint32_t i = 0; i < font_count; ++i) {
    FontPtr f = get_font(r);
    if (!f) return false;
    fonts.push_back(std::move(f));
  }
  std::uint32_t rect_count = 0;
  if (!r.get(rect_count) || rect_count > kMaxRects) return false;
  ImVector<ImFontAtlasCustomRect> rects;
  std::vector<std::int32_t> rect_fonts;
  for (std::uint32_t i = 0; i < rect_count; ++i) {
    ImFontAtlasCustomRect rect;
    std::int32_t font = -1;
    if (!r.get(rect.Width) || !r.get(rect.Height) || !r.get(rect.X) || !r.get(rect.Y) || !r.get(rect.GlyphID) ||
        !r.get(rect.GlyphAdvanceX) || !r.get(rect.GlyphOffset) || !r.get(font) || font < -1 ||
        font >= static_cast<std::int32_t>(font_count)) {
      return false;
    }
    rects.push_back(rect);
    rect_fonts.push_back(font);
  }
  const std::size_t pixel_count = static_cast<std::size_t>(loaded.TexWidth) * static_cast<std::size_t>(loaded.TexHeight);
  Pixels<unsigned char> alpha;
  Pixels<unsigned int> rgba;
  bool has_alpha = false, has_rgba = false;
  if (!r.get(has_alpha)) return false;
  if (has_alpha) {
    // IM_ALLOC, because the atlas later frees its pixels with the toolkit's allocator.
    alpha.reset(static_cast<unsigned char*>(IM_ALLOC(pixel_count)));
    if (!r.get_bytes(alpha.get(), pixel_count)) return false;
  }
  if (!r.get(has_rgba)) return false;
  if (has_rgba) {
    rgba.reset(static_cast<unsigned int*>(IM_ALLOC(pixel_count * 4)));
    if (!r.get_bytes(rgba.get(), pixel_count * 4)) return false;
  }
  if (!r.done()) return false;

  // Has to come before the members are filled, as it discards fonts, rectangles and pixels. It
  // also leaves Fonts empty, so that the saved indices match the new positions.
  atlas.Clear();
  atlas.TexReady = loaded.TexReady;
  atlas.TexPixelsUseColors = loaded.TexPixelsUseColors;
  atlas.TexWidth = loaded.TexWidth;
  atlas.TexHeight = loaded.TexHeight;
  atlas.TexUvScale = loaded.TexUvScale;
  atlas.TexUvWhitePixel = loaded.TexUvWhitePixel;
  std::memcpy(atlas.TexUvLines, loaded.TexUvLines, sizeof atlas.TexUvLines);
  atlas.PackIdMouseCursors = loaded.PackIdMouseCursors;
  atlas.PackIdLines = loaded.PackIdLines;
  for (FontPtr& f : fonts) {
    f->ContainerAtlas = &atlas;
    atlas.Fonts.push_back(f.release());
  }
  // Possible only now that every font has its place in the atlas.
  for (int i = 0; i < rects.Size; ++i) rects[i].Font = rect_fonts[i] < 0 ? nullptr : atlas.Fonts[rect_fonts[i]];
  atlas.CustomRects.swap(rects);
  atlas.TexPixelsAlpha8 = alpha.release();
  atlas.TexPixelsRGBA32 = rgba.release();
  return true;
}

bool save_atlas(const fs::path& file, std::string_view key, const ImFontAtlas& atlas) {
  Writer body;
  body.put(atlas.TexReady);
  body.put(atlas.TexPixelsUseColors);
  body.put(atlas.TexWidth);
  body.put(atlas.TexHeight);
  body.put(atlas.TexUvScale);
  body.put(atlas.TexUvWhitePixel);
  body.put(atlas.TexUvLines);
  body.put(atlas.PackIdMouseCursors);
  body.put(atlas.PackIdLines);
  body.put(static_cast<std::uint32_t>(atlas.Fonts.Size));
  for (const ImFont* f : atlas.Fonts) put_font(body, *f);
  body.put(static_cast<std::uint32_t>(atlas.CustomRects.Size));
  for (const ImFontAtlasCustomRect& rect : atlas.CustomRects) {
    body.put(rect.Width);
    body.put(rect.Height);
    body.put(rect.X);
    body.put(rect.Y);
    body.put(rect.GlyphID);
    body.put(rect.GlyphAdvanceX);
    body.put(rect.GlyphOffset);
    body.put(static_cast<std::int32_t>(rect.Font ? index_of(atlas, rect.Font) : -1));
  }
  const std::size_t pixel_count = static_cast<std::size_t>(atlas.TexWidth) * static_cast<std::size_t>(atlas.TexHeight);
  body.put(atlas.TexPixelsAlpha8 != nullptr);
  if (atlas.TexPixelsAlpha8) body.put_bytes(atlas.TexPixelsAlpha8, pixel_count);
  body.put(atlas.TexPixelsRGBA32 != nullptr);
  if (atlas.TexPixelsRGBA32) body.put_bytes(atlas.TexPixelsRGBA32, pixel_count * 4);

  Writer head;
  // Written as an array, so exactly eight bytes go out, with no terminator.
  head.put(kMagic);
  head.put(kFormat);
  head.put(static_cast<std::uint64_t>(key.size()));
  head.put_bytes(key.data(), key.size());
  head.put(static_cast<std::uint64_t>(body.bytes().size()));
  Writer tail;
  tail.put(checksum(body.bytes()));

  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  // mkostemp replaces the six X in place, hence the writable string. Being in the same folder
  // keeps the rename within one file system, where it replaces the target in one step.
  std::string temp = file.string() + ".tmp-XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  const bool written = write_all(fd, head.bytes()) && write_all(fd, body.bytes()) && write_all(fd, tail.bytes());
  // close can report a write error that came late, so its result counts too. The rename is tried
  // only when both steps succeeded.
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || std::rename(temp.c_str(), file.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace fonts::internal
