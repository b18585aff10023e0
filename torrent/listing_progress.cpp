/*
 * Turns the shared atomic counters into a plain value that can be compared and kept, loading each
 * without a lock; the stopped flag is not passed on.
 */
#include "torrent/listing_progress.h"

namespace torrent {

ListingProgress listing_progress(const ListingRecord& record) {
  return {.trackers = record.trackers.load(),
          .dht_nodes = record.dht_nodes.load(),
          .from_trackers = record.from_trackers.load(),
          .from_dht = record.from_dht.load(),
          .from_local_network = record.from_local_network.load(),
          .found = record.found.load(),
          .connected = record.connected.load(),
          .dht = record.dht.load()};
}

}  // namespace torrent
