#pragma once
// A picture ready for the toolkit: its texture name, its bytes and the tint it is painted with.
// The name says everything the picture depends on, so two variants never share a texture.
#include <string>

#include "ui/icons/icon_set.h"
#include "ui/paint/image_loader.h"
#include "ui/paint/primitives.h"

namespace icons {

struct TintedImage {
  std::string uri;
  themeicons::Bytes bytes;
  paint::Colour tint = palette::kWhite;

  [[nodiscard]] paint::ImageBytes source() const;
};

// Rasterised at the rectangle's pixel size by the window's picture loader and painted over the
// snapped rectangle, multiplied by the tint; nothing while it loads or when it cannot be read.
void paint_tinted_image(const paint::Painter& p, const TintedImage& image, const paint::RectF& r);

}  // namespace icons
