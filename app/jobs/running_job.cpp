#include "app/jobs/running_job.h"

namespace app {

void RunningJob::stop() const {
  if (tool_) return tool_->stop();
  download::cancel(handle_);
}

download::DownloadProgress RunningJob::snapshot() const {
  if (tool_) return tool_->snapshot();
  return download::snapshot(handle_);
}

}  // namespace app
