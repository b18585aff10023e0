#pragma once
// The pictures of the toolbar buttons: the theme's set's picture when it has one, else a built-in
// line drawing stroked with a three-stop vertical gradient in the colours of the theme's icon mode.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "ui/icons/tinted_image.h"
#include "ui/theme/theme.h"

namespace icons {

// Buttons 0..10 in the order of the catalogue's toolbar ids.
inline constexpr int kToolbarButtons = 11;

// The three gradient stops of a built-in picture: top, middle, bottom.
[[nodiscard]] std::array<palette::Colour, 3> toolbar_gradient(bool enabled, theme::IconMode mode,
                                                             const theme::ThemePalette& palette);
// The built-in picture's texture name and SVG text; `button` is a toolbar button (0..10) or an
// Options page picture (12..22, ui/icons/page_pictures.h).
[[nodiscard]] std::string toolbar_picture_uri(int button, bool enabled, const std::array<palette::Colour, 3>& stops);
[[nodiscard]] std::string toolbar_picture_svg(int button, const std::array<palette::Colour, 3>& stops);

// The picture of toolbar button `button` (0..10) in its enabled or disabled state, for the
// current theme; a theme set's picture is chosen for 32 pixels. The numbers 12..22 give the Options
// pages' pictures, always the built-in drawings. UI thread (per-thread cache).
[[nodiscard]] TintedImage toggle_icon_image(int button, bool enabled);

}  // namespace icons
