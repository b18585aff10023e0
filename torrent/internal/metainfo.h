#pragma once
// A torrent's metadata as the engine reads it: keys, the checked info, the listing it gives.

#include "torrent/listed_torrent.h"
#include "torrent/torrent_error.h"

#include <libtorrent/info_hash.hpp>
#include <libtorrent/sha1_hash.hpp>
#include <libtorrent/torrent_handle.hpp>
#include <libtorrent/torrent_info.hpp>

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace torrent::internal {

[[nodiscard]] std::string hex_of(const lt::sha1_hash& hash);
// A torrent's key: its version-1 info hash, or the shortened version-2 one when it has no other.
[[nodiscard]] std::string key_text(const lt::info_hash_t& hashes);
[[nodiscard]] std::string key_of(const lt::torrent_handle& handle);
// A torrent key: 40 hexadecimal digits in either case.
[[nodiscard]] std::optional<lt::sha1_hash> parse_key(std::string_view text);

// The engine's reading of .torrent bytes, refused when the file list is damaged or names a file
// that is unsafe to write.
[[nodiscard]] std::expected<std::shared_ptr<lt::torrent_info>, TorrentError> checked_info(const std::string& bytes);
// The .torrent bytes of metadata the engine holds: its info section as it came, with the trackers.
[[nodiscard]] std::string metainfo_bytes(const lt::torrent_info& info);
// The listing of a torrent, its files inside the torrent's folder, holding `bytes` as its source.
[[nodiscard]] ListedTorrent listing_of(const lt::torrent_info& info, std::string bytes);
[[nodiscard]] ListedTorrent listing(const lt::torrent_info& info);

}  // namespace torrent::internal
