/*
 * Carries out the list's commands on downloads: stop, resume, download again, move, extract and
 * limit. Each looks its ids up with find_entry and reads entry->job to tell whether a download
 * runs. Commands that need an answer first leave a request in app.slots (confirm, notice or
 * picker_asks), and a second function such as redownload or finish_move_rename takes the answer
 * later, when the list may have changed. That is why the second step checks again.
 */
#include "app/actions/download_actions.h"
#include "app/slots/window_slots.h"

#include "app/actions/sliced_commands.h"

#include "app/disk/destination.h"
#include "app/files/moves.h"
#include "app/jobs/jobs.h"
#include "app/jobs/running_job.h"
#include "app/limits/speed_limits.h"
#include "texts/ui_language.h"
#include "extractq/extract_queue.h"
#include "i18n/placeholders.h"

namespace app {

namespace fs = std::filesystem;

void stop_downloads(App& app, std::span<const std::uint64_t> ids) {
  // Rows a Resume under way has not reached yet stay stopped.
  take_back_resumes(app, ids);
  for (const std::uint64_t id : ids) {
    ListEntry* entry = find_entry(app, id);
    // A download that neither runs nor is held back is left out, so it isn't marked as stopped by
    // the user.
    if (entry == nullptr || (!entry->job && !app.held_back.contains(id))) continue;
    if (entry->job) stop_job(*entry);
    app.user_stopped.insert(id);
  }
  // One the download limit holds back (waiting for it, or its job still ending) no longer waits
  // for the limit's end to start it again: it shows Stopped.
  (void)let_go_held_back(app, ids);
}

namespace {

bool can_resume(const ListEntry& entry) {
  using store::DownloadStatus;
  const DownloadStatus status = entry.item.status;
  // A complete download passes only with a gallery part; a plain finished file is left to
  // redownload. The test on job keeps a second job from being started for the same entry.
  return !entry.job && (status == DownloadStatus::queued || status == DownloadStatus::stopped ||
                        status == DownloadStatus::error ||
                        (status == DownloadStatus::complete && entry.item.gallery.has_value()));
}

}  // namespace

void resume_downloads(App& app, std::span<const std::uint64_t> ids) {
  std::vector<std::uint64_t> starting;
  for (const std::uint64_t id : ids) {
    const ListEntry* entry = find_entry(app, id);
    // Filtering comes first because the number left decides how they start: three ids of which one
    // can resume count as one download, with its progress window.
    if (entry != nullptr && can_resume(*entry)) starting.push_back(id);
  }
  // One download resumed shows its progress window; several start as a queue starts them, in the
  // list only: their windows would open on top of each other, one per download. Many start a
  // slice per step, the window drawing between.
  if (starting.size() == 1) {
    start_download(app, starting.front(), true);
    return;
  }
  if (!starting.empty()) start_sliced(app, SlicedCommand{.kind = SlicedCommand::Kind::resume, .ids = std::move(starting)});
}

void resume_one_of_many(App& app, std::uint64_t id) {
  const ListEntry* entry = find_entry(app, id);
  // Tested again because rows start over several steps: since the Resume was given, this one may
  // have been removed or started.
  if (entry != nullptr && can_resume(*entry)) start_download(app, id, false);
}

void ask_redownload(App& app, std::uint64_t id) {
  const ListEntry* entry = find_entry(app, id);
  if (entry == nullptr || entry->job || entry->item.torrent || entry->item.video) return;
  app.slots->confirm = ConfirmRequest{
      .title = "Redownload",
      .message = intl::fill_placeholders(i18n::tr("Download \"{name}\" again from the start? A finished file is "
                                                  "replaced when the new download completes."),
                                         {{"name", entry->item.file_name}}),
      .step = ConfirmRequest::Step::redownload,
      .target = id,
  };
}

void redownload(App& app, std::uint64_t id) {
  ListEntry* entry = find_entry(app, id);
  // The job is tested again here, as the download may have been started while the question was
  // open.
  if (!entry || entry->job) return;
  store::Item& item = entry->item;
  delete_download_files(item.dest, false);
  std::error_code ec;
  // Read before the status changes below: only a Complete download whose file is still on disk
  // records it as the one to replace. With the error code, a failing file check counts as no file
  // instead of throwing.
  if (item.status == store::DownloadStatus::complete && !item.dest.empty() && fs::is_regular_file(item.dest, ec))
    item.replaces = item.dest;
  // Progress and the old failure must be cleared before start_download, so the new run begins at
  // zero.
  item.downloaded = 0;
  item.error.reset();
  item.failure.reset();
  // A finished download starts again too.
  if (item.status == store::DownloadStatus::complete) item.status = store::DownloadStatus::stopped;
  push_message(app, item, "Downloading again from the start");
  app.dirty = true;
  start_download(app, id, false);
}

void start_move_rename(App& app, std::uint64_t id) {
  const ListEntry* entry = find_entry(app, id);
  if (entry == nullptr) return;
  const store::Item& item = entry->item;
  // A Stopped download with nothing fetched may move, as may a Complete one; a Stopped one with
  // part of its data gets the notice, since its status isn't Complete and downloaded is above 0.
  if (entry->job || (item.status != store::DownloadStatus::complete && item.downloaded > 0)) {
    app.slots->notice = Notice{std::string(i18n::tr("Move/Rename")),
                        std::string(i18n::tr("Only a finished download, or one not started yet, can be moved. Stop "
                                             "it and finish it first."))};
    return;
  }
  // The picker's answer carries only a path, so the id waits here. A later Move/Rename overwrites
  // it.
  app.pending_move = id;
  // A destination that is a bare file name has no parent, so the picker starts in the current
  // folder.
  const std::filesystem::path folder = item.dest.has_parent_path() ? item.dest.parent_path() : ".";
  app.slots->picker_asks.push_back(PickerAsk{.key = "app-move-rename",
                                      .kind = PickerAsk::Kind::save_file,
                                      .title = "Move/Rename",
                                      .start_folder = folder,
                                      .proposed_name = item.file_name});
}

void finish_move_rename(App& app, const std::filesystem::path& target) {
  if (!app.pending_move) return;
  const std::uint64_t id = *app.pending_move;
  // Cleared before the move starts, so one answer is used once; a second answer finds nothing
  // pending and returns.
  app.pending_move.reset();
  start_move(app, id, target);
}

void start_moving_together(App& app, std::span<const std::uint64_t> ids) {
  const auto folder = start_move_many(app, std::vector<std::uint64_t>(ids.begin(), ids.end()));
  // Without a folder from start_move_many no picker is asked for.
  if (!folder) return;
  app.slots->picker_asks.push_back(
      PickerAsk{.key = "app-move-many", .kind = PickerAsk::Kind::move_to_folder, .title = "Move/Rename", .start_folder = folder});
}

void extract_downloads(App& app, std::span<const std::uint64_t> ids) {
  if (!app.extract_queue) return;
  std::vector<store::Item> list;
  list.reserve(app.items.size());
  // One copy of the whole list is made before the loop and handed along with each archive, rather
  // than once per id.
  for (const ListEntry& entry : app.items) list.push_back(entry.item);
  for (const std::uint64_t id : ids) {
    if (const ListEntry* entry = find_entry(app, id)) {
      app.extract_queue->queue_archive(entry->item, list, app.settings, true);
    }
  }
}

void set_limiter(App& app, bool on) {
  app.settings.speed_limit_on = on;
  // Must follow the line above, as the limit is worked out from the settings just changed.
  const std::optional<std::uint64_t> limit = global_limit_value(app.settings);
  for (const ListEntry& entry : app.items) {
    // Entries without a job and jobs of kind tool are passed over; the inner job pointer is tested
    // too, since a running entry may not hold one.
    if (!entry.job || !entry.job->job || entry.job->job->kind() == RunningJob::Kind::tool) continue;
    // The download's own limit wins: with own limit 200 and limiter 500 the job gets 200, and
    // still 200 with the limiter off.
    entry.job->job->set_speed_limit(entry.item.own_limit ? entry.item.own_limit : limit);
  }
  app.dirty = true;
}

}  // namespace app
