#pragma once
// The main window's fonts: the UI language's set at the theme's sizes and the current zoom. UI
// thread, outside a frame.
#include <string>

#include "settings/settings.h"

namespace mainwin {

// The UI language's code as the fonts need it: the chosen one, else the catalogue's.
[[nodiscard]] std::string ui_language_code(const settings::Settings& settings);
// Asks for the set of `language` (fonts::install_fonts); a set asked for already is kept.
void install_ui_fonts(const std::string& language);

}  // namespace mainwin
