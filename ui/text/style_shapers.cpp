/*
 * Finds or makes the shaper for a family and zoomed size; the style and bold variants only choose
 * the family and points.
 */
#include "ui/text/style_shapers.h"

#include <imgui.h>

#include <cmath>
#include <map>
#include <memory>
#include <utility>

#include "ui/theme/current_theme.h"
#include "ui/window/zoom.h"

namespace text {

const fonts::TextShaper& shaper(fonts::Family family, float points) {
  // Keyed by the size in 1/64 pixel, as the glyph cache keys its glyphs.
  thread_local std::map<std::pair<fonts::Family, long>, std::unique_ptr<fonts::TextShaper>> shapers;
  const float pixels = window::points_to_pixels(points);
  // Rounding lets nearly equal sizes share a shaper: 12 and 12.004 pixels both give key 768.
  // Entries are never removed, so a returned reference holds until the thread ends.
  auto& slot = shapers[{family, std::lround(pixels * 64)}];
  if (!slot) slot = std::make_unique<fonts::TextShaper>(family, pixels);
  return *slot;
}

const fonts::TextShaper& style_shaper(theme::TextStyle style) {
  return shaper(fonts::Family::ui, theme::text_style(ImGui::GetCurrentContext(), style).size);
}

const fonts::TextShaper& bold_shaper() {
  return shaper(fonts::Family::tahoma_bold, theme::current_theme().sizes[theme::Size::font_dialog_bold]);
}

}  // namespace text
