#pragma once
// The "native" theme: the desktop's accent colour over the classic look, or the high-contrast
// look when asked for.
#include <array>
#include <optional>

#include "ui/theme/theme.h"

namespace theme {

struct NativeAccent {
  // accent, light1, light2, light3, dark1, dark2, dark3
  std::optional<std::array<Colour, 7>> shades;
  // window, window text, highlight, highlight text, hot light, grey text; while the desktop's
  // high contrast is on and it names its colours.
  std::optional<std::array<Colour, 6>> system_colours;
  bool forced_contrast = false;
  bool operator==(const NativeAccent&) const = default;
};

// The desktop's accent (xdg-desktop-portal "accent-color"), overridden by VORQ_NATIVE_ACCENT;
// VORQ_NATIVE_CONTRAST "1" forces the high-contrast look. Blocks briefly on the session bus.
[[nodiscard]] NativeAccent read_native_accent();
// The shades of an accent given as a colour: +-0.08, 0.16, 0.24 in OKLab lightness.
[[nodiscard]] std::array<Colour, 7> accent_shades(Colour accent);
[[nodiscard]] Theme native_theme(const NativeAccent& accent);
void shade_native_palette(ThemePalette& p, Colour accent, bool dark);
// base + (colour - base) x k per channel, opaque.
[[nodiscard]] Colour blend_channels(Colour base, Colour colour, float k);

}  // namespace theme
