/*
 * Paints a row's icon from whichever kind the variant holds. The square is settled once, its size
 * first because mirroring needs the width, and is then handed to the painter for that kind, so the
 * helpers need know nothing of text direction.
 */
#include "ui/icons/row_icons.h"

#include "ui/icons/file_icons.h"
#include "ui/icons/small_icons.h"
#include "ui/icons/theme_icons.h"
#include "ui/widgets/mirror.h"

namespace icons {
namespace {

// An asset name that is not found paints nothing.
void paint_small(const paint::Painter& p, const std::string& asset, const paint::RectF& r) {
  if (auto image = chrome::category_icon(asset)) chrome::paint_icon_image(p, *image, r);
}

// The file painter takes a file name, so one is made up: "zip" becomes "x.zip", and no extension
// becomes "file".
void paint_file_type(const paint::Painter& p, const std::string& extension, const paint::RectF& r) {
  const std::string name = extension.empty() ? std::string("file") : "x." + extension;
  fileicons::paint_file_icon(p, fileicons::FileName{name}, r);
}

}  // namespace

void paint_row_icon(const paint::Painter& p, const RowIcon& icon, float x, float y) {
  const float size = std::holds_alternative<LargeFileType>(icon) ? 32.0f : 16.0f;
  const auto [left, right] = widgets::mirror_interval(x, size);
  const paint::RectF r{left, y, right, y + size};
  if (const auto* small = std::get_if<SmallFileType>(&icon)) {
    paint_file_type(p, small->extension, r);
  } else if (const auto* large = std::get_if<LargeFileType>(&icon)) {
    paint_file_type(p, large->extension, r);
  } else if (const auto* category = std::get_if<Category>(&icon)) {
    paint_small(p, category->asset, r);
  } else if (const auto* themed = std::get_if<Themed>(&icon)) {
    // The small icon is painted only when the theme reports that it painted nothing.
    if (!themeicons::paint_theme_icon(p, themed->id, r, true)) paint_small(p, themed->fallback, r);
  }
}

}  // namespace icons
