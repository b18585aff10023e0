/*
 * Works out how wide a button is and where each one in a right-aligned row starts.
 */
#include "windows/video/button_widths.h"

#include <algorithm>
#include <cmath>

namespace videodlg {

float caption_button_width(float caption_width, float minimum, float maximum) {
  // With a minimum of 75, a caption 71 wide gives 75 and one 72 wide gives 88.
  const float width = caption_width <= minimum - 4 ? minimum : std::ceil(caption_width + 16);
  return std::min(width, maximum);
}

std::vector<float> right_aligned_lefts(float right_edge, std::span<const float> widths) {
  std::vector<float> lefts(widths.size());
  for (std::size_t i = widths.size(); i-- > 0;) {
    right_edge -= 8 + widths[i];
    lefts[i] = right_edge;
  }
  return lefts;
}

}  // namespace videodlg
