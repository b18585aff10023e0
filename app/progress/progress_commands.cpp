/*
 * Carries out one command of a progress window on the download it belongs to. The entry is looked
 * up anew for each command and may be null, so the cases that change it test it first, while
 * closing and hiding work by id alone. Limits go to the running job, if there is one, and to the
 * list entry, so that both agree.
 */
#include "app/progress/progress_commands.h"
#include "app/slots/window_slots.h"

#include <algorithm>

#include "app/actions/stop_questions.h"
#include "app/jobs/jobs.h"
#include "app/jobs/running_job.h"
#include "app/torrent/torrent_file_choice.h"
#include "app/torrent/torrent_job.h"

namespace app {
namespace {

void remove_windows(App& app, std::uint64_t id) {
  std::erase_if(app.slots->progress_windows, [id](const ProgressWindow& w) { return w.id == id; });
}

void set_speed_limit(App& app, ListEntry& entry, const ProgressCommand& c) {
  const std::optional<std::uint64_t> own =
      c.on ? std::optional<std::uint64_t>(c.bytes_per_second) : std::nullopt;
  // A download that is not running has no job to tell. A job of kind tool gets no limit here
  // either, but what is remembered below is still updated.
  if (entry.job && entry.job->job && entry.job->job->kind() != RunningJob::Kind::tool)
    // Without its own limit the download falls back to the global limiter's.
    entry.job->job->set_speed_limit(own ? own : global_limit_value(app.settings));
  // The job above is limited whether or not the limit is to be remembered. Switching on 500000
  // without remember therefore holds for the running job only, and clears a limit stored earlier.
  entry.item.own_limit = c.on && c.remember ? own : std::nullopt;
  app.dirty = true;
}

void set_upload_limit(App& app, ListEntry& entry, const ProgressCommand& c) {
  if (!entry.item.torrent) return;
  const std::optional<std::uint64_t> limit =
      c.on ? std::optional<std::uint64_t>(c.bytes_per_second) : std::nullopt;
  entry.item.torrent->upload_limit = limit;
  if (entry.job && entry.job->job)
    if (torrents::TorrentJob* job = entry.job->job->torrent())
      job->set_limits(job->download_limit(), limit);
  app.dirty = true;
}

// As a choice in the torrent files window: kept with the download (a later start fetches those
// files only), written to its log and handed to the session.
void choose_files(App& app, const ListEntry& entry, const ProgressCommand& c) {
  apply_torrent_file_choice(app, entry.item.id, {.files = c.files.files, .all = c.files.all, .size = c.files.size});
}

}  // namespace

void carry_out_progress_command(App& app, std::uint64_t id, const ProgressCommand& command) {
  using Kind = ProgressCommand::Kind;
  ListEntry* entry = find_entry(app, id);
  switch (command.kind) {
    case Kind::none: return;
    case Kind::stop:
      // A download that can't be resumed asks before it throws its progress away.
      if (!unresumable_running(app, std::span<const std::uint64_t>(&id, 1)).empty()) {
        // This path returns before stop_job and the user_stopped mark below: the job goes on until
        // the question is answered.
        pause_downloads(app, std::span<const std::uint64_t>(&id, 1));
        return;
      }
      if (entry != nullptr) stop_job(*entry);
      app.user_stopped.insert(id);
      return;
    case Kind::start: start_download(app, id, true); return;
    case Kind::stop_and_close:
      // Unlike a plain stop, this case does not ask about progress that can't be resumed, and it
      // adds no user_stopped mark itself.
      if (entry != nullptr) stop_job(*entry);
      remove_windows(app, id);
      return;
    case Kind::close: remove_windows(app, id); return;
    case Kind::hide:
      for (ProgressWindow& w : app.slots->progress_windows)
        if (w.id == id) w.hidden = true;
      return;
    case Kind::speed_limit:
      if (entry != nullptr) set_speed_limit(app, *entry, command);
      return;
    case Kind::upload_limit:
      if (entry != nullptr) set_upload_limit(app, *entry, command);
      return;
    case Kind::file_choice:
      if (entry != nullptr) choose_files(app, *entry, command);
      return;
  }
}

std::optional<std::uint32_t> completion_flags(const ProgressWindow& w) {
  if (w.show_complete) return std::nullopt;
  // Modes above 2 are cut to 2, and 255 fills the top byte when turn_off is not set. Exit with
  // turn_off in mode 1 gives 0x01000100. The force bit needs turn_off as well, so ticking it alone
  // has no effect.
  const std::uint32_t power = w.turn_off ? std::min<std::uint32_t>(w.turn_off_mode, 2) : 255;
  return (w.hang_up ? 1U : 0U) | (w.exit_when_done ? 1U << 8 : 0U) | (w.turn_off && w.force_processes ? 1U << 16 : 0U) |
         (power << 24);
}

}  // namespace app
