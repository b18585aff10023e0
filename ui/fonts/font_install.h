#pragma once
// The toolkit's font set: the UI font, the three named families the controls use, and behind them
// the fonts of the scripts the UI language needs (or every language's, for the language chooser).
// One atlas serves every toolkit context of the program; it is rebuilt only between frames, and
// each window makes its font texture again when the build it drew from is replaced. UI thread.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/fonts/font_files.h"

struct ImFont;
struct ImFontAtlas;

namespace fonts {

// The language groups a UI language needs, by name ("han-sc", "japanese", "indic"...); every group
// with `all`. Codes compare exactly.
[[nodiscard]] std::vector<std::string> font_groups_for(std::string_view language_code, bool all);

// The atlas every toolkit context is made with (ImGui::CreateContext(shared_atlas())). It holds the
// toolkit's built-in font until the first install.
[[nodiscard]] ImFontAtlas* shared_atlas();

// Asks for the font set of a UI language at the theme's sizes. Outside a frame the set is built at
// once; inside one (the atlas is in use) it is built by apply_pending_fonts before the next frame.
// Returns false when the set was kept: the same groups, flag and sizes as the last install.
bool install_fonts(std::string_view language_code, bool all, float ui_size, float bold_size);
// install_fonts with the last install's language flag (clear before any install).
bool refresh_fonts(std::string_view language_code, float ui_size, float bold_size);
// What a set of every language must draw of the other languages' scripts: their own names, given
// by whoever shows them, before the set is installed (a set already built keeps its glyphs). Until
// some are given such a set holds the groups' whole ranges.
void set_all_languages_texts(std::vector<std::string> texts);

// Builds the set asked for during a frame. The window shell calls it before each window's frame;
// true when the atlas was rebuilt.
bool apply_pending_fonts();
// Counts the atlas's builds; a window whose font texture is of an older build makes it again.
[[nodiscard]] std::uint64_t atlas_generation();

// A named family of the current set; nullptr before the first install. A rebuild replaces the
// fonts, so look it up in each frame rather than keeping it.
[[nodiscard]] ImFont* family_font(Family family);

}  // namespace fonts
