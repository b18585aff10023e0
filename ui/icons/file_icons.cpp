/*
 * Paints the picture of a file's type by trying three sources in turn: the theme's icon set, the
 * desktop's picture, then our own drawing. The request is first reduced to a kind, which gives the
 * catalogue id for the first and last source and the key for the second. Named pictures take a
 * separate path and are recoloured to the theme's text colour.
 */
#include "ui/icons/file_icons.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "ui/icons/embedded_pictures.h"
#include "ui/icons/file_types.h"
#include "ui/icons/icon_recolour.h"
#include "ui/icons/system_file_icons.h"
#include "ui/icons/theme_icons.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/mirror.h"

namespace fileicons {
namespace {

// Rounds each edge to a device pixel: at 1.5 pixels per point an edge at 10.3 becomes 15.45, then
// 15, and so 10.0 points.
paint::RectF snapped(const paint::RectF& r, float ppp) {
  const auto snap = [ppp](float v) { return std::round(v * ppp) / ppp; };
  return {snap(r.min_x), snap(r.min_y), snap(r.max_x), snap(r.max_y)};
}

palette::Colour text_colour() { return theme::current_palette()[theme::Role::text]; }

// Asks the MIME database once per kind and thread. The stored views stay valid because the ids are
// string literals.
std::string_view cached_icon_id(const FileKind& kind) {
  thread_local std::map<FileKind, std::string_view> ids;
  auto it = ids.find(kind);
  if (it == ids.end()) it = ids.emplace(kind, themeicons::file_kind_icon_id(kind)).first;
  return it->second;
}

}  // namespace

std::uint32_t icon_pixel_size(const paint::RectF& r, float ppp) {
  const paint::RectF s = snapped(r, ppp);
  const float w = std::round((s.max_x - s.min_x) * ppp);
  // NaN passes through a clamp unchanged, and converting it to an integer is undefined.
  if (std::isnan(w)) return 0;
  return static_cast<std::uint32_t>(std::clamp(w, 1.0f, 512.0f));
}

std::string_view builtin_icon_id(const FileKind& kind) {
  return cached_icon_id(kind);
}

void paint_file_icon(const paint::Painter& p, const FileIconRequest& request, const paint::RectF& r) {
  const paint::RectF rect = snapped(r, p.pixels_per_point);
  const std::uint32_t pixels = icon_pixel_size(r, p.pixels_per_point);
  const FileKind kind = file_kind(request);
  const std::string_view id = builtin_icon_id(kind);
  if (theme::current_theme().icon_set && themeicons::paint_theme_icon(p, id, rect, true)) return;
  // An empty answer falls through to our own drawing, so the row still gets a picture.
  if (auto system = query_system_icon(kind, pixels)) {
    icons::paint_tinted_image(p, {std::move(system->uri), std::move(system->bytes), palette::kWhite}, rect);
    return;
  }
  themeicons::paint_own_icon(p, id, rect, true);
}

void paint_file_icon_at(const paint::Painter& p, const FileIconRequest& request, float x, float y, float side) {
  const auto [left, right] = widgets::mirror_interval(x, side);
  paint_file_icon(p, request, {left, y, right, y + side});
}

void paint_named_icon(const paint::Painter& p, std::string_view name, const paint::RectF& r) {
  for (const icons::EmbeddedPicture& picture : icons::named_pictures()) {
    // The ending is cut off before comparing, so "computer" finds "computer.svg".
    if (picture.file_name.substr(0, picture.file_name.rfind('.')) != name) continue;
    const palette::Colour c = text_colour();
    thread_local std::map<std::pair<std::string, std::uint32_t>, themeicons::Bytes> recoloured;
    // The colour is part of the key and of the image's address below, so a new text colour gets
    // its own picture. A null entry means not recoloured yet.
    auto& bytes = recoloured[{std::string(name), c.value}];
    const std::string colour = palette::colour_text(palette::Colour::rgb(c.r(), c.g(), c.b()));
    if (!bytes) {
      bytes = themeicons::recolor_svg(
          std::make_shared<const std::vector<std::uint8_t>>(picture.svg.begin(), picture.svg.end()), colour);
    }
    icons::paint_tinted_image(p, {"bytes://vorq/file-icon/named/" + colour.substr(1) + "/" + std::string(picture.file_name), bytes,
                                  palette::kWhite},
                              r);
    return;
  }
  themeicons::paint_own_icon(p, "ft-generic", r, true);
}

}  // namespace fileicons
