#pragma once
// The current theme handed to the toolkit: a dark and a light style record built from the theme's
// palettes, the one in use following the dark-mode flag. UI thread.
#include <cstdint>

#include "ui/theme/theme.h"

struct ImGuiContext;
struct ImGuiStyle;

namespace theme {

// Prepares a new context (input options) and gives it the current theme.
void apply_theme(ImGuiContext* context);
// Rebuilds both style records from the current theme; on theme changes only.
void apply_visuals(ImGuiContext* context);
// Puts the record that the dark-mode flag picks into the context; the text coverage curve and the
// window's dark or light hint follow the current palette's own "dark" flag.
void sync_ctx_style(ImGuiContext* context);

// While it lives, the toolkit's own frames (edit and combo boxes) in the current context are
// stroked 1 point wide in the theme's widget border; a fully transparent widget border keeps the
// record's. The toolkit has a single border colour, which its records give to the windows' stroke.
class WidgetFrameBorder {
 public:
  WidgetFrameBorder();
  ~WidgetFrameBorder();
  WidgetFrameBorder(const WidgetFrameBorder&) = delete;
  WidgetFrameBorder& operator=(const WidgetFrameBorder&) = delete;

 private:
  bool pushed_ = false;
};

// Drops the context's records before it is destroyed, so a later context at its address starts clean.
void forget_visuals(ImGuiContext* context);
// Text of the context is inked with the heavier curve 2c - c² (dark palettes) instead of linearly.
[[nodiscard]] bool heavy_text_coverage(ImGuiContext* context);
// The alpha of a text pixel of glyph coverage `coverage` (0..255).
[[nodiscard]] std::uint8_t text_alpha(std::uint8_t coverage, bool heavy);

// The style record of one palette: the toolkit's default dark or light record with the theme's
// colours and radii. Pure.
void build_style(ImGuiStyle& style, const ThemePalette& palette, const ThemeSizes& sizes, bool dark_base);
// Whole points from a size: rounded half away from zero, clamped to 0..255.
[[nodiscard]] float corner_radius(float size);

struct ControlColours {
  bool has_face = false;
  Colour face, edge;
  bool operator==(const ControlColours&) const = default;
};
// A check box or radio button in the "breeze" look; state 1 hot, 2 pressed, 4 disabled.
[[nodiscard]] ControlColours control_colors(const ThemePalette& palette, std::uint8_t state, bool checked);
[[nodiscard]] ControlColours control_colors(std::uint8_t state, bool checked);
[[nodiscard]] const ThemeSizes& current_sizes();

}  // namespace theme
