#include "app/files/removal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "app/disk/destination.h"
#include "app/jobs/jobs.h"
#include "app/list/list_ops.h"
#include "texts/ui_language.h"
#include "app/torrent/torrent_intake.h"
#include "extractq/extract_queue.h"
#include "i18n/placeholders.h"

namespace app {
namespace {

using store::DownloadStatus;

// Deletes the finished file; a missing one is fine, a folder is never touched.
void delete_target(App& app, const store::Item& item) {
  struct stat st {};
  if (::lstat(item.dest.c_str(), &st) != 0) {
    if (errno == ENOENT) return;
  } else if (S_ISDIR(st.st_mode)) {
    return;
  } else if (::unlink(item.dest.c_str()) == 0 || errno == ENOENT) {
    return;
  }
  const std::string error = std::strerror(errno);
  const std::string file = intl::isolate_first_strong(item.file_name);
  app.queued_notices.push_back(
      Notice{.title = std::string(i18n::tr("Delete")),
             .text = intl::fill_placeholders(i18n::tr("{file} could not be deleted from the disk: {error}"),
                                             {{"file", file}, {"error", error}})});
}

void forget_id(App& app, std::uint64_t id) {
  std::erase_if(app.items, [&](const ListEntry& e) { return e.item.id == id; });
  for (auto& queue : app.queues) std::erase(queue.items, id);
  std::erase_if(app.progress_windows, [&](const ProgressWindow& w) { return w.id == id; });
  app.selection.erase(id);
  if (app.selection_cursor == id) app.selection_cursor.reset();
  if (app.selection_pivot == id) app.selection_pivot.reset();
  app.user_stopped.erase(id);
  app.retry_marks.erase(id);
  app.remove_when_stopped.erase(id);
  if (app.extract_queue) app.extract_queue->forget_downloads({id});
}

}  // namespace

void remove_downloads(App& app, const std::vector<std::uint64_t>& ids, bool with_files) {
  std::vector<std::uint64_t> found;
  for (const auto id : ids)
    if (find_entry(app, id) != nullptr) found.push_back(id);
  if (found.empty()) return;
  const bool delete_files = with_files || app.settings.delete_files_too;
  if (app.settings.confirm_delete) {
    const ListEntry& first = *find_entry(app, found.front());
    app.delete_confirm = DeleteConfirm{.ids = found,
                                       .first_name = first.item.file_name,
                                       .single_unfinished = found.size() == 1 && first.item.status != DownloadStatus::complete,
                                       .delete_files = delete_files,
                                       .answered = false,
                                       .plain_remove = !with_files};
    return;
  }
  delete_downloads(app, found, delete_files);
}

void delete_download(App& app, std::uint64_t id, bool with_files) {
  const ListEntry* entry = find_entry(app, id);
  if (entry == nullptr || entry->job) return;
  const store::Item& item = entry->item;
  // A torrent's files belong to the torrent session; a gallery's folder is never deleted here.
  if (with_files && !item.torrent && !item.gallery) {
    if (item.status == DownloadStatus::complete) delete_target(app, item);
    delete_download_files(item.dest, false);
  }
  if (item.torrent) torrents::forget_removed_torrent(app, item, with_files);
  forget_id(app, id);
  app.dirty = true;
}

void remove_even_if_running(App& app, std::uint64_t id, bool with_files) {
  ListEntry* entry = find_entry(app, id);
  if (entry == nullptr) return;
  if (!entry->job) {
    delete_download(app, id, with_files);
    return;
  }
  stop_job(*entry);
  app.user_stopped.insert(id);
  // A remove after a delete of the same download does not take the files back.
  app.remove_when_stopped[id] = app.remove_when_stopped[id] || with_files;
}

void take_stopped_removals(App& app) {
  std::vector<std::pair<std::uint64_t, bool>> ended;
  for (const auto& [id, with_files] : app.remove_when_stopped) {
    const ListEntry* entry = find_entry(app, id);
    if (entry == nullptr || !entry->job) ended.emplace_back(id, with_files);
  }
  for (const auto& [id, with_files] : ended) {
    app.remove_when_stopped.erase(id);
    delete_download(app, id, with_files);
  }
}

void delete_downloads(App& app, const std::vector<std::uint64_t>& ids, bool with_files) {
  const auto shown_before = shown_row_ids(app);
  for (const auto id : ids) delete_download(app, id, with_files);
  if (!app.selection.empty()) return;
  const auto shown_now = shown_row_ids(app);
  const auto still_shown = [&](std::uint64_t id) { return std::find(shown_now.begin(), shown_now.end(), id) != shown_now.end(); };
  const auto first_removed = std::find_if_not(shown_before.begin(), shown_before.end(), still_shown);
  if (first_removed == shown_before.end()) return;
  if (const auto after = std::find_if(first_removed, shown_before.end(), still_shown); after != shown_before.end()) {
    select_only(app, *after);
    return;
  }
  const auto before = std::find_if(std::make_reverse_iterator(first_removed), shown_before.rend(), still_shown);
  if (before != shown_before.rend()) select_only(app, *before);
}

void delete_completed(App& app) {
  std::vector<std::uint64_t> ids;
  for (const auto& entry : app.items)
    if (entry.item.status == DownloadStatus::complete) ids.push_back(entry.item.id);
  remove_downloads(app, ids, false);
}

}  // namespace app
