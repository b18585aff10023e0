#pragma once
// The table of theme files found in the themes folder. UI thread.
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace themefile {

struct ThemeFile {
  std::string name{};
  std::filesystem::path path{};
};
// Name and path per theme file; a path that is not valid UTF-8 shows U+FFFD in its place.
[[nodiscard]] std::vector<std::vector<std::string>> theme_rows(std::span<const ThemeFile> files);

}  // namespace themefile
