#pragma once
// An icon theme's index.theme (the freedesktop icon theme layout): the themes it inherits from
// and its folders of pictures with the sizes each serves. Read with GLib's key-file parser.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ui/icons/icon_set.h"

namespace themeicons {

struct ThemeDirectory {
  std::string path;          // relative to the theme's folder ("16x16/mimetypes", "scalable/apps")
  std::uint32_t size = 0;    // nominal pixel size
  SizeRange range;
};

struct IconThemeIndex {
  std::vector<std::string> inherits;
  std::vector<ThemeDirectory> directories;  // in the index's order; only those of scale 1
};

// An index names at most this many folders (the desktop's own "hicolor" names about 650); the
// rest are not looked in.
inline constexpr std::size_t kMaxThemeDirectories = 1024;

// The index of the theme in `folder`, or none when it has no readable index.theme (a regular file
// of at most 1 MiB) with an [Icon Theme] group. A folder without Size is left out; Type defaults
// to Threshold.
[[nodiscard]] std::optional<IconThemeIndex> read_icon_theme_index(const std::filesystem::path& folder);

}  // namespace themeicons
