#pragma once
// The program's rasterised glyphs, shared by every window and every shaper: keyed by face, size and
// glyph id, bounded by bytes, the least recently used dropped first. Windows copy what they draw
// into their own glyph textures, so a glyph dropped here is only rasterised again when a window
// needs it anew. UI thread.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <unordered_map>
#include <vector>

namespace fonts {

struct GlyphKey {
  std::uint32_t face = 0;   // face_number of the face's file
  std::uint32_t size = 0;   // em size in 1/64 pixel
  std::uint32_t glyph = 0;  // the face's glyph id
  bool operator==(const GlyphKey&) const = default;
};

struct GlyphKeyHash {
  std::size_t operator()(const GlyphKey& k) const noexcept;
};

// Coverage of one glyph, placed from the pen on the baseline: its top-left pixel is `left` to the
// right of the pen and `top` above the baseline. Blank glyphs (spaces) have no pixels.
struct GlyphImage {
  int left = 0, top = 0;
  int width = 0, height = 0;
  std::vector<std::uint8_t> alpha;  // width x height
};

class GlyphCache {
 public:
  explicit GlyphCache(std::size_t budget_bytes);
  GlyphCache(const GlyphCache&) = delete;
  GlyphCache& operator=(const GlyphCache&) = delete;

  // The glyph's image, rasterised by `rasterise` when it is not held. The reference holds until
  // the next call; the entry just returned is never the one dropped to keep the bound.
  const GlyphImage& get(const GlyphKey& key, const std::function<GlyphImage()>& rasterise);
  [[nodiscard]] bool contains(const GlyphKey& key) const { return index_.contains(key); }

  // Drops the held glyphs whose key `drop` holds true for.
  void drop_if(const std::function<bool(const GlyphKey&)>& drop);

  // What the held glyphs cost (pixels plus a fixed share per entry for the bookkeeping).
  [[nodiscard]] std::size_t bytes() const { return bytes_; }
  [[nodiscard]] std::size_t budget() const { return budget_; }
  [[nodiscard]] std::size_t size() const { return index_.size(); }
  // How many times `rasterise` ran.
  [[nodiscard]] std::uint64_t rasterised() const { return rasterised_; }

 private:
  struct Entry {
    GlyphKey key;
    GlyphImage image;
  };
  static std::size_t cost(const GlyphImage& image);

  std::size_t budget_ = 0;
  std::size_t bytes_ = 0;
  std::uint64_t rasterised_ = 0;
  std::list<Entry> order_;  // most recently used first
  std::unordered_map<GlyphKey, std::list<Entry>::iterator, GlyphKeyHash> index_;
};

// The program's cache (8 MiB).
[[nodiscard]] GlyphCache& glyph_cache();

// A number for a font file that stays the same for the whole run, so that every shaper that opens
// the file shares its glyphs.
[[nodiscard]] std::uint32_t face_number(const std::filesystem::path& file);

}  // namespace fonts
