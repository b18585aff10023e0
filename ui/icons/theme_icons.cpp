/*
 * Turns an icon id, a size and a colour into a picture with a tint, and paints it. Both paint
 * functions choose the text or disabled-icon colour from the palette and end in
 * cached_icon_source, which picks the size from a set and recolours a one-colour SVG. Colour
 * arrives premultiplied, is divided back to straight RGB for recolouring, and its alpha returns
 * through the tint. The cache belongs to the calling thread, so no lock is taken.
 */
#include "ui/icons/theme_icons.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <tuple>

#include "ui/icons/builtin_icon_set.h"
#include "ui/icons/icon_recolour.h"
#include "ui/icons/icon_table.h"
#include "ui/theme/current_theme.h"

namespace themeicons {
namespace {

using CacheKey = std::tuple<std::string, std::string, std::uint32_t, std::uint8_t, std::uint8_t, std::uint8_t>;

// The negated test also sends NaN to 0, and the upper bound is checked first because converting a
// larger float to the integer would be undefined.
std::uint32_t whole_pixels(float pixels) {
  if (!(pixels > 0.0f)) return 0;
  if (pixels >= static_cast<float>(std::numeric_limits<std::uint32_t>::max())) {
    return std::numeric_limits<std::uint32_t>::max();
  }
  return static_cast<std::uint32_t>(std::lround(pixels));
}

// Example: channel 64 at alpha 128 gives 64 * 255 / 128 + 0.5 = 128. Alpha 0 would divide by zero
// and 255 changes nothing, so both return early; a channel above its alpha is held at 255.
std::uint8_t unpremultiply(std::uint8_t channel, std::uint8_t alpha) {
  if (alpha == 0 || alpha == 255) return channel;
  const float v = static_cast<float>(channel) * (255.0f / static_cast<float>(alpha)) + 0.5f;
  return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
}

}  // namespace

std::optional<CachedIcon> cached_icon_source(std::string_view set_name, std::string_view id, float pixels,
                                             std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  thread_local std::map<CacheKey, std::optional<CachedIcon>> cache;
  // Sizes are rounded in the key, so 15.6 and 16.4 share the entry for 16. The colour is part of
  // the key even for a full-colour picture, whose bytes do not depend on it.
  CacheKey key{std::string(set_name), std::string(id), whole_pixels(pixels), r, g, b};
  if (auto it = cache.find(key); it != cache.end()) return it->second;

  std::optional<CachedIcon> made;
  if (SharedIconSet set = icon_set(set_name)) {
    if (auto picked = pick_icon_size(*set, id, pixels)) {
      const auto& [size, image] = *picked;
      CachedIcon icon;
      std::string colour_part;
      if (image.kind == PictureKind::png && image.monochrome) {
        colour_part = "white";
        icon.bytes = image.bytes;
        icon.mode = IconPaintMode::white_template;
      } else if (image.kind == PictureKind::svg && image.monochrome) {
        colour_part = fmt::format("{:02x}{:02x}{:02x}", r, g, b);
        icon.bytes = recolor_svg(image.bytes, "#" + colour_part);
        icon.mode = IconPaintMode::recoloured_svg;
      } else {
        colour_part = "color";
        icon.bytes = image.bytes;
      }
      // The name carries the size picked from the set, not the size asked for, so requests that
      // land on the same picture share one name. The colour part keeps recoloured variants apart.
      icon.uri = fmt::format("bytes://vorq/icon-set/{}/{}/{}/{}.{}", set_name, size, colour_part, id,
                             image.kind == PictureKind::png ? "png" : "svg");
      made = std::move(icon);
    }
  }
  return cache.emplace(std::move(key), std::move(made)).first->second;
}

std::optional<icons::TintedImage> theme_icon_source(std::string_view id, float pixels, palette::Colour colour,
                                                    bool enabled) {
  const theme::Theme& t = theme::current_theme();
  if (!t.icon_set) return std::nullopt;
  const std::uint8_t a = colour.a();
  auto icon = cached_icon_source(*t.icon_set, id, pixels, unpremultiply(colour.r(), a), unpremultiply(colour.g(), a),
                                 unpremultiply(colour.b(), a));
  if (!icon) return std::nullopt;
  palette::Colour tint;
  // A recoloured SVG already holds the RGB, so its tint adds only the alpha; a white template
  // takes the whole premultiplied colour by multiplication. A disabled full-colour picture is
  // faded to 115/255, about 45 percent.
  switch (icon->mode) {
    case IconPaintMode::full_colour: tint = enabled ? palette::kWhite : palette::Colour::rgba(115, 115, 115, 115); break;
    case IconPaintMode::recoloured_svg: tint = palette::Colour::rgba(a, a, a, a); break;
    case IconPaintMode::white_template: tint = colour; break;
  }
  return icons::TintedImage{std::move(icon->uri), std::move(icon->bytes), tint};
}

bool paint_theme_icon(const paint::Painter& p, std::string_view id, const paint::RectF& r, bool enabled) {
  // Only the width counts here, as icons are taken to be square.
  const float pixels = p.pixels_per_point * (r.max_x - r.min_x);
  const theme::ThemePalette& palette = theme::current_palette();
  const palette::Colour colour = enabled ? palette[theme::Role::text] : palette[theme::Role::icon_disabled];
  auto image = theme_icon_source(id, pixels, colour, enabled);
  if (!image) return false;
  icons::paint_tinted_image(p, *image, r);
  return true;
}

void paint_own_icon(const paint::Painter& p, std::string_view id, const paint::RectF& r, bool enabled) {
  const theme::ThemePalette& palette = theme::current_palette();
  const palette::Colour c = enabled ? palette[theme::Role::text] : palette[theme::Role::icon_disabled];
  const std::uint8_t a = c.a();
  auto icon = cached_icon_source(kOwnSetName, id, p.pixels_per_point * (r.max_x - r.min_x), unpremultiply(c.r(), a),
                                 unpremultiply(c.g(), a), unpremultiply(c.b(), a));
  if (!icon) return;
  icons::paint_tinted_image(p, {std::move(icon->uri), std::move(icon->bytes), palette::Colour::rgba(a, a, a, a)}, r);
}

}  // namespace themeicons
