#pragma once
// A theme's own icons: a folder in the icon theme layout (index.theme naming folders by size and
// kind) holding pictures named by catalogue id, plain or "-symbolic" for one-colour drawings.
// A folder without index.theme is read as the sub-folders 16, 24, 32 and 48.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace themeicons {

// Pictures longer than this are skipped.
inline constexpr std::uintmax_t kMaxIconFile = 262144;
// At most this many file names are tried in a folder (four per catalogue id in each of the index's
// folders: about 90 folders); an index naming more folders has the rest left out.
inline constexpr std::size_t kMaxIconFilesTried = 20000;

// Reads the folder's pictures (every SVG one-colour when `monochrome`) and registers them under
// `set_name`, replacing a set of that name. False, and nothing registered, when no picture of a
// catalogue id was read.
bool load_icon_folder(const std::string& set_name, const std::filesystem::path& folder, bool monochrome);

}  // namespace themeicons
