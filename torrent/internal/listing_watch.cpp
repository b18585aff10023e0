/*
 * Feeds the shared listing record from libtorrent's plugin callbacks. The watch notes peers as
 * they are learned of, and each Connection it creates counts its own peer in and out. All of them
 * hold the same Shared state, whose over flag freezes the record once set.
 */
#include "torrent/internal/listing_watch.h"

#include <libtorrent/error_code.hpp>
#include <libtorrent/peer_connection_handle.hpp>
#include <libtorrent/peer_info.hpp>

namespace torrent::internal {

// One peer connection: connected from its handshake until it leaves.
class ListingWatch::Connection final : public lt::peer_plugin {
 public:
  Connection(std::shared_ptr<Shared> shared, lt::tcp::endpoint remote)
      : shared_(std::move(shared)), remote_(std::move(remote)) {}

  bool on_handshake(lt::span<const char>) override {
    // counted_ ties each decrement to an earlier increment, so a peer that leaves before its
    // handshake is not subtracted.
    if (!counted_ && !shared_->over) {
      counted_ = true;
      ++shared_->record->connected;
      shared_->note_found(remote_);
    }
    return true;
  }

  void on_disconnect(const lt::error_code& error) override {
    // Nothing is downloaded while listing, so the engine drops a peer that only uploads as soon as
    // the metadata has come, before the torrent's state tells so.
    if (error == lt::errors::upload_upload_connection) shared_->over = true;
    // With over set just above, the peer being dropped stays in the count, as do those that leave
    // after it.
    if (counted_ && !shared_->over) --shared_->record->connected;
    counted_ = false;
  }

 private:
  std::shared_ptr<Shared> shared_;
  lt::tcp::endpoint remote_;
  bool counted_ = false;
};

void ListingWatch::Shared::note_found(const lt::tcp::endpoint& endpoint) {
  if (found.insert(endpoint).second) record->found = found.size();
}

ListingWatch::ListingWatch(std::shared_ptr<ListingRecord> record, const std::vector<lt::tcp::endpoint>& named)
    : shared_(std::make_shared<Shared>(Shared{std::move(record)})) {
  for (const auto& endpoint : named) shared_->note_found(endpoint);
}

void ListingWatch::on_add_peer(const lt::tcp::endpoint& endpoint, lt::peer_source_flags_t source,
                               lt::add_peer_flags_t flags) {
  if (shared_->over || (flags & lt::torrent_plugin::filtered)) return;
  auto& record = *shared_->record;
  // The source is a set of flags, so a peer known from both a tracker and the DHT adds one to each
  // of those counters but only one to found.
  const auto note = [&](std::set<lt::tcp::endpoint>& seen, std::atomic<std::uint64_t>& counter) {
    if (seen.insert(endpoint).second) counter = seen.size();
  };
  if (source & lt::peer_info::tracker) note(from_trackers_, record.from_trackers);
  if (source & lt::peer_info::dht) note(from_dht_, record.from_dht);
  if (source & lt::peer_info::lsd) note(from_local_network_, record.from_local_network);
  shared_->note_found(endpoint);
}

std::shared_ptr<lt::peer_plugin> ListingWatch::new_connection(const lt::peer_connection_handle& peer) {
  return std::make_shared<Connection>(shared_, peer.remote());
}

void ListingWatch::on_state(lt::torrent_status::state_t state) {
  // Any state other than fetching metadata ends the listing, and over is never set back.
  if (state != lt::torrent_status::downloading_metadata) shared_->over = true;
}

}  // namespace torrent::internal
