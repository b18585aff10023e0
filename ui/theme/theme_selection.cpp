#include "ui/theme/theme_selection.h"

#include <cstdlib>
#include <mutex>

#include "core/ascii.h"
#include "core/log.h"
#include "core/utf8.h"
#include "ui/theme/classic_theme.h"
#include "ui/theme/current_theme.h"
#include "ui/theme/native_theme.h"

namespace theme {
namespace {

namespace fs = std::filesystem;

logging::Logger theme_log() { return logging::get("zarodownload::theme"); }

struct Selected {
  std::mutex mutex;
  std::string name;
};
Selected& selected() {
  static Selected s;
  return s;
}

struct Recorded {
  std::mutex mutex;
  std::optional<NativeAccent> reading;
};
Recorded& recorded() {
  static Recorded r;
  return r;
}

bool names_file(std::string_view name) {
  std::error_code ec;
  return fs::is_regular_file(fs::path(std::string(name)), ec);
}

std::expected<themefile::ThemeLoad, std::string> read_named(std::string_view name) {
  return names_file(name) ? themefile::load_theme_file(fs::path(std::string(name))) : themefile::load_theme_by_name(name);
}

}  // namespace

std::string theme_env_override(std::string_view setting) {
  const char* v = std::getenv("VORQ_THEME");
  if (v && *v && utf8::valid(v)) return v;
  return std::string(setting);
}

std::vector<std::string> select_theme(std::string_view name) {
  themefile::clear_pywal_watch();
  {
    std::lock_guard lock(selected().mutex);
    selected().name = std::string(name);
  }
  if (name.empty() || name == "classic") {
    install_theme(classic_theme());
    return {};
  }
  if (name == "native") {
    NativeAccent reading = read_native_accent();
    {
      std::lock_guard lock(recorded().mutex);
      recorded().reading = reading;
    }
    install_theme(native_theme(reading));
    return {};
  }
  std::expected<themefile::ThemeLoad, std::string> loaded = std::unexpected(std::string());
  try {
    loaded = read_named(name);
  } catch (const std::exception& e) {
    // Out of memory or a reader's own fault: the theme is not shown, the program goes on.
    loaded = std::unexpected(std::string("it could not be read: ") + e.what());
  }
  if (!loaded) {
    theme_log().warn("theme {}: {}; the classic look instead", name, loaded.error());
    install_theme(classic_theme());
    return {loaded.error()};
  }
  for (const auto& problem : loaded->problems) theme_log().warn("theme {}: {}", name, problem);
  install_theme(std::move(loaded->theme));
  return std::move(loaded->problems);
}

bool reload_pywal_theme() {
  if (!themefile::pywal_changed()) return false;
  std::string name;
  {
    std::lock_guard lock(selected().mutex);
    name = selected().name;
  }
  auto loaded = read_named(name);
  if (!loaded) {
    theme_log().warn("theme {}: {}; the theme kept until pywal's file is written again", name, loaded.error());
    themefile::rearm_pywal_watch();
    return false;
  }
  theme_log().info("theme {}: pywal's colours changed, read again", name);
  install_theme(std::move(loaded->theme));
  return true;
}

bool refresh_native_theme() {
  if (current_theme().id != "native") return false;
  NativeAccent reading = read_native_accent();
  {
    std::lock_guard lock(recorded().mutex);
    if (recorded().reading == reading) return false;
    recorded().reading = reading;
  }
  install_theme(native_theme(reading));
  return true;
}

}  // namespace theme

namespace themefile {

std::optional<std::string> theme_file_stem(const std::filesystem::path& path) {
  const std::string ext_text = path.extension().string();
  if (ext_text.empty()) return std::nullopt;
  const std::string ext = ascii::lower(std::string_view(ext_text).substr(1));
  const std::string stem = path.stem().string();
  if ((ext != "toml" && ext != "json" && ext != "yaml" && ext != "yml") || !utf8::valid(stem) || !utf8::valid(ext_text)) {
    return std::nullopt;
  }
  return stem;
}

std::expected<ThemeLoad, std::string> load_theme_by_name(std::string_view name) {
  return load_theme(themes_folder().value_or(std::filesystem::path()), name);
}

std::expected<ThemeLoad, std::string> load_theme_file(const std::filesystem::path& file) {
  auto stem = theme_file_stem(file);
  if (!stem) return std::unexpected(fmt::format("{}: not a .toml or .json file", file.string()));
  std::filesystem::path folder = file.parent_path();
  if (folder.empty()) folder = ".";
  return load_theme(folder, *stem);
}

}  // namespace themefile
