#pragma once
// Making a version-1 .torrent of a file or a folder: 2 MiB pieces, no trackers, no date or creator.

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace torrent {

inline constexpr std::size_t kCreatePieceLength = 2 * 1024 * 1024;

struct CreatedTorrent {
  std::string bytes{};      // the bencoded metainfo
  std::string info_hash{};  // 40 lower-case hexadecimal digits
};

struct CreateError {
  std::string message{};
  std::vector<std::string> causes{};
};

// Reads and hashes the data of `path` (a file, or every regular file below a folder, links not
// followed) and builds the metainfo named after the last component of `path`.
[[nodiscard]] std::expected<CreatedTorrent, CreateError> create_torrent(const std::filesystem::path& path);

}  // namespace torrent
