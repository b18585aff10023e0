#pragma once
// What the add-torrent window tells while a magnet link's peers are looked for: the main line
// (looking, found, connected), where peers come from (trackers, the DHT, the local network) and,
// after half a minute without a connected peer, the likely reason. Translated; UI thread.
#include <cstdint>
#include <optional>
#include <string>

#include "torrent/listing_progress.h"

namespace torrentdlg {

struct PeerSearchLines {
  std::string main{};
  std::string sources{};
  std::optional<std::string> hint{};
};

// `seconds`: since the lookup started, none when unknown.
[[nodiscard]] PeerSearchLines peer_search_lines(const torrent::ListingProgress& progress,
                                                std::optional<std::uint64_t> seconds);

}  // namespace torrentdlg
