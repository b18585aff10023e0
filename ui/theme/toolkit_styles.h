#pragma once
// The theme's text styles and tooltip sizes as the toolkit's windows use them. The toolkit's style
// record has no room for them, so each context keeps one table here that serves its dark and its
// light mode alike. UI thread writes; any thread reads.
#include <array>
#include <cstdint>

#include "ui/theme/theme.h"

struct ImGuiContext;
struct ImGuiStyle;

namespace theme {

enum class TextStyle : std::uint8_t { small, body, button, monospace, heading };
enum class FontFamily : std::uint8_t { proportional, monospace };

struct TextStyleEntry {
  TextStyle style = TextStyle::body;
  FontFamily family = FontFamily::proportional;
  float size = 0;  // points
  bool operator==(const TextStyleEntry&) const = default;
};
using TextStyles = std::array<TextStyleEntry, 5>;

struct TooltipStyle {
  float width = 0;
  float margin_left = 0, margin_right = 0, margin_top = 0, margin_bottom = 0;  // whole points, 0..127
  bool operator==(const TooltipStyle&) const = default;
};

// small = font.small, body and button = font.body, monospace = font.body in the monospace family,
// heading = font.heading. Pure.
[[nodiscard]] TextStyles text_styles_of(const ThemeSizes& sizes);
// tooltip.width; the margins rounded half away from zero and clamped to 0..127. Pure.
[[nodiscard]] TooltipStyle tooltip_style_of(const ThemeSizes& sizes);

void set_toolkit_text_styles(ImGuiContext* context, const ThemeSizes& sizes);
void set_tooltip_style(ImGuiContext* context, const ThemeSizes& sizes);
// The context's tables; the current theme's until the context was given its own.
[[nodiscard]] TextStyleEntry text_style(ImGuiContext* context, TextStyle style);
[[nodiscard]] TooltipStyle tooltip_style(ImGuiContext* context);
// The themed style at the zoom factor: its sizes scaled from the theme's own, so zooming again never
// compounds.
[[nodiscard]] ImGuiStyle zoomed_style(const ImGuiStyle& themed, float zoom);
// Restyles the context when the zoom changed since its style was set. The shell calls it before
// each frame of every window.
void follow_zoom(ImGuiContext* context);

// Drops a closed window's tables.
void forget_toolkit_styles(ImGuiContext* context);

}  // namespace theme
