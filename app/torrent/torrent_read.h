#pragma once
// Reading a torrent in the background for the add-torrent window and for torrents that arrive
// from automation: get the torrent (a magnet link, a .torrent fetched from the web or read from
// disk), make sure the session runs, list the torrent's name and files (at most 180 s for a
// magnet's metadata) and leave the outcome in a shared slot. The window polls the slot; stopping
// the task (aborting its handle) leaves the slot empty.

#include "app/torrent/torrents_state.h"
#include "engine/download.h"
#include "torrent/listed_torrent.h"
#include "torrent/listing_progress.h"
#include "torrent/torrent_source.h"

#include <asio/awaitable.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <variant>

namespace rt {
class Runtime;
}

namespace torrents {

// The listing, or a failure text ready to show.
using ReadOutcome = std::variant<torrent::ListedTorrent, std::string>;

struct ReadSlot {
  std::mutex mutex;
  std::optional<ReadOutcome> outcome{};
};

struct WebTorrent {
  download::DownloadOptions options{};
  download::DownloadRequest request{};  // the address; the target is the fetch's own
};

struct ReadRequest {
  std::optional<torrent::TorrentSource> magnet{};
  std::optional<WebTorrent> web{};
  std::string path{};          // a .torrent file on disk, used when neither of the above is given
  std::string failure_text{};  // shown when the path can't be read
  std::shared_ptr<ReadSlot> slot{};
  std::function<void()> repaint{};  // asks the window for a frame once the outcome is there
  std::shared_ptr<TorrentsState> manager{};
  std::set<std::string> keep{};  // the torrents the list still wants in the session
  std::shared_ptr<torrent::ListingRecord> progress{};  // how the search for a magnet's peers goes
};

// The window's task: exactly one outcome in the slot (then a repaint), unless aborted.
asio::awaitable<void> read_torrent(rt::Runtime& runtime, ReadRequest request);

// Starts the session when needed and lists the source in it: the listing, or the start's or the
// listing's text. The task of torrent additions from automation and remote requests.
asio::awaitable<ReadOutcome> list_torrent_task(rt::Runtime& runtime, std::shared_ptr<TorrentsState> manager,
                                               std::set<std::string> keep, torrent::TorrentSource source,
                                               std::chrono::milliseconds limit = kListingLimit,
                                               std::shared_ptr<torrent::ListingRecord> progress = {});

}  // namespace torrents
