#pragma once
// Theme files: reading a file of any kind into a value tree, the sections of a theme, loading a
// theme by name with inheritance, the built-in presets' texts, and the list of themes. Loading runs
// on the calling thread; problems are collected, only a few faults end a load.
#include <chrono>
#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/theme/theme.h"
#include "ui/theme/value_tree.h"

namespace themefile {

struct Source {
  Value tree;
  std::vector<std::string> notes;
};
// By the path's extension (ASCII case ignored): yaml/yml Base16, json (pywal's colours converted),
// anything else TOML. Errors read "<path>: <reader's text>".
[[nodiscard]] std::expected<Source, std::string> parse_theme_source(const std::filesystem::path& path,
                                                                    std::string_view text);

// Section readers; each adds a problem per entry it can't use and goes on.
void read_seeds(const Value& seeds, theme::Theme& t, std::vector<std::string>& problems);
void read_sizes(const Value& sizes, theme::Theme& t, std::vector<std::string>& problems);
void read_palette_table(std::string_view section, const Value& table, theme::ThemePalette& p,
                        std::vector<std::string>& problems);
bool parse_control_look(theme::ControlLooks& looks, std::string_view key, std::string_view word);

struct ThemeLoad {
  std::vector<std::string> problems;
  theme::Theme theme;
};

// A name that stays inside the themes folder: not empty, no "/", "\\", ".." or NUL.
[[nodiscard]] bool is_theme_name(std::string_view name);
// Loads `name` from `folder` (built-in keys first, then <name>.toml/.json/.yaml/.yml, a folder
// <name> with theme.toml or theme.json, and "pywal" from pywal's colours file). A fatal fault gives
// its text; a name (or an inherited one) that is no theme name is one. Files are read through
// read_theme_file.
[[nodiscard]] std::expected<ThemeLoad, std::string> load_theme(const std::filesystem::path& folder, std::string_view name,
                                                               int depth = 0);
// A built-in theme text; any fault gives the classic theme.
[[nodiscard]] theme::Theme theme_from_toml(std::string_view id, std::string_view text);
[[nodiscard]] std::optional<std::filesystem::path> theme_file_in_folder(const std::filesystem::path& folder);

// The classic theme and the seven presets, in menu order; built once.
[[nodiscard]] const std::vector<theme::Theme>& builtin_themes();

// Where pywal's colours file is: $PYWAL_CACHE_DIR/colors.json, $XDG_CACHE_HOME/wal/colors.json,
// ~/.cache/wal/colors.json.
[[nodiscard]] std::optional<std::filesystem::path> pywal_colors_path();
// The stamp of pywal's colours file at the last load that read it.
struct PywalWatch {
  std::optional<std::filesystem::path> path;
  std::optional<std::filesystem::file_time_type> modified;
  std::uintmax_t size = 0;
};
[[nodiscard]] PywalWatch pywal_watch();
// Whether the watched file's present stamp differs from the recorded one (false when none).
[[nodiscard]] bool pywal_changed();
void rearm_pywal_watch();
void clear_pywal_watch();

// "<data folder>/themes", or nullopt without a data folder.
[[nodiscard]] std::optional<std::filesystem::path> themes_folder();
[[nodiscard]] std::optional<std::filesystem::file_time_type> themes_folder_mtime();

struct ThemeListEntry {
  std::string key;
  std::string display_name;
  std::optional<std::filesystem::path> path;
  bool operator==(const ThemeListEntry&) const = default;
};
// The built-in themes, pywal when its file exists, then the theme files by key.
[[nodiscard]] std::vector<ThemeListEntry> list_themes();
// (key, theme file) for one entry of the themes folder, or nullopt.
[[nodiscard]] std::optional<std::pair<std::string, std::filesystem::path>> theme_list_file(
    const std::filesystem::path& entry);

}  // namespace themefile
