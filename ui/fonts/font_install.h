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

// Asks for the font set of a UI language at the theme's sizes (points: the fonts are built at
// those times the zoom factor). Outside a frame the set is built at once; inside one (the atlas is
// in use) by apply_pending_fonts before the next frame. A set with a whole Chinese, Japanese or
// Korean group, or every language's set, takes seconds: it is built on another thread while the
// windows draw from the set they have (with no set yet, a quick one of the language alone and
// without such a group is built first), and installed between frames once ready. Returns false when the set was kept: the same groups, flag and sizes
// as the last install.
bool install_fonts(std::string_view language_code, bool all, float ui_size, float bold_size);
// install_fonts with the last install's language flag (clear before any install).
bool refresh_fonts(std::string_view language_code, float ui_size, float bold_size);
// What a set of every language must draw of the other languages' scripts: their own names, given
// by whoever shows them, before the set is installed (a set already built keeps its glyphs). Until
// some are given such a set holds the groups' whole ranges.
void set_all_languages_texts(std::vector<std::string> texts);

// Builds the set asked for during a frame, at the current zoom, or installs one built on another
// thread. The window shell calls it before each window's frame; true when the atlas changed.
bool apply_pending_fonts();
// Waits for the set being built on another thread and installs it (and the one asked for after
// it), for whoever must have the whole set now: tests, benches. Between frames only.
void wait_for_fonts();
// Whether a set is being built on another thread.
[[nodiscard]] bool fonts_building();
// Counts the atlas's builds; a window whose font texture is of an older build makes it again.
[[nodiscard]] std::uint64_t atlas_generation();

// A named family of the current set; nullptr before the first install. A rebuild replaces the
// fonts, so look it up in each frame rather than keeping it.
[[nodiscard]] ImFont* family_font(Family family);

}  // namespace fonts
