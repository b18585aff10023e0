#pragma once
// The widths of the texts the list shows, kept between frames: the cells in view are measured
// once instead of shaped again on every frame to see whether they fit. Forgotten when the face
// changes and when the texts kept grow past a few thousand. UI thread.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

#include "ui/text/text_painter.h"

namespace list {

class TextWidths {
 public:
  // The width of `text` in window units, measured with `tp` (which belongs to `face`).
  float width(text::TextPainter& tp, const void* face, float size, std::string_view text);

 private:
  static constexpr std::size_t kKept = 4096;
  const void* face_ = nullptr;
  float size_ = 0;
  std::unordered_map<std::string, float> widths_;
};

}  // namespace list
