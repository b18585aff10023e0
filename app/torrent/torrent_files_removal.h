#pragma once
// Deleting a torrent download's files when the session no longer holds the torrent (a finished
// download it let go, or no session running): the chosen files of the kept .torrent under the
// download's folder, the engine's hidden part file, then the folders the torrent made once empty.
// Links are deleted, never followed; a folder that still holds anything stays. Any thread.

#include "store/list_records.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace torrents {

struct TorrentFilesOnDisk {
  std::vector<std::filesystem::path> files{};
  std::vector<std::filesystem::path> folders{};  // deepest first, removed only when empty
};

// What the download's files are, from the bytes of its kept .torrent; none when they don't read.
[[nodiscard]] std::optional<TorrentFilesOnDisk> torrent_files_on_disk(const store::TorrentSpec& spec,
                                                                      const std::string& torrent_bytes);

// The engine's hidden part file of the download, in its folder: named from the kept .torrent's
// bytes, else (bytes gone) by the download's key; none when the key is no info hash.
[[nodiscard]] std::optional<std::filesystem::path> torrent_part_file(const store::TorrentSpec& spec,
                                                                     const std::optional<std::string>& torrent_bytes);

struct FileNotDeleted {
  std::filesystem::path path{};
  std::string error{};  // the system's message
};

// Deletes them; a file already gone is no failure.
[[nodiscard]] std::vector<FileNotDeleted> delete_torrent_files(const TorrentFilesOnDisk& files);

}  // namespace torrents
