#pragma once
// Where labels and captioned controls go, from measured widths: the width helpers of dialogs and
// the placement of cut labels. Pure; widths in points.
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "ui/text/text_measure.h"

namespace text {

// max(minimum, ceil(x + widest + 6)); widest is 0 for no texts.
[[nodiscard]] float widest_text_width(const TextMeasure& m, float x, std::span<const std::string_view> texts, float minimum);
// clamp(ceil(widest caption + 24), minimum, max(minimum, maximum)), captions without their marks.
[[nodiscard]] float widest_caption_width(const TextMeasure& m, std::span<const std::string_view> captions, float minimum,
                                         float maximum);
// x + 16 + the caption's width.
[[nodiscard]] float caption_end(const TextMeasure& m, float x, std::string_view caption);
// A check box line: unchanged while the caption is the English text itself, else
// (left, left + 16 + w + 2).
[[nodiscard]] std::pair<float, float> check_caption_span(const TextMeasure& m, float left, float right,
                                                         std::string_view caption, bool translated);

struct PlacedLabel {
  std::string text;  // as painted (maybe cut)
  float x = 0;
  bool cut = false;
};
// Left-aligned at x, cut to max(0, right - x).
[[nodiscard]] PlacedLabel label_elided(const TextMeasure& m, float x, std::string_view text, float right);
// Right-aligned: ends at right_x + 1, cut to (right_x + 1) - left_limit.
[[nodiscard]] PlacedLabel label_elided_at(const TextMeasure& m, float right_x, std::string_view text, float left_limit);
// Whole at x when it ends by right - 5; else moved left (not past minimum_x), then cut at right - 5.
[[nodiscard]] PlacedLabel paint_text_fit(const TextMeasure& m, float x, std::string_view text, float right, float minimum_x);

// A tooltip margin: rounded half away from zero, clamped to 0..127.
[[nodiscard]] float tooltip_margin(float size);

}  // namespace text
