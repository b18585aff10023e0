#pragma once
// A whole palette from a few seed colours, under fixed contrast floors, and the high-contrast pass
// over a derived palette. Pure; any thread.
#include "ui/theme/theme.h"

namespace theme {

[[nodiscard]] ThemePalette derive_palette(const PaletteSeeds& seeds);
// Every edge in the text colour, muted text at 7:1 or more, disabled text at 4.5:1, the accent for
// hover and pressed states.
void apply_high_contrast(ThemePalette& palette);

}  // namespace theme
