#pragma once
// The .torrent file kept for every torrent download ("files/<hash>.torrent" in the torrents
// folder): written whole or not at all, and read back as a magnet link.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace torrents {

// Creates the folder as needed and replaces the kept file in one rename; the error text is ready
// to show ("no data folder", or the system's message).
[[nodiscard]] std::expected<void, std::string> save_kept_torrent(std::string_view hash, std::string_view bytes);

// The magnet link (info hash, name, trackers) of the kept file; none when it is gone or unreadable.
[[nodiscard]] std::optional<std::string> magnet_from_kept_torrent(std::string_view hash);

}  // namespace torrents
