/*
 * Pairs painted text with slightly wider rectangles.
 */
#include "ui/layout/text_spans.h"

#include <algorithm>

namespace winui {

std::vector<TextSpan> widen_spans(std::span<const widgets::RectF> extents, std::span<const std::string> texts) {
  const std::size_t count = std::min(extents.size(), texts.size());
  std::vector<TextSpan> spans;
  spans.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    widgets::RectF rect = extents[i];
    // An extent from 10 to 50 becomes 8 to 52, so neighbours less than 4 points apart overlap.
    rect.min_x -= kSpanMargin;
    rect.max_x += kSpanMargin;
    spans.push_back(TextSpan{.rect = rect, .text = texts[i]});
  }
  return spans;
}

}  // namespace winui
