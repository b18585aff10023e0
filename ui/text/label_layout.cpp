/*
 * Turns measured text widths into widths and positions for captions and labels. Captions are
 * measured after strip_access_marks, so their marks take no room, while the label functions
 * measure the text as given. Labels are cut by elide_to_width, and a cut is noticed by comparing
 * its result with the input.
 */
#include "ui/text/label_layout.h"

#include <algorithm>
#include <cmath>

#include "ui/text/caption.h"
#include "ui/text/elide.h"

namespace text {

float widest_text_width(const TextMeasure& m, float x, std::span<const std::string_view> texts, float minimum) {
  float widest = 0;
  for (std::string_view t : texts) widest = std::max(widest, m.width(t));
  return std::max(minimum, std::ceil(x + widest + 6));
}

float widest_caption_width(const TextMeasure& m, std::span<const std::string_view> captions, float minimum, float maximum) {
  float widest = 0;
  for (std::string_view c : captions) widest = std::max(widest, m.width(strip_access_marks(c).text));
  // The upper bound is raised to the minimum because std::clamp requires that it not lie below the
  // lower one.
  return std::clamp(std::ceil(widest + 24), minimum, std::max(minimum, maximum));
}

float caption_end(const TextMeasure& m, float x, std::string_view caption) {
  return x + 16 + m.width(strip_access_marks(caption).text);
}

std::pair<float, float> check_caption_span(const TextMeasure& m, float left, float right, std::string_view caption,
                                           bool translated) {
  if (!translated) return {left, right};
  return {left, left + 16 + m.width(strip_access_marks(caption).text) + 2};
}

PlacedLabel label_elided(const TextMeasure& m, float x, std::string_view text, float right) {
  std::string shown = elide_to_width(m, text, std::max(0.0f, right - x));
  const bool cut = shown != text;
  return {std::move(shown), x, cut};
}

PlacedLabel label_elided_at(const TextMeasure& m, float right_x, std::string_view text, float left_limit) {
  const float end = right_x + 1;
  std::string shown = elide_to_width(m, text, std::max(0.0f, end - left_limit));
  const bool cut = shown != text;
  // Measured from the text as shown, so that a cut label still ends at the same edge.
  const float x = end - m.width(shown);
  return {std::move(shown), x, cut};
}

PlacedLabel paint_text_fit(const TextMeasure& m, float x, std::string_view text, float right, float minimum_x) {
  const float limit = right - 5;
  const float w = m.width(text);
  if (x + w <= limit) return {std::string(text), x, false};
  // With right 105 the limit is 100: a text 95 wide at x 10 moves to 5 and has its full width, but
  // with minimum_x 8 it gets only 92.
  return label_elided(m, std::max(minimum_x, limit - w), text, limit);
}

float tooltip_margin(float size) { return std::clamp(std::round(size), 0.0f, 127.0f); }

}  // namespace text
