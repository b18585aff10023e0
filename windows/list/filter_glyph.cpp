#include "windows/list/filter_glyph.h"

#include <algorithm>
#include <cmath>

namespace list {

palette::Colour faded(palette::Colour c, float strength) {
  const auto f = [&](std::uint8_t v) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(static_cast<float>(v) * strength), 0L, 255L));
  };
  return palette::Colour::rgba(f(c.r()), f(c.g()), f(c.b()), f(c.a()));
}

void paint_filter_glyph(const ListPass& pass, float x, float top, palette::Colour c) {
  // The trapezoid one point line at a time: 10 points wide at its top, 2 at its foot.
  for (int i = 0; i < 5; ++i) {
    const float half = 5.0f - static_cast<float>(i) * 1.0f;
    const float y = top + 1 + static_cast<float>(i);
    pass.fill(x - std::max(half, 1.0f), y, x + std::max(half, 1.0f), y + 1, c);
  }
  pass.fill(x - 1, top + 6, x + 1, top + 12, c);
}

}  // namespace list
