#include "app/actions/download_actions.h"

#include "app/jobs/jobs.h"
#include "app/jobs/running_job.h"

namespace app {

void stop_downloads(App& app, std::span<const std::uint64_t> ids) {
  for (const std::uint64_t id : ids) {
    ListEntry* entry = find_entry(app, id);
    if (entry == nullptr || !entry->job) continue;
    stop_job(*entry);
    app.user_stopped.insert(id);
  }
}

void resume_downloads(App& app, std::span<const std::uint64_t> ids) {
  using store::DownloadStatus;
  for (const std::uint64_t id : ids) {
    const ListEntry* entry = find_entry(app, id);
    if (entry == nullptr || entry->job) continue;
    const DownloadStatus status = entry->item.status;
    const bool again = status == DownloadStatus::queued || status == DownloadStatus::stopped ||
                       status == DownloadStatus::error ||
                       (status == DownloadStatus::complete && entry->item.gallery.has_value());
    if (again) start_download(app, id, true);
  }
}

}  // namespace app
