/*
 * Finds the picture file for an icon name among the icon themes installed on the desktop. A search
 * builds the chain of theme names first, then looks through each theme's directories for each name
 * in turn. Theme indexes sit in one process-wide table behind a lock, which the chain builder and
 * the search both read through the same loader.
 */
#include "ui/icons/desktop_icon_theme.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <sstream>

#include "ui/icons/icon_theme_index.h"
#include "ui/theme/desktop_settings.h"

namespace fileicons {
namespace {

namespace fs = std::filesystem;
using themeicons::IconThemeIndex;

// The starting theme has depth 0, so parents are followed down to the eighth generation and no
// further.
constexpr std::size_t kMaxInheritDepth = 8;

std::vector<fs::path> split_paths(const char* value) {
  std::vector<fs::path> out;
  std::stringstream in(value);
  for (std::string item; std::getline(in, item, ':');) {
    // Empty items are dropped: "/a::/b" gives /a and /b.
    if (!item.empty()) out.emplace_back(item);
  }
  return out;
}

struct LoadedTheme {
  std::vector<fs::path> roots;  // every search folder holding the theme
  IconThemeIndex index;
};

// The index of a theme by name, read once per process; none when no search folder has one.
const LoadedTheme* loaded_theme(const std::string& name) {
  static std::mutex lock;
  static std::map<std::string, std::optional<LoadedTheme>> themes;
  std::scoped_lock hold(lock);
  // Entries are never erased and map nodes do not move, so the returned pointer stays valid after
  // the lock is released. A theme that was not found is stored as an empty entry, so the disk is
  // not searched for it again.
  auto it = themes.find(name);
  if (it == themes.end()) {
    std::optional<LoadedTheme> made;
    for (const fs::path& base : icon_theme_folders()) {
      const fs::path folder = base / name;
      std::error_code ec;
      if (!fs::is_directory(folder, ec)) continue;
      if (!made) {
        // The first index that can be read describes the theme; later folders of the same name
        // only add another root to search.
        if (auto index = themeicons::read_icon_theme_index(folder)) made = LoadedTheme{{}, std::move(*index)};
      }
      if (made) made->roots.push_back(folder);
    }
    it = themes.emplace(name, std::move(made)).first;
  }
  return it->second ? &*it->second : nullptr;
}

void add_chain(const std::string& theme, std::vector<std::string>& chain, std::size_t depth) {
  // A theme already in the chain keeps its earlier place, which also ends a loop of themes that
  // inherit from each other.
  if (depth > kMaxInheritDepth || std::ranges::find(chain, theme) != chain.end()) return;
  const LoadedTheme* t = loaded_theme(theme);
  if (!t) return;
  chain.push_back(theme);
  for (const std::string& parent : t->index.inherits) add_chain(parent, chain, depth + 1);
}

std::optional<fs::path> look_in_theme(const LoadedTheme& t, const std::string& name, std::uint32_t pixels) {
  const float wanted = static_cast<float>(pixels);
  std::optional<fs::path> nearest;
  float nearest_distance = 0;
  for (const themeicons::ThemeDirectory& dir : t.index.directories) {
    for (const fs::path& root : t.roots) {
      for (const char* ext : {".png", ".svg"}) {
        const fs::path file = root / dir.path / (name + ext);
        std::error_code ec;
        if (!fs::is_regular_file(file, ec)) continue;
        // A directory that serves the size ends the search at once. Otherwise the smallest
        // distance wins and a tie keeps the earlier file: distances 4, 2, 2 give the second.
        if (themeicons::serves_size(dir.range, dir.size, wanted)) return file;
        const float d = themeicons::size_distance(dir.range, dir.size, wanted);
        if (!nearest || d < nearest_distance) {
          nearest = file;
          nearest_distance = d;
        }
      }
    }
  }
  return nearest;
}

}  // namespace

std::vector<fs::path> icon_theme_folders() {
  std::vector<fs::path> out;
  const char* home = std::getenv("HOME");
  // A relative path counts as unset, and the folder under HOME is used instead.
  if (const char* data_home = std::getenv("XDG_DATA_HOME"); data_home && data_home[0] == '/') {
    out.push_back(fs::path(data_home) / "icons");
  } else if (home && home[0] == '/') {
    out.push_back(fs::path(home) / ".local/share/icons");
  }
  if (home && home[0] == '/') out.push_back(fs::path(home) / ".icons");
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  for (const fs::path& d : split_paths(dirs && dirs[0] ? dirs : "/usr/local/share:/usr/share")) {
    if (d.is_absolute()) out.push_back(d / "icons");
  }
  return out;
}

std::string desktop_icon_theme_name() {
  // Asked through the portal on our own bus connection: GSettings would open GLib's shared session
  // bus, whose loss (the session's end, a test's private bus going away) makes GLib raise SIGTERM.
  return desktop::icon_theme().value_or("hicolor");
}

std::vector<std::string> icon_theme_chain(const std::string& theme) {
  std::vector<std::string> chain;
  add_chain(theme, chain, 0);
  add_chain("Adwaita", chain, 0);
  // hicolor is every theme's last parent.
  std::erase(chain, std::string("hicolor"));
  // Inheritance may have put it in the middle, where it would hide icons of the themes after it,
  // so it is taken out and added again at the end if installed.
  if (loaded_theme("hicolor")) chain.emplace_back("hicolor");
  return chain;
}

std::optional<fs::path> find_theme_icon(const std::string& theme, const std::vector<std::string>& names,
                                        std::uint32_t pixels) {
  for (const std::string& t : icon_theme_chain(theme)) {
    const LoadedTheme* loaded = loaded_theme(t);
    if (!loaded) continue;
    for (const std::string& name : names) {
      // An earlier theme's nearest size is taken even when a later theme has the exact one, which
      // keeps the icons in one style.
      if (auto file = look_in_theme(*loaded, name, pixels)) return file;
    }
  }
  return std::nullopt;
}

}  // namespace fileicons
