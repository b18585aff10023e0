/*
 * Makes one table row of two texts, name then path, per theme file in the order given; no files
 * give no rows.
 */
#include "windows/options/theme_rows.h"

#include "core/utf8.h"

namespace themefile {

std::vector<std::vector<std::string>> theme_rows(std::span<const ThemeFile> files) {
  std::vector<std::vector<std::string>> rows;
  rows.reserve(files.size());
  for (const ThemeFile& file : files) rows.push_back({file.name, utf8::lossy(file.path.native())});
  return rows;
}

}  // namespace themefile
