#pragma once
// A torrent download of the list while it runs: a task makes sure the session holds the torrent
// and lets it run; every frame the list reads its progress from the session. Stopping pauses the
// torrent, or forgets a finished one (files kept). UI thread, except the task it posts.

#include "app/torrent/torrent_details.h"
#include "app/torrent/torrents_state.h"
#include "engine/download.h"
#include "store/list_records.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace torrents {

class TorrentJob {
 public:
  struct Start {
    store::TorrentSpec spec{};
    url::Url address{};
    std::set<std::string> keep{};  // the torrents the list still wants in the session
    std::optional<std::uint64_t> download_limit{};  // the download's own limit, bytes per second
    bool sharing = false;  // keep-sharing: the finished torrent stays in the session
  };

  // Starts the job's task on `state.post`.
  static std::shared_ptr<TorrentJob> start(std::shared_ptr<TorrentsState> state, Start start);

  // Phase 0 starting, 1 downloading, 2 checking, 4 finished, 5 failed, 6 stopped, as stages.
  [[nodiscard]] download::DownloadProgress progress();
  // The peers the torrent was connected to at the last `progress`; 0 before it runs.
  [[nodiscard]] std::uint32_t peers() const { return peers_.load(std::memory_order_relaxed); }
  void stop();
  void set_limits(std::optional<std::uint64_t> download, std::optional<std::uint64_t> upload);
  // A new download limit (none: unlimited); the upload limit stays.
  void set_download_limit(std::optional<std::uint64_t> download);
  void set_piece_order(torrent::PieceOrder order);
  [[nodiscard]] SessionPtr session();
  // What the torrent tabs show; the empty record until the session holds the torrent.
  [[nodiscard]] TorrentDetails details();
  // The download's own limit as stored (bytes per second; none: unlimited).
  [[nodiscard]] std::optional<std::uint64_t> download_limit();
  // The session holds the torrent and has a status for it.
  [[nodiscard]] bool is_listed();
  [[nodiscard]] const std::string& hash() const { return hash_; }

  // The order the download's two switches ask for.
  [[nodiscard]] static torrent::PieceOrder piece_order(bool in_order, bool ends_first);

 private:
  TorrentJob() = default;
  void run(std::set<std::string> keep);
  void apply(torrent::TorrentSession& session);

  std::shared_ptr<TorrentsState> state_;
  std::string hash_;
  store::TorrentSpec spec_;
  url::Url address_;
  bool sharing_ = false;

  std::mutex mutex_;
  enum class Phase : std::uint8_t { Starting, Ready, Failed } phase_ = Phase::Starting;
  SessionPtr session_;
  std::string failure_;
  bool stopped_ = false;
  bool forgotten_ = false;
  std::optional<std::uint64_t> download_limit_;
  std::optional<std::uint64_t> upload_limit_;
  torrent::PieceOrder order_ = torrent::PieceOrder::Normal;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> last_;  // done, total
  std::atomic<std::uint32_t> peers_{0};
  // The furthest the torrent got: 1 downloading, 2 seeding. Its files are marked as downloaded
  // from the Internet once on reaching each.
  std::uint8_t reached_ = 0;
};

}  // namespace torrents
