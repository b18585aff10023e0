/*
 * Works out a torrent's real size and where its files land on disk, leaving padding files out of
 * every count; file_paths goes through output_folder, so both agree on the folder.
 */
#include "torrent/listed_torrent.h"

#include "torrent/folder_name.h"

namespace torrent {

std::uint64_t content_size(const ListedTorrent& torrent) {
  std::uint64_t total = 0;
  for (const auto& file : torrent.files) {
    if (!file.padding) total += file.length;
  }
  return total;
}

std::filesystem::path output_folder(const ListedTorrent& torrent, const std::filesystem::path& chosen) {
  std::size_t real = 0;
  for (const auto& file : torrent.files) real += file.padding ? 0 : 1;
  if (real < 2) return chosen;
  return chosen / safe_folder_name(torrent.name, torrent.info_hash);
}

std::vector<std::filesystem::path> file_paths(const ListedTorrent& torrent, const std::filesystem::path& chosen) {
  const auto folder = output_folder(torrent, chosen);
  std::vector<std::filesystem::path> out;
  for (const auto& file : torrent.files) {
    if (file.padding) continue;
    auto path = folder / std::filesystem::path(file.path);
    std::error_code ec;
    // symlink_status doesn't follow a link, so a dangling link in the way counts as existing. A
    // path whose status can't be read is left out.
    if (std::filesystem::exists(std::filesystem::symlink_status(path, ec)) && !ec) out.push_back(std::move(path));
  }
  return out;
}

}  // namespace torrent
