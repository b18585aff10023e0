/*
 * Gives the App one way to stop, limit and read a job, whatever does its work. Each call goes to
 * the one job pointer that the constructor set, then to the turn-line wait, and falls through to
 * the engine handle when none of these applies.
 */
#include "app/jobs/running_job.h"

#include "app/torrent/torrent_job.h"
#include "debrid/transfer_job.h"

namespace app {

void RunningJob::stop() const {
  if (torrent_) return torrent_->stop();
  if (tool_) return tool_->stop();
  if (transfer_) return debrid_torrents::stop_transfer_job(*transfer_);
  if (check_) return check_->stop();
  // A wait has no engine download to cancel, so the request is only noted; snapshot() then reports
  // it as stopped.
  if (waiting_) {
    stop_asked_ = true;
    if (also_on_stop_) also_on_stop_();
    return;
  }
  if (also_on_stop_) also_on_stop_();
  download::cancel(handle_);
}

void RunningJob::set_speed_limit(std::optional<std::uint64_t> bytes_per_second) const {
  if (transfer_) return debrid_torrents::set_speed_limit(*transfer_, bytes_per_second);
  if (torrent_) return torrent_->set_download_limit(bytes_per_second);
  // A tool run, a file check and a wait ignore the limit: none of them has an engine download
  // behind the handle.
  if (!tool_ && !check_ && !waiting_) download::set_speed_limit(handle_, bytes_per_second);
}

download::DownloadProgress RunningJob::snapshot() const {
  if (torrent_) return torrent_->progress();
  if (tool_) return tool_->snapshot();
  if (transfer_) return debrid_torrents::snapshot(*transfer_);
  if (check_) return check_->snapshot();
  if (waiting_) {
    download::DownloadProgress waiting;
    waiting.stage = stop_asked_ ? download::DownloadStage::Stopped : download::DownloadStage::Starting;
    return waiting;
  }
  return download::snapshot(handle_);
}

download::SharedProgress RunningJob::shared_snapshot() const {
  // An empty handle also covers a wait in the turn line, so the engine is asked only about a
  // download that exists.
  if (torrent_ || tool_ || transfer_ || check_ || !handle_.download) {
    auto copy = std::make_shared<download::DownloadProgress>(snapshot());
    auto server = std::move(copy->server);
    // Leaves the copy without a server record whatever the move left behind, so the record is
    // found only beside the progress.
    copy->server.reset();
    return download::SharedProgress{.progress = std::move(copy), .server = std::move(server)};
  }
  return download::shared_snapshot(handle_);
}

std::optional<std::uint64_t> RunningJob::changes() const {
  if (torrent_ || tool_ || transfer_ || check_ || !handle_.download) return std::nullopt;
  return download::publications(handle_);
}

}  // namespace app
