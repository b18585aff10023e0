#pragma once
// The program's small colour icons of rows and trees (category rows, emblems, the scheduler's
// buttons, the list's stack of pages), shown as they are when the theme's set has no picture.
#include <optional>
#include <string_view>

#include "ui/paint/image_loader.h"
#include "ui/paint/primitives.h"

namespace chrome {

// The picture named exactly `name` ("zaro_cat_folder", "tick", "arrow_up" ...), or none. Its
// texture name is "bytes://vorq/small-icon/<name>.svg"; names and bytes live as long as the program.
[[nodiscard]] std::optional<paint::ImageBytes> category_icon(std::string_view name);

// Rasterised at the rectangle's size (a 9 x 9 emblem as well as a 16 x 16 row icon) and painted
// untinted over it; nothing while it loads or when it cannot be read.
void paint_icon_image(const paint::Painter& p, const paint::ImageBytes& image, const paint::RectF& r);

}  // namespace chrome
