#pragma once
// Where the caret stands and what a pointer hits on one shaped line of an edit box: the caret's x
// for every caret position of the shown text, from the clusters HarfBuzz gave (bidirectional text
// included), the position nearest a point, the spans a selection covers, and the scroll that keeps
// the caret in view. Pixels from the line's start. UI thread (shapers are).
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/fonts/text_shaper.h"

namespace winui {

struct LineCarets {
  std::vector<std::size_t> bounds;  // caret positions of the shown text (bytes), in text order
  std::vector<float> x;             // the caret's x at each
  float width = 0;                  // the line's advance
  struct Cluster {
    float left = 0, right = 0;
    std::size_t from = 0, to = 0;  // the bytes of the shown text it shows
  };
  std::vector<Cluster> clusters;  // in visual order
};

// `shown`: the text as painted (a password box's bullets); `right_to_left`: the paragraph's direction.
[[nodiscard]] LineCarets line_carets(const fonts::TextShaper& shaper, std::string_view shown, bool right_to_left);
// The index into `bounds` whose caret lies nearest `x`.
[[nodiscard]] std::size_t nearest_caret(const LineCarets& line, float x);
// The index of the caret position at or before byte `at`.
[[nodiscard]] std::size_t caret_index(const LineCarets& line, std::size_t at);
// The horizontal spans [left, right) that show the bytes [from, to), merged where they touch.
[[nodiscard]] std::vector<std::pair<float, float>> selection_spans(const LineCarets& line, std::size_t from,
                                                                   std::size_t to);
// The scroll (pixels the line is moved left) that keeps a caret at `caret_x` inside a view
// `view_width` wide, starting from `scroll`; 0 when the whole line fits.
[[nodiscard]] float scroll_to_caret(float scroll, float caret_x, float view_width, float line_width);

}  // namespace winui
