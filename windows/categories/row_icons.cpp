#include "windows/categories/row_icons.h"

#include "ui/icons/small_icons.h"
#include "ui/icons/theme_icons.h"

namespace chrome {
namespace {

// A square `size` window units wide at (x, y), mirrored as one piece.
paint::RectF square(float x, float y, float size) {
  const auto [left, right] = widgets::mirror_interval(x, size);
  return {left, y, right, y + size};
}

bool paint_small(const paint::Painter& p, std::string_view name, const paint::RectF& r) {
  const auto image = category_icon(name);
  if (image) paint_icon_image(p, *image, r);
  return image.has_value();
}

}  // namespace

// The theme's picture when its set has one, else our small icon of the built-in name; a name
// neither knows paints nothing.
void paint_tree_icon(const paint::Painter& p, const RowIcon& icon, float x, float y, float unit) {
  const paint::RectF r = square(x, y, 16 * unit);
  if (!icon.theme_name.empty() && themeicons::paint_theme_icon(p, icon.theme_name, r, true)) return;
  (void)paint_small(p, icon.builtin_name, r);
}

// "tick" asks for the theme's emblem first; every other name is one of our small icons.
void paint_tree_emblem(const paint::Painter& p, std::string_view name, float x, float y, float unit) {
  const paint::RectF r = square(x, y, 9 * unit);
  if (name == "tick" && themeicons::paint_theme_icon(p, "misc-emblem-ok", r, true)) return;
  (void)paint_small(p, name, r);
}

}  // namespace chrome
