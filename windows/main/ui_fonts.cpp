#include "windows/main/ui_fonts.h"

#include "texts/ui_language.h"
#include "ui/fonts/font_install.h"
#include "ui/fonts/text_shaper.h"
#include "ui/theme/current_theme.h"
#include "ui/window/zoom.h"

namespace mainwin {

std::string ui_language_code(const settings::Settings& settings) {
  if (settings.language && !settings.language->empty()) return *settings.language;
  return std::string(i18n::catalogue().language_code(i18n::current_language()));
}

void install_ui_fonts(const std::string& language) {
  const float zoom = window::zoom_factor();
  const theme::ThemeSizes& sizes = theme::current_theme().sizes;
  fonts::install_fonts(language, false, sizes[theme::Size::font_ui] * zoom, sizes[theme::Size::font_ui_bold] * zoom);
  // Another language: the faces the last one's script needed, and their glyphs, are let go (a text
  // still shown that needs one opens it again), so a run through many languages holds only what the
  // one shown needs.
  static std::string shown;
  if (!shown.empty() && shown != language) fonts::drop_fallback_faces();
  shown = language;
}

}  // namespace mainwin
