#pragma once
// Painting shaped lines of text into the toolkit's draw lists: each line is shaped and drawn as
// tinted quads of its glyphs from the window's glyph atlas, which the program's glyph cache fills.
// Nothing is kept per line. A line painted at y has its baseline at y + 1, x and the top rounded to
// whole points. UI thread, inside the window's frame; the painter belongs to one window.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "ui/fonts/text_shaper.h"
#include "ui/text/glyph_atlas.h"
#include "ui/theme/colour.h"

struct ImDrawList;

namespace text {

struct Rect {
  float left = 0, top = 0, right = 0, bottom = 0;
};

struct LastCaption {
  std::string text;
  Rect rect;
  std::uint64_t pass = 0;
};
inline constexpr std::string_view kLastCaption = "last-caption";

class TextPainter {
 public:
  // `atlas`: where the glyphs go; the window's own when none is given.
  explicit TextPainter(const fonts::TextShaper& shaper, GlyphAtlas* atlas = nullptr) : shaper_(shaper), atlas_(atlas) {}
  ~TextPainter() = default;
  TextPainter(const TextPainter&) = delete;
  TextPainter& operator=(const TextPainter&) = delete;

  // One line at baseline y + 1, x mirrored in the innermost mirror span; returns the painted
  // rectangle. With `record`, a text of 1 to 80 characters (trimmed) becomes the window's last
  // caption, which names the next edit box for screen readers.
  Rect paint(ImDrawList* list, float x, float y, std::string_view text, palette::Colour colour, bool right_to_left = false,
             bool record = true);
  // The line's block with its top-left corner at (left, top), neither rounded nor mirrored; no
  // last-caption record.
  Rect paint_box(ImDrawList* list, float left, float top, std::string_view text, palette::Colour colour,
                 bool right_to_left = false);
  // Width and height of the line's block.
  [[nodiscard]] std::pair<float, float> block_size(std::string_view text);
  // The paragraphs of a right-to-left UI: every line is laid out from the right (a file name's
  // extension stays at its end), as if each call asked for it.
  void set_right_to_left(bool on) { right_to_left_ = on; }
  [[nodiscard]] float width(std::string_view text) const { return shaper_.width(text); }
  [[nodiscard]] const TextMeasure& measure() const { return shaper_; }

 private:
  void audit(ImDrawList* list, std::string_view text, const Rect& r) const;
  void draw(ImDrawList* list, const fonts::LineLayout& l, const Rect& r, palette::Colour colour, std::string_view text,
            bool right_to_left) const;

  const fonts::TextShaper& shaper_;
  GlyphAtlas* atlas_ = nullptr;
  bool right_to_left_ = false;
};

}  // namespace text
