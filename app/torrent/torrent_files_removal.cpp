/*
 * Works out which files and folders a torrent download has on disk and deletes them.
 * torrent_files_on_disk builds the list from the torrent's metadata and the stored file choice,
 * and delete_torrent_files takes it: files first, then the folders this has left empty.
 */
#include "app/torrent/torrent_files_removal.h"

#include "torrent/torrent_key.h"
#include "torrent/torrent_session.h"

#include <algorithm>
#include <set>

namespace torrents {

namespace fs = std::filesystem;

std::optional<TorrentFilesOnDisk> torrent_files_on_disk(const store::TorrentSpec& spec, const std::string& torrent_bytes) {
  const auto listed = torrent::metadata_files(torrent_bytes);
  if (!listed) return std::nullopt;
  TorrentFilesOnDisk out;
  std::size_t real = 0;
  std::set<fs::path> folders;
  for (std::size_t i = 0; i < listed->size(); ++i) {
    const auto& file = (*listed)[i];
    if (file.padding) continue;
    // Counted before the choice is applied, because a torrent of several files has its own folder
    // even if only one was chosen.
    ++real;
    if (spec.files && std::find(spec.files->begin(), spec.files->end(), i) == spec.files->end()) continue;
    const fs::path relative(file.path);
    out.files.push_back(spec.folder / relative);
    // "a/b/c.txt" yields the folders "a/b" and "a"; the set keeps one of each when files share
    // them.
    for (auto parent = relative.parent_path(); !parent.empty(); parent = parent.parent_path()) {
      folders.insert(spec.folder / parent);
    }
  }
  if (auto part_file = torrent_part_file(spec, torrent_bytes)) out.files.push_back(std::move(*part_file));
  out.folders.assign(folders.begin(), folders.end());
  // A torrent of several files has a folder of its own (see torrent::output_folder).
  if (real >= 2) out.folders.push_back(spec.folder);
  // Deepest first by number of path components, since a parent can be empty only once its
  // subfolders are gone.
  std::stable_sort(out.folders.begin(), out.folders.end(), [](const fs::path& a, const fs::path& b) {
    return std::distance(a.begin(), a.end()) > std::distance(b.begin(), b.end());
  });
  return out;
}

std::optional<fs::path> torrent_part_file(const store::TorrentSpec& spec, const std::optional<std::string>& torrent_bytes) {
  if (torrent_bytes) {
    // The name from the metadata is preferred; without usable bytes it is formed from the hash.
    if (auto name = torrent::part_file_name(*torrent_bytes)) return spec.folder / *name;
  }
  // A stored key is checked before it names a file.
  if (const auto key = torrent::normal_key(spec.hash)) return spec.folder / ("." + *key + ".parts");
  return std::nullopt;
}

std::vector<FileNotDeleted> delete_torrent_files(const TorrentFilesOnDisk& files) {
  std::vector<FileNotDeleted> out;
  for (const auto& path : files.files) {
    std::error_code ec;
    // Does not follow links, so a link is removed itself and its target stays.
    const auto type = fs::symlink_status(path, ec).type();
    if (type == fs::file_type::not_found || type == fs::file_type::directory) continue;
    if (!ec) fs::remove(path, ec);
    // A file that disappears between the check and the removal counts as deleted.
    if (ec && ec != std::errc::no_such_file_or_directory) out.push_back({path, ec.message()});
  }
  for (const auto& folder : files.folders) {
    std::error_code ec;
    // A folder that still holds anything stays, and a folder that cannot be removed is not
    // reported.
    if (fs::is_directory(fs::symlink_status(folder, ec)) && fs::is_empty(folder, ec)) fs::remove(folder, ec);
  }
  return out;
}

}  // namespace torrents
