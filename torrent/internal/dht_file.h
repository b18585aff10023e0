#pragma once
// "dht.json": the DHT's node ids and known nodes kept between sessions, so that a restarted
// session need not bootstrap from nothing.

#include <libtorrent/kademlia/dht_state.hpp>

#include <filesystem>

namespace torrent::internal {

// An empty state when the file is missing or unreadable.
[[nodiscard]] lt::dht::dht_state read_dht_state(const std::filesystem::path& path);
// Failures are ignored: the next session bootstraps again.
void write_dht_state(const std::filesystem::path& path, const lt::dht::dht_state& state);

}  // namespace torrent::internal
