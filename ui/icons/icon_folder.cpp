#include "ui/icons/icon_folder.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "ui/icons/icon_catalogue.h"
#include "ui/icons/icon_table.h"
#include "ui/icons/icon_theme_index.h"

namespace themeicons {
namespace {

namespace fs = std::filesystem;

Bytes read_small_file(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return nullptr;
  const auto length = fs::file_size(path, ec);
  if (ec || length > kMaxIconFile) return nullptr;
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return nullptr;
  return std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

// The folders of a theme that has no index: one per size, each serving its size +- 2 pixels.
IconThemeIndex plain_size_folders() {
  IconThemeIndex index;
  for (std::uint32_t size : {16u, 24u, 32u, 48u}) {
    index.directories.push_back({std::to_string(size), size, {SizeRule::threshold, size, size, 2}});
  }
  return index;
}

}  // namespace

bool load_icon_folder(const std::string& set_name, const fs::path& folder, bool monochrome) {
  const IconThemeIndex index = read_icon_theme_index(folder).value_or(plain_size_folders());
  IconSet set;
  bool any = false;
  std::size_t tried = 0;
  for (const ThemeDirectory& dir : index.directories) {
    for (const CatalogueEntry& entry : ICON_CATALOGUE) {
      for (const char* ending : {"-symbolic.svg", "-symbolic.png", ".svg", ".png"}) {
        // The set is read while the theme is chosen, on the window's thread.
        if (++tried > kMaxIconFilesTried) break;
        std::string name = std::string(entry.id) + ending;
        Bytes bytes = read_small_file(folder / dir.path / name);
        if (!bytes) continue;
        // A one-colour SVG of a scalable folder serves the folder's range; a fixed one its size.
        any |= index_icon_file(set, {std::move(name), dir.size, std::move(bytes)}, monochrome, dir.range);
      }
    }
  }
  if (!any) return false;
  register_icon_set(set_name, std::move(set));
  return true;
}

}  // namespace themeicons
