#include "ui/layout/header_columns.h"

#include <algorithm>
#include <cmath>

#include "ui/text/caption.h"

namespace winui {

std::vector<HeaderColumn> header_columns(const text::TextMeasure& m, std::span<const std::string_view> captions,
                                         const HeaderLimits& limits) {
  const float maximum = std::max(limits.minimum, limits.maximum);
  std::vector<HeaderColumn> columns;
  columns.reserve(captions.size());
  float x = limits.left;
  for (const std::string_view caption : captions) {
    const float need = std::ceil(m.width(text::strip_access_marks(caption).text));
    const float width = std::clamp(need, limits.minimum, maximum);
    columns.push_back(HeaderColumn{.x = x, .width = width});
    x += width + limits.spacing;
  }
  return columns;
}

}  // namespace winui
