#pragma once
// Painting shaped lines of text into the toolkit's draw lists: each distinct line is shaped and
// rasterised once into a texture of the window, then drawn tinted. A line painted at y has its
// baseline at y + 1, x and the top rounded to whole points. UI thread, inside the window's frame;
// the painter belongs to one window.
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "ui/fonts/text_shaper.h"
#include "ui/theme/colour.h"

struct ImDrawList;

namespace text {

struct Rect {
  float left = 0, top = 0, right = 0, bottom = 0;
};

class TextPainter {
 public:
  explicit TextPainter(const fonts::TextShaper& shaper) : shaper_(shaper) {}
  ~TextPainter();
  TextPainter(const TextPainter&) = delete;
  TextPainter& operator=(const TextPainter&) = delete;

  // One line at baseline y + 1; returns the painted rectangle.
  Rect paint(ImDrawList* list, float x, float y, std::string_view text, palette::Colour colour, bool right_to_left = false);
  [[nodiscard]] float width(std::string_view text) const { return shaper_.width(text); }

 private:
  struct Line {
    void* texture = nullptr;
    int width = 0, height = 0;
    float baseline = 0;
  };
  const Line& line(std::string_view text, bool right_to_left);

  const fonts::TextShaper& shaper_;
  std::map<std::pair<std::string, bool>, Line> lines_;
};

}  // namespace text
