#pragma once
// One line of text shaped with HarfBuzz on FreeType faces: bidirectional runs (ICU), a fallback
// face for characters the main face lacks (a bold one behind a bold face), widths for the text
// rules, and the line's glyphs placed in its block for painting from the program's glyph cache.
// The shapes of the texts met lately are kept, so a text drawn every frame is shaped once. One shaper per font and size; UI thread
// (FreeType faces are not shared between threads).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "ui/fonts/font_files.h"
#include "ui/fonts/glyph_cache.h"
#include "ui/text/text_measure.h"

namespace fonts {

struct ShapedGlyph {
  int face = 0;             // index into the shaper's faces (0 = the main face)
  std::uint32_t glyph = 0;  // 0 = the face has none
  char32_t character = 0;   // first character of the glyph's cluster
  float x = 0, y_offset = 0, advance = 0;
  std::uint32_t cluster = 0;  // byte offset of the glyph's cluster in the shaped text
  bool right_to_left = false;  // the glyph belongs to a right-to-left run
};

// A glyph of a laid-out line: its pen position in the line's block in whole pixels, y on the
// baseline (its image is placed from there).
struct LineGlyph {
  GlyphKey key;
  int x = 0, y = 0;
  std::uint32_t cluster = 0;  // the byte offset in the text of the characters it draws
};

// A line's block: one pixel of margin round the glyphs, as tall as the faces in use need.
struct LineLayout {
  int width = 0, height = 0;
  float baseline = 0;  // from the top
  float advance = 0;   // the line's width for the text rules
  std::vector<LineGlyph> glyphs;
};

struct LineBitmap {
  int width = 0, height = 0;
  float baseline = 0;                // from the top
  std::vector<std::uint8_t> alpha;  // width x height coverage
};

class TextShaper : public text::TextMeasure {
 public:
  // `pixel_size`: the em size in pixels. A missing file gives a shaper that measures every text as 0.
  TextShaper(const std::filesystem::path& file, float pixel_size);
  explicit TextShaper(Family family, float pixel_size);
  ~TextShaper() override;
  TextShaper(const TextShaper&) = delete;
  TextShaper& operator=(const TextShaper&) = delete;

  [[nodiscard]] bool usable() const;
  // Glyphs in visual order; `right_to_left` is the paragraph's base direction.
  [[nodiscard]] std::vector<ShapedGlyph> shape(std::string_view text, bool right_to_left = false) const;
  [[nodiscard]] float width(std::string_view text) const override;
  [[nodiscard]] std::vector<text::PlacedGlyph> layout(std::string_view text, bool right_to_left) const override;
  [[nodiscard]] LineLayout line(std::string_view text, bool right_to_left = false) const;
  // The image of one of this shaper's glyphs (a key from `line`), from `cache`; rasterised there on
  // a miss. An empty image for a key of another face or size.
  [[nodiscard]] const GlyphImage& glyph_image(const GlyphKey& key, GlyphCache& cache = glyph_cache()) const;
  // The whole line in one bitmap, composed from the cached glyphs.
  [[nodiscard]] LineBitmap rasterise(std::string_view text, bool right_to_left = false) const;
  // The file of each face in use (the main face first, then the fallbacks met so far).
  [[nodiscard]] std::vector<std::filesystem::path> face_files() const;

  struct Impl;  // the shaper's faces and memory (text_shaper.cpp)

 private:
  // The text's glyphs from the shaper's memory of recent texts, shaped on a miss; valid until the
  // next call.
  [[nodiscard]] const std::vector<ShapedGlyph>& shaped(std::string_view text, bool right_to_left) const;
  [[nodiscard]] std::vector<ShapedGlyph> shape_now(std::string_view text, bool right_to_left) const;

  std::unique_ptr<Impl> impl_;
};

// Closes every shaper's fallback faces (each shaper keeps its main face) and drops from `cache` the
// glyphs of faces no shaper holds open any more: the faces a UI language no longer shown needed
// (its script's) go with their glyphs, and a text that needs one again opens it anew. Every
// shaper's remembered shapes go too. UI thread, between frames.
void drop_fallback_faces(GlyphCache& cache = glyph_cache());

}  // namespace fonts
