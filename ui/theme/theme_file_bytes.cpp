/*
 * Passes theme reads to the shared bounded reader, with the theme size limit.
 */
#include "ui/theme/theme_file_bytes.h"

#include "core/bounded_file.h"

namespace themefile {

std::expected<std::string, std::string> read_theme_file(const std::filesystem::path& path) {
  return files::read_bounded_file(path, kMaxThemeFile, "a theme");
}

}  // namespace themefile
