#pragma once
// The engine-side counting of a listing's peer search: an extension the engine calls from its own
// thread whenever it learns of a peer or a peer connects or leaves.

#include "torrent/listing_progress.h"

#include <libtorrent/extensions.hpp>

#include <memory>
#include <set>
#include <vector>

namespace torrent::internal {

// Counts distinct peers per source, all peers found and the peers connected now (those past the
// BitTorrent handshake). The peers the magnet link names count as found from the start: the engine
// has them before it tells an extension of any peer. Once the metadata has come the record is left
// as it was: the listing is over, and the peers the engine then drops are no part of the search.
class ListingWatch final : public lt::torrent_plugin {
 public:
  ListingWatch(std::shared_ptr<ListingRecord> record, const std::vector<lt::tcp::endpoint>& named);

  void on_add_peer(const lt::tcp::endpoint& endpoint, lt::peer_source_flags_t source,
                   lt::add_peer_flags_t flags) override;
  std::shared_ptr<lt::peer_plugin> new_connection(const lt::peer_connection_handle& peer) override;
  void on_state(lt::torrent_status::state_t state) override;

 private:
  struct Shared {
    std::shared_ptr<ListingRecord> record;
    bool over = false;
    std::set<lt::tcp::endpoint> found{};  // given by any source or connected to us
    void note_found(const lt::tcp::endpoint& endpoint);
  };
  class Connection;

  std::shared_ptr<Shared> shared_;
  std::set<lt::tcp::endpoint> from_trackers_;
  std::set<lt::tcp::endpoint> from_dht_;
  std::set<lt::tcp::endpoint> from_local_network_;
};

}  // namespace torrent::internal
