#include "app/jobs/running_job.h"

#include "app/torrent/torrent_job.h"

namespace app {

void RunningJob::stop() const {
  if (torrent_) return torrent_->stop();
  if (tool_) return tool_->stop();
  download::cancel(handle_);
}

download::DownloadProgress RunningJob::snapshot() const {
  if (torrent_) return torrent_->progress();
  if (tool_) return tool_->snapshot();
  return download::snapshot(handle_);
}

}  // namespace app
