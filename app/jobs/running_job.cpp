#include "app/jobs/running_job.h"

#include "app/torrent/torrent_job.h"

namespace app {

void RunningJob::stop() const {
  if (torrent_) {
    torrent_->stop();
  } else {
    download::cancel(handle_);
  }
}

download::DownloadProgress RunningJob::snapshot() const {
  return torrent_ ? torrent_->progress() : download::snapshot(handle_);
}

}  // namespace app
