#include "app/jobs/running_job.h"

namespace app {

void RunningJob::stop() const { download::cancel(handle_); }

download::DownloadProgress RunningJob::snapshot() const { return download::snapshot(handle_); }

}  // namespace app
