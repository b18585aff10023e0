#pragma once
// The toolkit's font set: the UI font, the three named families the controls use, and behind them
// the fonts of the scripts the UI language needs (or every language's, for the language chooser).
// UI thread; the window shell rebuilds its font texture on the next frame.
#include <string>
#include <string_view>
#include <vector>

#include "ui/fonts/font_files.h"

struct ImGuiContext;
struct ImFont;

namespace fonts {

// The language groups a UI language needs, by name ("han-sc", "japanese", "indic"...); every group
// with `all`. Codes compare exactly.
[[nodiscard]] std::vector<std::string> font_groups_for(std::string_view language_code, bool all);

// Installs the font set at the theme's sizes; returns false when the set was kept because the new
// language needs the same groups.
bool install_fonts(ImGuiContext* context, std::string_view language_code, bool all, float ui_size, float bold_size);
// install_fonts with the last install's language flag (clear before any install).
bool refresh_fonts(ImGuiContext* context, std::string_view language_code, float ui_size, float bold_size);

// A named family of the last install in `context`; nullptr before one.
[[nodiscard]] ImFont* family_font(ImGuiContext* context, Family family);

}  // namespace fonts
