#pragma once
// A window's glyph texture: pages of glyphs copied from the program's glyph cache, white with the
// inked coverage as alpha, so a draw call tints them. A glyph met for the first time gets its place
// at once and its pixels are staged; upload() writes them into the pages between the window's
// frame and its drawing. When the pages are full, the page least recently drawn from (and not by
// this frame) is emptied for new glyphs; only a frame that draws from every page and still needs
// room gets an extra page, and the next frame then places its glyphs afresh. A page beyond the
// limit is dropped once no frame drew from it for a while: textures are made once and kept, not
// made and dropped as glyphs come and go. UI thread.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "ui/fonts/glyph_cache.h"

struct ImGuiContext;

namespace text {

// How the atlas makes, fills and drops its textures (the window's by default).
struct TextureCalls {
  std::function<void*(int width, int height, const unsigned char* rgba)> create;
  std::function<void(void* texture, int x, int y, int width, int height, const unsigned char* rgba)> update;
  std::function<void(void* texture)> destroy;
};

// Where a glyph is in the atlas; placed like its GlyphImage.
struct AtlasGlyph {
  void* texture = nullptr;  // nullptr: nothing to draw (a blank glyph, or no texture)
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
  int left = 0, top = 0, width = 0, height = 0;
};

class GlyphAtlas {
 public:
  explicit GlyphAtlas(TextureCalls calls, int page_size = 512, std::size_t page_limit = 4);
  ~GlyphAtlas();
  GlyphAtlas(const GlyphAtlas&) = delete;
  GlyphAtlas& operator=(const GlyphAtlas&) = delete;

  // The glyph's place for the coverage curve (`heavy`); `image` is asked for only when the glyph is
  // new to the atlas. The reference holds until the next upload().
  const AtlasGlyph& glyph(const fonts::GlyphKey& key, bool heavy, const std::function<const fonts::GlyphImage&()>& image);
  // Writes the staged glyphs into their pages; starts the places over when the frame needed pages
  // beyond the limit, and drops extra pages no recent frame drew from.
  void upload();
  // The textures were lost with the device: everything is placed and uploaded anew.
  void lost();

  [[nodiscard]] std::size_t pages() const { return pages_.size(); }
  [[nodiscard]] std::size_t glyphs() const { return places_.size(); }
  [[nodiscard]] std::size_t staged() const { return staged_.size(); }
  [[nodiscard]] int page_size() const { return page_size_; }

 private:
  struct Key {
    fonts::GlyphKey glyph;
    bool heavy = false;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const noexcept { return fonts::GlyphKeyHash{}(k.glyph) * 2 + k.heavy; }
  };
  struct Shelf {
    int y = 0, height = 0, x = 0;
  };
  struct Page {
    void* texture = nullptr;
    std::vector<Shelf> shelves;
    int next_y = 0;
    std::uint64_t used = 0;  // the last frame that drew from it
    std::vector<Key> keys;   // the glyphs placed in it
  };
  struct Place {
    AtlasGlyph glyph;
    Page* page = nullptr;  // nullptr for a blank glyph
  };
  struct Staged {
    void* texture = nullptr;
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<unsigned char> rgba;
  };
  Page* place(int width, int height, int& x, int& y);
  bool place_in(Page& p, int width, int height, int& x, int& y) const;
  Page* new_page();  // nullptr when no texture can be made
  void empty(Page& p);

  TextureCalls calls_;
  int page_size_ = 512;
  std::size_t page_limit_ = 4;
  std::uint64_t frame_ = 1;
  std::vector<std::unique_ptr<Page>> pages_;
  std::vector<Staged> staged_;
  std::unordered_map<Key, Place, KeyHash> places_;
  AtlasGlyph unplaced_;
};

// The atlas of the window being drawn (the current toolkit context's), made on first use.
[[nodiscard]] GlyphAtlas& window_glyph_atlas();
// The window's part: upload before drawing each frame, lost after a device reset, forget before the
// context is destroyed (with the window's textures still current).
void upload_window_glyphs(ImGuiContext* context);
void window_glyphs_lost(ImGuiContext* context);
void forget_window_glyphs(ImGuiContext* context);
// How many windows have an atlas on this thread.
[[nodiscard]] std::size_t window_glyph_atlases();

}  // namespace text
