/*
 * Parses a theme's index.theme into the picture folders worth searching. The main group names the
 * folders in order, and each is then looked up as a group of its own, to be dropped or filled in
 * with defaults key by key. GLib hands out memory it allocated, so the helpers copy it into C++
 * values and free it at once.
 */
#include "ui/icons/icon_theme_index.h"

#include <glib.h>

#include <memory>
#include <string_view>

#include "ui/theme/theme_file_bytes.h"

namespace themeicons {
namespace {

struct KeyFileFree {
  void operator()(GKeyFile* f) const { g_key_file_free(f); }
};

std::optional<std::string> text(GKeyFile* f, const char* group, const char* key) {
  gchar* v = g_key_file_get_string(f, group, key, nullptr);
  if (!v) return std::nullopt;
  std::string out(v);
  g_free(v);
  return out;
}

// GLib returns 0 on failure, which is also a valid value, so only the error tells them apart. A
// negative number counts as missing, which keeps the cast from wrapping.
std::optional<std::uint32_t> number(GKeyFile* f, const char* group, const char* key) {
  GError* error = nullptr;
  const gint v = g_key_file_get_integer(f, group, key, &error);
  if (error) {
    g_error_free(error);
    return std::nullopt;
  }
  if (v < 0) return std::nullopt;
  return static_cast<std::uint32_t>(v);
}

std::vector<std::string> list(GKeyFile* f, const char* group, const char* key) {
  std::vector<std::string> out;
  gsize n = 0;
  gchar** items = g_key_file_get_string_list(f, group, key, &n, nullptr);
  if (!items) return out;
  for (gsize i = 0; i < n; ++i) {
    // Drops the empty items that "a,,b" or a stray comma would give.
    if (items[i][0] != '\0') out.emplace_back(items[i]);
  }
  g_strfreev(items);
  return out;
}

constexpr const char* kGroup = "Icon Theme";

}  // namespace

std::optional<IconThemeIndex> read_icon_theme_index(const std::filesystem::path& folder) {
  std::unique_ptr<GKeyFile, KeyFileFree> file(g_key_file_new());
  // GLib splits lists at ';' by default while icon themes use commas, so this must come before any
  // list is read.
  g_key_file_set_list_separator(file.get(), ',');
  const auto bytes = themefile::read_theme_file(folder / "index.theme");
  if (!bytes || !g_key_file_load_from_data(file.get(), bytes->data(), bytes->size(), G_KEY_FILE_NONE, nullptr)) {
    return std::nullopt;
  }
  if (!g_key_file_has_group(file.get(), kGroup)) return std::nullopt;
  IconThemeIndex index;
  index.inherits = list(file.get(), kGroup, "Inherits");
  std::vector<std::string> dirs = list(file.get(), kGroup, "Directories");
  // The cap counts names as listed, before folders without a usable group are dropped.
  if (dirs.size() > kMaxThemeDirectories) dirs.resize(kMaxThemeDirectories);
  for (const std::string& dir : dirs) {
    const char* group = dir.c_str();
    if (!g_key_file_has_group(file.get(), group)) continue;
    const auto size = number(file.get(), group, "Size");
    if (!size || *size == 0) continue;
    // A missing Scale counts as 1; folders drawn for scale 2 are left out.
    if (number(file.get(), group, "Scale").value_or(1) != 1) continue;
    ThemeDirectory d{dir, *size, {}};
    const std::string type = text(file.get(), group, "Type").value_or("Threshold");
    d.range.rule = type == "Fixed" ? SizeRule::fixed : type == "Scalable" ? SizeRule::scalable : SizeRule::threshold;
    // A Scalable folder of Size 48 with neither bound given therefore serves 48 alone.
    d.range.min = number(file.get(), group, "MinSize").value_or(*size);
    d.range.max = number(file.get(), group, "MaxSize").value_or(*size);
    d.range.threshold = number(file.get(), group, "Threshold").value_or(2);
    index.directories.push_back(std::move(d));
  }
  return index;
}

}  // namespace themeicons
