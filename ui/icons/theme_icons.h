#pragma once
// Catalogue icons through the current theme's icon set: the picture for a size, recoloured to the
// wanted colour when it is a one-colour drawing, cached per thread, and painted into a rectangle.
// Only the set the theme names is asked; a caller whose icon it lacks paints its own fallback.
#include <cstdint>
#include <optional>
#include <string_view>

#include "ui/icons/tinted_image.h"

namespace themeicons {

enum class IconPaintMode : std::uint8_t { full_colour = 0, recoloured_svg = 1, white_template = 2 };

// The picture of `id` from set `set_name` for `pixels` pixels in `colour` (straight RGB): none
// when the set or the id is missing (that answer is cached too). Per thread, never cleared.
struct CachedIcon {
  std::string uri;
  Bytes bytes;
  IconPaintMode mode = IconPaintMode::full_colour;
};
[[nodiscard]] std::optional<CachedIcon> cached_icon_source(std::string_view set_name, std::string_view id,
                                                           float pixels, std::uint8_t r, std::uint8_t g,
                                                           std::uint8_t b);

// The icon of `id` in the current theme's set for a square of `pixels` physical pixels, drawn
// in `colour` (premultiplied) where it is one-colour; a full-colour one is faded when disabled.
[[nodiscard]] std::optional<icons::TintedImage> theme_icon_source(std::string_view id, float pixels,
                                                                  palette::Colour colour, bool enabled);

// Paints `id` into `r` (points) in the palette's text or disabled-icon colour. True when the
// theme's set has the icon (also while its texture is not ready yet), false when the caller
// should paint its fallback.
bool paint_theme_icon(const paint::Painter& p, std::string_view id, const paint::RectF& r, bool enabled);

// Paints our own drawing of `id` into `r` in the palette's text or disabled-icon colour, whatever
// set the theme names: the fallback of callers whose theme has no picture.
void paint_own_icon(const paint::Painter& p, std::string_view id, const paint::RectF& r, bool enabled);

}  // namespace themeicons
