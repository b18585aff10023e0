/*
 * Maps a kind of file to the filters its picker offers, and recognises a list file by its
 * extension without opening it.
 */
#include "windows/pickers/pick_filters.h"

#include "core/ascii.h"

namespace winui {

std::vector<FileFilter> filters_for(FileKind kind, std::string_view name, std::string_view all_files_name) {
  const auto with = [&](std::vector<std::string> extensions, bool all_files) {
    std::vector<FileFilter> filters{{std::string(name), std::move(extensions)}};
    // The empty extension list means every file; the portal request turns it into the pattern "*".
    if (all_files) filters.push_back({std::string(all_files_name), {}});
    return filters;
  };
  switch (kind) {
    case FileKind::Torrent: return with({"torrent"}, false);
    case FileKind::Theme: return with({"toml", "json", "yaml", "yml"}, true);
    case FileKind::ImportList: return with({"txt", "htm", "html", "csv"}, true);
    case FileKind::Sound: return with({"wav", "ogg"}, false);
    case FileKind::Any: return {};
  }
  return {};
}

bool is_vu2_list(const std::filesystem::path& chosen) {
  // extension() keeps the dot: "Links.VU2" gives ".VU2", lowered to ".vu2".
  return ascii::lower(chosen.extension().string()) == ".vu2";
}

}  // namespace winui
