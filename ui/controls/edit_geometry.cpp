/*
 * Pure arithmetic for placing an edit box's text line, forming its id and matching it to a
 * caption.
 */
#include "ui/controls/edit_geometry.h"

#include <algorithm>
#include <cmath>

namespace winui {

widgets::RectF edit_text_area(const widgets::RectF& box, float padding_points, float zoom) {
  const float height_points = (box.max_y - box.min_y) / zoom;
  // The rounding is done in points, before zoom is applied. A box 23 pt high gives floor(7.5) + 7
  // = 14, so the text area runs from 4 to 17 pt below its top.
  const float m = std::floor((height_points - 8) / 2) + 7;
  return {box.min_x + padding_points * zoom, box.min_y + (m - 10) * zoom, box.max_x - padding_points * zoom,
          box.min_y + (m + 3) * zoom};
}

std::int64_t whole_coordinate(float v) {
  // NaN must go first: clamp would let it through to the integer cast, which is undefined for it.
  if (std::isnan(v)) return 0;
  return static_cast<std::int64_t>(std::clamp(static_cast<double>(v), -2147483648.0, 2147483647.0));
}

bool caption_names_box(const widgets::RectF& c, const widgets::RectF& b, float zoom) {
  const bool beside = c.max_y > b.min_y && c.max_x <= b.min_x + 4 * zoom && c.min_y < b.max_y;
  const bool above = b.min_y - 24 * zoom <= c.max_y && c.max_y <= b.min_y + 3 * zoom && c.min_x < b.max_x;
  return beside || above;
}

std::string caption_name(std::string_view caption) {
  while (!caption.empty() && caption.back() == ':') caption.remove_suffix(1);
  std::string out;
  for (char ch : caption) {
    if (ch != '&') out += ch;
  }
  return out;
}

}  // namespace winui
