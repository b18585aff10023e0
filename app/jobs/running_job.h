#pragma once
// The running work of one download: an engine download (or the check of its file found in place),
// a torrent, a video or gallery tool run, or a debrid transfer, each with its own handle and stop.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "app/jobs/own_file_check.h"
#include "app/video/tool_job.h"
#include "engine/download.h"

namespace torrents {
class TorrentJob;
}
namespace debrid_torrents {
struct TransferJob;
}

namespace app {

class RunningJob {
 public:
  enum class Kind : std::uint8_t { http, torrent, tool, debrid };

  // `also_on_stop` runs with the stop (the debrid unlock step's own token).
  explicit RunningJob(download::DownloadHandle handle, std::function<void()> also_on_stop = {})
      : handle_(std::move(handle)), also_on_stop_(std::move(also_on_stop)) {}
  explicit RunningJob(std::shared_ptr<torrents::TorrentJob> torrent) : torrent_(std::move(torrent)) {}
  // A video or gallery job.
  explicit RunningJob(std::shared_ptr<ToolJob> tool) : tool_(std::move(tool)) {}
  // A magnet transfer at a debrid account.
  explicit RunningJob(std::shared_ptr<debrid_torrents::TransferJob> transfer) : transfer_(std::move(transfer)) {}
  // An engine download's file found in place, being checked.
  explicit RunningJob(std::shared_ptr<OwnFileCheck> check) : check_(std::move(check)) {}
  // An engine download waiting in the App's turn line (app/limits/turn_line.h): it has no engine
  // download until its turn comes.
  struct WaitingTurn {};
  // `on_stop` runs when the wait is asked to stop (the line's note that a wait needs its poll).
  explicit RunningJob(WaitingTurn, std::function<void()> on_stop = {})
      : also_on_stop_(std::move(on_stop)), waiting_(true) {}

  [[nodiscard]] Kind kind() const {
    return torrent_ ? Kind::torrent : tool_ ? Kind::tool : transfer_ ? Kind::debrid : Kind::http;
  }
  [[nodiscard]] torrents::TorrentJob* torrent() const { return torrent_.get(); }
  [[nodiscard]] const debrid_torrents::TransferJob* transfer() const { return transfer_.get(); }
  [[nodiscard]] const ToolJob* tool() const { return tool_.get(); }
  [[nodiscard]] const OwnFileCheck* own_file_check() const { return check_.get(); }
  // Whether it waits in the turn line (a stopped wait still does, until its poll ends it).
  [[nodiscard]] bool waits_turn() const { return waiting_; }
  // Whether it still holds its place in the line: it waits and was not asked to stop.
  [[nodiscard]] bool holds_turn() const { return waiting_ && !stop_asked_; }
  // Asks the job to stop and returns at once; the next poll sees it stopped.
  void stop() const;
  // A new speed limit for an engine download, a torrent (its download limit in the session) or a
  // debrid transfer (every later file of the transfer starts with it); tool runs keep theirs.
  void set_speed_limit(std::optional<std::uint64_t> bytes_per_second) const;
  // A copy of the job's progress, taken under the job's own lock.
  [[nodiscard]] download::DownloadProgress snapshot() const;
  // The same for holding on to: an engine download's published progress itself, no copy made
  // (the server's record beside it); the other jobs' copy, its server record moved beside it.
  [[nodiscard]] download::SharedProgress shared_snapshot() const;
  // For an engine download, how many times its progress has changed (download::publications);
  // none for the other jobs, whose progress is read at every look.
  [[nodiscard]] std::optional<std::uint64_t> changes() const;
  [[nodiscard]] const download::DownloadHandle& handle() const { return handle_; }

 private:
  download::DownloadHandle handle_;
  std::function<void()> also_on_stop_{};
  std::shared_ptr<torrents::TorrentJob> torrent_;
  std::shared_ptr<ToolJob> tool_{};
  std::shared_ptr<debrid_torrents::TransferJob> transfer_{};
  std::shared_ptr<OwnFileCheck> check_{};
  bool waiting_ = false;
  mutable bool stop_asked_ = false;  // a wait in the turn line: UI thread
};

}  // namespace app
