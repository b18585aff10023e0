#pragma once
// The running work of one download. Only engine downloads run here so far; the torrent, video,
// gallery and debrid kinds join as their subsystems arrive, each with its own handle and stop.

#include <memory>

#include "app/video/tool_job.h"
#include "engine/download.h"

namespace torrents {
class TorrentJob;
}

namespace app {

class RunningJob {
 public:
  enum class Kind : std::uint8_t { http, torrent, tool };

  explicit RunningJob(download::DownloadHandle handle) : handle_(std::move(handle)) {}
  explicit RunningJob(std::shared_ptr<torrents::TorrentJob> torrent) : torrent_(std::move(torrent)) {}
  // A video or gallery job.
  explicit RunningJob(std::shared_ptr<ToolJob> tool) : tool_(std::move(tool)) {}

  [[nodiscard]] Kind kind() const { return torrent_ ? Kind::torrent : tool_ ? Kind::tool : Kind::http; }
  [[nodiscard]] torrents::TorrentJob* torrent() const { return torrent_.get(); }
  // Asks the job to stop and returns at once; the next poll sees it stopped.
  void stop() const;
  // A copy of the job's progress, taken under the job's own lock.
  [[nodiscard]] download::DownloadProgress snapshot() const;
  [[nodiscard]] const download::DownloadHandle& handle() const { return handle_; }

 private:
  download::DownloadHandle handle_;
  std::shared_ptr<torrents::TorrentJob> torrent_;
  std::shared_ptr<ToolJob> tool_{};
};

}  // namespace app
