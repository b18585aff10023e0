#pragma once
// Pictures from the desktop's icon themes (the freedesktop icon theme look-up): the user's chosen
// theme, the themes it inherits from, then the fallback set "Adwaita" and "hicolor". Used by the
// "file icons" worker; any thread (the themes' indexes are read once and kept under a lock).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fileicons {

// Where icon themes are looked for: $XDG_DATA_HOME/icons (else ~/.local/share/icons), ~/.icons,
// then icons/ in each of $XDG_DATA_DIRS (else /usr/local/share and /usr/share).
[[nodiscard]] std::vector<std::filesystem::path> icon_theme_folders();
// The desktop's icon theme: GNOME's interface setting when its schema is installed, else "hicolor".
[[nodiscard]] std::string desktop_icon_theme_name();
// The theme names searched in order for `theme`: it, its parents depth first, "Adwaita", "hicolor".
[[nodiscard]] std::vector<std::string> icon_theme_chain(const std::string& theme);

// The file of the first of `names` found in the chain of `theme` (each theme tried with every
// name before the next theme), sized for `pixels`: a folder serving the size, else the nearest.
[[nodiscard]] std::optional<std::filesystem::path> find_theme_icon(const std::string& theme,
                                                                   const std::vector<std::string>& names,
                                                                   std::uint32_t pixels);

}  // namespace fileicons
