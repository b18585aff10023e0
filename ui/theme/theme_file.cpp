/*
 * Turns a theme name into a complete theme record and keeps the list of themes to choose from. A
 * load resolves the name to a built-in or a file, parses the text into a value tree, loads the
 * inherited theme by recursion and then lays the tree's keys over that result. Built-in texts go
 * through the same key step but start straight from the classic theme. A mutex-guarded slot
 * remembers the stamp of pywal's colours file, so a caller can ask whether it changed since the
 * load that read it.
 */
#include "ui/theme/theme_file.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>

#include "core/ascii.h"
#include "core/utf8.h"
#include "ipc/data_folder.h"
#include "ui/icons/icon_folder.h"
#include "ui/theme/classic_theme.h"
#include "ui/theme/internal/toml_tree.h"
#include "ui/theme/palette_derivation.h"
#include "ui/theme/preset_texts.h"
#include "ui/theme/theme_file_bytes.h"

namespace themefile {
namespace {

namespace fs = std::filesystem;

// The first call has depth 0, so depths 0 to 8 may read files and depth 9 is refused. This ends
// loops such as a inheriting b and b inheriting a, which the test for direct self-inheritance
// doesn't catch.
constexpr int kMaxDepth = 8;

struct WatchSlot {
  std::mutex mutex;
  PywalWatch value;
};
// The function-local static is built on first use, in a thread-safe way, so the mutex exists
// before anyone locks it. Hold the mutex for every read or write of the value.
WatchSlot& watch_slot() {
  static WatchSlot slot;
  return slot;
}

// With the error_code overload a missing or unreachable path counts as no file instead of
// throwing.
bool is_file(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

std::expected<std::string, std::string> read_text(const fs::path& path) {
  auto bytes = read_theme_file(path);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  std::string s = std::move(*bytes);
  if (!utf8::valid(s)) return std::unexpected(fmt::format("{}: stream did not contain valid UTF-8", path.string()));
  return s;
}

// Needs w.path set, as it is dereferenced unchecked. For the shared slot the caller must already
// hold the mutex.
void stamp_now(PywalWatch& w);

// Steps shared by files and built-in texts: id and name, seeds, contrast, then the other keys in
// key order.
void apply_keys(const Value& tree, std::string_view name, theme::Theme& t, std::vector<std::string>& problems) {
  t.id = std::string(name);
  const std::string* display = text_of(tree.find("name"));
  t.name = display ? *display : std::string(name);
  // Seeds and contrast come before the loop because they change whole palettes. Single colours
  // from the palette tables are written afterwards and so win over both.
  if (const Value* seeds = tree.find("seeds")) read_seeds(*seeds, t, problems);
  // "normal" changes nothing: it doesn't take back a high contrast that the inherited theme
  // already applied.
  if (const Value* contrast = tree.find("contrast")) {
    const std::string* word = contrast->as_string();
    if (word && *word == "high") {
      theme::apply_high_contrast(t.light);
      theme::apply_high_contrast(t.dark);
    } else if (!word || *word != "normal") {
      problems.push_back("contrast: \"normal\" or \"high\"");
    }
  }
  // Key order matters here: "colors" and "colours" sort before "dark" and "light", so a colour set
  // for one variant overrides the one set for both, wherever they stand in the file.
  for (const json::Member* m : sorted_members(tree)) {
    const std::string& key = m->key;
    // These keys are handled elsewhere: the first ones above or in the loaders, icon-mono where
    // load_theme reads a theme's icon folder. Without this skip they would be reported as unknown.
    if (key == "name" || key == "inherits" || key == "seeds" || key == "contrast" || key == "icon-mono") continue;
    if (key == "icons") {
      const std::string* word = m->value.as_string();
      auto mode = word ? theme::icon_mode_by_word(*word) : std::nullopt;
      if (mode) {
        t.icon_mode = *mode;
      } else {
        problems.push_back(fmt::format("icons: {} is not color, mono or accent", compact_json(m->value)));
      }
    } else if (key == "icon-set") {
      if (const std::string* set = m->value.as_string()) {
        t.icon_set = *set;
      } else {
        problems.push_back("icon-set: a set's name");
      }
    } else if (key == "controls") {
      if (!is_table(m->value)) {
        problems.push_back("controls: not a table");
        continue;
      }
      for (const json::Member* c : sorted_members(m->value)) {
        const std::string* word = c->value.as_string();
        if (!word || !parse_control_look(t.looks, c->key, *word)) {
          problems.push_back(fmt::format("controls.{}: {} is not a style of it", c->key, compact_json(c->value)));
        }
      }
    } else if (key == "sizes") {
      read_sizes(m->value, t, problems);
    } else if (key == "light" || key == "dark") {
      read_palette_table(key, m->value, key == "light" ? t.light : t.dark, problems);
    } else if (key == "colors" || key == "colours") {
      // The one table is read once per variant, so an entry that can't be used is noted twice.
      read_palette_table(key, m->value, t.light, problems);
      read_palette_table(key, m->value, t.dark, problems);
    } else {
      problems.push_back(fmt::format("{}: not a theme key", key));
    }
  }
}

}  // namespace

bool is_theme_name(std::string_view name) {
  return !name.empty() && name.find_first_of("/\\") == std::string_view::npos &&
         name.find("..") == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::optional<fs::path> theme_file_in_folder(const fs::path& folder) {
  for (const char* name : {"theme.toml", "theme.json"}) {
    if (is_file(folder / name)) return folder / name;
  }
  return std::nullopt;
}

std::expected<ThemeLoad, std::string> load_theme(const fs::path& folder, std::string_view name, int depth) {
  // Built-ins are matched first, so a file with the same name can't replace one. This is also
  // where the recursion normally ends.
  for (const theme::Theme& t : builtin_themes()) {
    if (t.id == name) return ThemeLoad{{}, t};
  }
  if (!is_theme_name(name)) return std::unexpected(fmt::format("{}: a theme's name has no / and no ..", name));
  if (depth > kMaxDepth) return std::unexpected(fmt::format("{}: too many themes inherit one another", name));
  std::optional<fs::path> file;
  // The first match wins: with both x.toml and x.json present, x.toml is loaded. A folder x is
  // tried only when none of the four files exists.
  for (const char* ext : {".toml", ".json", ".yaml", ".yml"}) {
    if (const fs::path p = folder / (std::string(name) + ext); is_file(p)) {
      file = p;
      break;
    }
  }
  if (!file) file = theme_file_in_folder(folder / std::string(name));
  bool from_pywal = false;
  // A theme named pywal in the themes folder takes precedence over pywal's own colours file.
  if (!file && name == "pywal") {
    if (auto p = pywal_colors_path(); p && is_file(*p)) {
      file = *p;
      from_pywal = true;
    }
  }
  if (!file) return std::unexpected(fmt::format("{}: no such theme", name));
  PywalWatch stamp;
  // The stamp is taken before the read. If the file is rewritten in between, the recorded stamp is
  // the older one and pywal_changed reports the change; stamping afterwards could hide it.
  if (from_pywal) {
    stamp.path = *file;
    stamp_now(stamp);
  }
  auto text = read_text(*file);
  if (!text) return std::unexpected(text.error());
  auto source = parse_theme_source(*file, *text);
  if (!source) return std::unexpected(source.error());
  const Value& tree = source->tree;
  if (!is_table(tree)) return std::unexpected(fmt::format("{}: a theme is a table of keys", name));
  std::string base = "classic";
  if (const Value* inherits = tree.find("inherits")) {
    const std::string* b = inherits->as_string();
    if (!b) return std::unexpected(fmt::format("{}: inherits names a theme", name));
    base = *b;
  }
  if (base == name) return std::unexpected(fmt::format("{}: a theme can't inherit itself", name));
  auto loaded = load_theme(folder, base, depth + 1);
  if (!loaded) return std::unexpected(loaded.error());
  // Problems are kept in order: notes from parsing this file, then those of the inherited themes,
  // then those of this tree's keys.
  ThemeLoad out;
  out.problems = std::move(source->notes);
  out.problems.insert(out.problems.end(), loaded->problems.begin(), loaded->problems.end());
  out.theme = std::move(loaded->theme);
  // The id and name are overwritten even when the file gives no name, so an inherited theme's name
  // never shows through.
  apply_keys(tree, name, out.theme, out.problems);
  // A theme folder's own icons, unless the file names a set.
  if (!from_pywal && !tree.find("icon-set")) {
    const fs::path icons = folder / std::string(name) / "icons";
    std::error_code ec;
    if (fs::is_directory(icons, ec)) {
      const Value* mono = tree.find("icon-mono");
      const bool monochrome = mono && mono->as_bool().value_or(false);
      if (themeicons::load_icon_folder(std::string(name), icons, monochrome)) {
        out.theme.icon_set = std::string(name);
      } else {
        out.problems.push_back("icons: no icon Zaro knows in the folder");
      }
    }
  }
  // Stored only once the load has succeeded, so a failed one leaves the earlier stamp. A theme
  // that inherits pywal gets here too, through the recursive call.
  if (from_pywal) {
    auto& slot = watch_slot();
    std::lock_guard lock(slot.mutex);
    slot.value = stamp;
  }
  return out;
}

theme::Theme theme_from_toml(std::string_view id, std::string_view text) {
  auto tree = internal::parse_toml(text);
  if (!tree || !is_table(*tree)) return theme::classic_theme();
  if (const Value* inherits = tree->find("inherits")) {
    const std::string* b = inherits->as_string();
    // Only classic may be inherited: builtin_themes calls this while its static list is still
    // being built, and going through load_theme would enter that initialisation again.
    if (!b || *b == id || *b != "classic") return theme::classic_theme();
  }
  theme::Theme t = theme::classic_theme();
  std::vector<std::string> dropped;
  apply_keys(*tree, id, t, dropped);
  return t;
}

const std::vector<theme::Theme>& builtin_themes() {
  static const std::vector<theme::Theme> themes = [] {
    std::vector<theme::Theme> out{theme::classic_theme()};
    for (const PresetText& p : preset_texts()) out.push_back(theme_from_toml(p.key, p.text));
    return out;
  }();
  return themes;
}

std::optional<fs::path> pywal_colors_path() {
  const auto env = [](const char* name) -> std::optional<std::string> {
    const char* v = std::getenv(name);
    // A variable set to an empty string counts as unset, so the next place is tried.
    if (!v || !*v) return std::nullopt;
    return std::string(v);
  };
  if (auto dir = env("PYWAL_CACHE_DIR")) return fs::path(*dir) / "colors.json";
  if (auto dir = env("XDG_CACHE_HOME")) return fs::path(*dir) / "wal" / "colors.json";
  std::optional<fs::path> home;
  if (auto h = env("HOME")) {
    home = fs::path(*h);
  } else {
    home = ipc::profile_dir();
  }
  if (home) return *home / ".cache" / "wal" / "colors.json";
  return std::nullopt;
}

namespace {

void stamp_now(PywalWatch& w) {
  std::error_code ec;
  auto modified = fs::last_write_time(*w.path, ec);
  // A file that can't be read gets no time and size 0, so its removal or return shows up as a
  // difference.
  w.modified = ec ? std::nullopt : std::optional(modified);
  auto size = fs::file_size(*w.path, ec);
  w.size = ec ? 0 : size;
}

}  // namespace

bool pywal_changed() {
  auto& slot = watch_slot();
  std::lock_guard lock(slot.mutex);
  if (!slot.value.path) return false;
  // Works on a copy, so the answer stays true until a new load or rearm_pywal_watch records the
  // present stamp.
  PywalWatch now = slot.value;
  stamp_now(now);
  return now.modified != slot.value.modified || now.size != slot.value.size;
}

void rearm_pywal_watch() {
  auto& slot = watch_slot();
  std::lock_guard lock(slot.mutex);
  if (slot.value.path) stamp_now(slot.value);
}

void clear_pywal_watch() {
  auto& slot = watch_slot();
  std::lock_guard lock(slot.mutex);
  slot.value = {};
}

PywalWatch pywal_watch() {
  auto& slot = watch_slot();
  std::lock_guard lock(slot.mutex);
  return slot.value;
}

std::optional<fs::path> themes_folder() {
  auto dir = ipc::data_dir();
  if (!dir) return std::nullopt;
  return *dir / "themes";
}

std::optional<fs::file_time_type> themes_folder_mtime() {
  auto folder = themes_folder();
  if (!folder) return std::nullopt;
  std::error_code ec;
  auto t = fs::last_write_time(*folder, ec);
  if (ec) return std::nullopt;
  return t;
}

std::optional<std::pair<std::string, fs::path>> theme_list_file(const fs::path& entry) {
  std::error_code ec;
  if (fs::is_directory(entry, ec)) {
    auto file = theme_file_in_folder(entry);
    const std::string key = entry.filename().string();
    if (!file || !utf8::valid(key)) return std::nullopt;
    return std::pair{key, *file};
  }
  std::string ext = entry.extension().string();
  // Also keeps the substr(1) below, which drops the dot, from throwing on an empty string. A
  // folder above keeps its whole name as key, while a file loses its extension.
  if (ext.empty()) return std::nullopt;
  ext = ascii::lower(std::string_view(ext).substr(1));
  const std::string stem = entry.stem().string();
  if ((ext != "toml" && ext != "json" && ext != "yaml" && ext != "yml") || !utf8::valid(stem)) return std::nullopt;
  return std::pair{stem, entry};
}

std::vector<ThemeListEntry> list_themes() {
  std::vector<ThemeListEntry> list;
  for (const theme::Theme& t : builtin_themes()) list.push_back({t.id, t.name, std::nullopt});
  std::vector<std::pair<std::string, fs::path>> files;
  if (auto folder = themes_folder()) {
    std::error_code ec;
    // An error while iterating ends the scan but keeps the entries found so far.
    for (fs::directory_iterator it(*folder, ec), end; !ec && it != end; it.increment(ec)) {
      if (auto pair = theme_list_file(it->path())) files.push_back(std::move(*pair));
    }
  }
  // Directory order is unspecified; sorting by key, then path, makes the list repeatable.
  std::sort(files.begin(), files.end());
  const bool pywal_file = std::any_of(files.begin(), files.end(), [](const auto& f) { return f.first == "pywal"; });
  if (auto colours = pywal_colors_path(); colours && is_file(*colours) && !pywal_file) {
    list.push_back({"pywal", "pywal", *colours});
  }
  for (const auto& [key, path] : files) {
    // Keys already listed are dropped, so a built-in isn't shown twice and the first of several
    // files with one key stays.
    if (key == "native" || std::any_of(list.begin(), list.end(), [&](const auto& e) { return e.key == key; })) continue;
    std::string display = key;
    // A file that can't be read or parsed is still listed, under its key.
    if (auto text = read_text(path)) {
      if (auto source = parse_theme_source(path, *text)) {
        if (const std::string* name = is_table(source->tree) ? text_of(source->tree.find("name")) : nullptr) {
          display = *name;
        }
      }
    }
    list.push_back({key, display, path});
  }
  return list;
}

}  // namespace themefile
