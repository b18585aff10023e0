#pragma once
// What the torrent tabs of the progress window show for one torrent: status, files, peers,
// trackers and the piece map, read from the session in one go.

#include "app/torrent/torrent_file_entry.h"
#include "torrent/torrent_session.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace torrents {

struct TorrentDetails {
  torrent::TorrentStatus status{};
  std::vector<TorrentFileEntry> files{};  // no padding files; empty while the metadata is unknown
  std::vector<torrent::PeerRow> peers{};  // most received first
  std::vector<std::string> trackers{};    // sorted
  std::vector<bool> pieces{};             // present
  std::uint32_t piece_length = 0;         // 0 while the metadata is unknown
};

// None when the session does not hold the torrent.
[[nodiscard]] std::optional<TorrentDetails> torrent_details(torrent::TorrentSession& session, const std::string& hash);

// Gives every file of the list that exists under `folder` the mark of a download from the
// Internet (user.xdg.origin.url "about:internet"); files not there and failures are skipped.
void mark_files_from_internet(const std::filesystem::path& folder, const std::vector<torrent::TorrentFile>& files);

}  // namespace torrents
