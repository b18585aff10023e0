#pragma once
// How the search for a magnet link's peers goes while the torrent is listed: the listing counts into
// a shared record and the add-torrent window takes a snapshot of it whenever it draws itself.

#include <atomic>
#include <cstdint>

namespace torrent {

struct ListingProgress {
  std::uint64_t trackers = 0;      // usable trackers in the magnet link (0 for .torrent bytes)
  std::uint64_t dht_nodes = 0;     // nodes in the session's DHT routing tables; 0 while unknown
  std::uint64_t from_trackers = 0;  // peers the trackers have given so far
  std::uint64_t from_dht = 0;
  std::uint64_t from_local_network = 0;
  std::uint64_t found = 0;      // peers found in all
  std::uint64_t connected = 0;  // peers connected now
  bool dht = false;             // the session runs a DHT
  bool operator==(const ListingProgress&) const = default;
};

// One per lookup, all zero when made. The listing writes each counter on its own while another
// thread may read them, so a snapshot need not be consistent across counters.
struct ListingRecord {
  std::atomic<std::uint64_t> trackers{0};
  std::atomic<std::uint64_t> dht_nodes{0};
  std::atomic<std::uint64_t> from_trackers{0};
  std::atomic<std::uint64_t> from_dht{0};
  std::atomic<std::uint64_t> from_local_network{0};
  std::atomic<std::uint64_t> found{0};
  std::atomic<std::uint64_t> connected{0};
  std::atomic<bool> dht{false};
  // Set by whoever asked for the listing once the answer is no longer wanted: the listing takes
  // its torrent out of the session and gives up.
  std::atomic<bool> stopped{false};
};

[[nodiscard]] ListingProgress listing_progress(const ListingRecord& record);

}  // namespace torrent
