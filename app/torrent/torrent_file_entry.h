#pragma once
// One file of a torrent as the torrent windows list it (its details tab, its file selection).

#include <cstdint>
#include <string>

namespace torrents {

struct TorrentFileEntry {
  std::string path;        // inside the torrent, components joined by "/"
  std::uint64_t length = 0;  // bytes
  std::uint64_t number = 0;  // index in the torrent's full file list, padding files counted
  bool chosen = true;
  std::uint64_t done = 0;  // bytes present
  bool operator==(const TorrentFileEntry&) const = default;
};

}  // namespace torrents
