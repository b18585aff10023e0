/*
 * Sizes and centres the symbol, then paints one white square with the black modules over it, in
 * fixed colours whatever the theme.
 */
#include "windows/optpages/qr_painter.h"

#include <algorithm>
#include <cmath>

#include "app/pairing/qr_modules.h"

namespace optpages {

// 180 points for 41 modules give 180 / 47, so 3. The minimum of 1 can make the symbol larger than
// its square.
float qr_module_points(float side, int modules) { return std::max(1.0F, std::floor(side / static_cast<float>(modules + 6))); }

void paint_qr_code(const paint::Painter& p, const widgets::RectF& rect, std::string_view text, float scale) {
  const pairing::QrModules code = pairing::qr_modules(text);
  if (code.size == 0) return;
  // Measured in points so that the rounding happens there; at scale 1.5 a module of 5 points
  // becomes 7.5 units.
  const float side = std::min(rect.max_x - rect.min_x, rect.max_y - rect.min_y) / scale;
  const float module = qr_module_points(side, code.size) * scale;
  const float whole = module * static_cast<float>(code.size + 6);
  const float left = std::round((rect.min_x + rect.max_x - whole) / 2), top = std::round((rect.min_y + rect.max_y - whole) / 2);
  constexpr palette::Colour kWhite = palette::Colour::rgb(255, 255, 255), kBlack = palette::Colour::rgb(0, 0, 0);
  paint::fill_rect_snapped(p, {left, top, left + whole, top + whole}, kWhite);
  for (int row = 0; row < code.size; ++row)
    for (int column = 0; column < code.size; ++column) {
      if (!code.at(row, column)) continue;
      const float x = left + module * static_cast<float>(3 + column), y = top + module * static_cast<float>(3 + row);
      paint::fill_rect_snapped(p, {x, y, x + module, y + module}, kBlack);
    }
}

}  // namespace optpages
