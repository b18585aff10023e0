/*
 * Keeps a list of the themes that have a file, shared by all callers and read from disk again when
 * it may be out of date.
 */
#include "windows/menus/theme_file_entries.h"

#include <chrono>
#include <filesystem>
#include <optional>

namespace menus {

// The reference stays valid, but a later call may clear and refill the list, so don't hold on to
// its elements.
const std::vector<themefile::ThemeListEntry>& theme_file_entries() {
  using clock = std::chrono::steady_clock;
  static std::vector<themefile::ThemeListEntry> files;
  static std::optional<clock::time_point> read_at;
  static std::optional<std::filesystem::path> folder;
  static std::optional<std::filesystem::file_time_type> folder_time;
  const clock::time_point now = clock::now();
  // Read again when the folder or its time changed, and every 2 s for pywal's colours file.
  const auto here = themefile::themes_folder();
  const auto time = themefile::themes_folder_mtime();
  if (read_at && now - *read_at < std::chrono::seconds(2) && here == folder && time == folder_time) return files;
  read_at = now;
  folder = here;
  // Taken before the listing, so a folder change during it shows as a new time on the next call.
  folder_time = time;
  files.clear();
  for (themefile::ThemeListEntry& e : themefile::list_themes()) {
    if (e.path) files.push_back(std::move(e));
  }
  return files;
}

}  // namespace menus
