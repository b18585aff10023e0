/*
 * Measures a label by its classic width and by its shaped width at the theme's UI size, and lets
 * label_width choose between them.
 */
#include "ui/menu/menu_label_width.h"

#include "ui/menu/menu_layout.h"
#include "ui/text/classic_width.h"
#include "ui/text/style_shapers.h"
#include "ui/theme/current_theme.h"
#include "ui/window/zoom.h"

namespace chrome {

float menu_label_width(std::string_view text) {
  const float size = theme::current_theme().sizes[theme::Size::font_ui];
  const float zoom = window::zoom_factor();
  const fonts::TextShaper& shaper = text::shaper(fonts::Family::ui, size > 0 ? size : 12.0f);
  LabelWidths widths;
  widths.classic = [](std::string_view t) { return static_cast<float>(text::classic_text_width(t)); };
  // Divided by the zoom to give points, the unit of the layout's constants.
  widths.shaped = [&](std::string_view t) { return shaper.width(t) / zoom; };
  return label_width(widths, text);
}

}  // namespace chrome
