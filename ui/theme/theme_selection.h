#pragma once
// Which theme is current: selection by name or path, and the periodic reloads of the pywal and
// native themes. UI thread; problems are logged under "zarodownload::theme".
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/theme/theme_file.h"

namespace theme {

// VORQ_THEME when set, valid UTF-8 and not empty; else `setting`.
[[nodiscard]] std::string theme_env_override(std::string_view setting);
// Makes the named theme current ("", "classic", "native", a file path, or a name the loader finds);
// a theme that can't be read gives the classic look. Returns the problems, or the one error.
std::vector<std::string> select_theme(std::string_view name);
// When pywal's watched file changed: reads the selected theme again. Whether it installed one.
bool reload_pywal_theme();
// When the native theme is current and the desktop's accent changed: builds it again.
bool refresh_native_theme();

}  // namespace theme

namespace themefile {

[[nodiscard]] std::expected<ThemeLoad, std::string> load_theme_by_name(std::string_view name);
[[nodiscard]] std::expected<ThemeLoad, std::string> load_theme_file(const std::filesystem::path& file);
// The stem of a .toml, .json, .yaml or .yml path (extension in any ASCII case).
[[nodiscard]] std::optional<std::string> theme_file_stem(const std::filesystem::path& path);

}  // namespace themefile
