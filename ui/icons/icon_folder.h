#pragma once
// A theme's own icons: a folder in the icon theme layout (index.theme naming folders by size and
// kind) holding pictures named by catalogue id, plain or "-symbolic" for one-colour drawings.
// A folder without index.theme is read as the sub-folders 16, 24, 32 and 48.
#include <cstdint>
#include <filesystem>
#include <string>

namespace themeicons {

// Pictures longer than this are skipped.
inline constexpr std::uintmax_t kMaxIconFile = 262144;

// Reads the folder's pictures (every SVG one-colour when `monochrome`) and registers them under
// `set_name`, replacing a set of that name. False, and nothing registered, when no picture of a
// catalogue id was read.
bool load_icon_folder(const std::string& set_name, const std::filesystem::path& folder, bool monochrome);

}  // namespace themeicons
