#pragma once
// What listing a torrent tells: its name, info hash, files and metainfo bytes, and where its files
// go under a chosen folder.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "torrent/trackers.h"

namespace torrent {

struct TorrentFile {
  std::string path{};  // components joined by "/"
  std::uint64_t length = 0;
  bool padding = false;
};

struct ListedTorrent {
  std::string name{};       // the info hash text when the torrent has no name
  std::string info_hash{};  // 40 lower-case hexadecimal digits
  std::vector<TorrentFile> files{};
  std::string torrent_bytes{};
  std::vector<std::string> peers{};  // "address:port" of the peers seen while listing
  std::vector<trackers::LeftOutTracker> left_out{};  // the source's trackers the session never contacts
};

// The sum of the lengths of the non-padding files.
[[nodiscard]] std::uint64_t content_size(const ListedTorrent& torrent);

// The chosen folder itself for fewer than two real files; else the chosen folder joined with the
// torrent's safe folder name.
[[nodiscard]] std::filesystem::path output_folder(const ListedTorrent& torrent, const std::filesystem::path& chosen);

// The full paths of the torrent's non-padding files that already exist where they would be written.
[[nodiscard]] std::vector<std::filesystem::path> file_paths(const ListedTorrent& torrent,
                                                            const std::filesystem::path& chosen);

}  // namespace torrent
