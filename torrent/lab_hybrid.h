#pragma once
// Hybrid (version 1 and 2) .torrent files for the tests, as other programs make them; this program
// makes version-1 files only. Built into the test library only (zd_torrent_lab).

#include <filesystem>
#include <optional>
#include <string>

namespace torrent {

struct HybridTorrent {
  std::string bytes{};
  std::string v1{};        // the version-1 info hash, 40 lower-case hexadecimal digits
  std::string short_v2{};  // the version-2 info hash cut to 20 bytes, in the same form
};

// The torrent of a file or folder, 2 MiB pieces; none when it can't be read.
[[nodiscard]] std::optional<HybridTorrent> create_hybrid_torrent(const std::filesystem::path& path);

}  // namespace torrent
