#include "app/step/logic_step.h"
#include "app/slots/window_slots.h"

#include <algorithm>

#include "app/actions/sliced_commands.h"
#include "app/crash/crash_beat.h"
#include "app/debrid/debrid_state.h"
#include "app/disk/destination.h"
#include "app/extension/extension_setup.h"
#include "app/feeds/feed_results.h"
#include "app/files/open_file.h"
#include "app/files/removal.h"
#include "app/feeds/grabber_intake.h"
#include "app/intake/torrent_adds.h"
#include "app/jobs/jobs.h"
#include "app/limits/speed_limits.h"
#include "app/progress/complete_dialogs.h"
#include "app/network/push_network.h"
#include "app/video/tool_settings.h"
#include "app/step/adapter_watch.h"
#include "app/queues/queue_tick.h"
#include "app/remote/remote_service.h"
#include "app/requests/requests.h"
#include "app/saving/list_saving.h"
#include "settings/keychain.h"
#include "texts/ui_language.h"
#include "app/torrent/torrent_upkeep.h"
#include "extractq/extract_queue.h"
#include "app/extract/extract_finished.h"
#include "app/extract/needs_7zip.h"

// Stages that wait for subsystems not in the program yet, and do nothing until then: the
// network fingerprint (debrid client), the sign-in store's change counter, completion sounds,
// and the window-only stages (accessibility, update check, clipboard, tray).

namespace app {

namespace {

constexpr auto kJobScanEvery = std::chrono::seconds(10);

void take_finished_moves(App& app) {
  // One pass, however many moves wait: the ended ones are applied in order and dropped together.
  std::erase_if(app.moves, [&](const MoveJob& move) {
    std::optional<std::optional<std::string>> outcome;
    {
      const std::lock_guard guard(move.outcome->lock);
      if (move.outcome->done) outcome = move.outcome->error;
    }
    if (!outcome) return false;
    if (auto* entry = find_entry(app, move.id)) {
      if (!*outcome) {
        set_destination(app, entry->item, move.to);
        if (move.torrent_folder && entry->item.torrent) entry->item.torrent->folder = *move.torrent_folder;
      } else {
        push_message(app, entry->item, "The file could not be moved");
        std::string text(i18n::tr("The file could not be moved: {error}"));
        text.replace(text.find("{error}"), 7, **outcome);
        app.slots->notice = Notice{.title = std::string(i18n::tr("Move/Rename")), .text = std::move(text)};
      }
      app.dirty = true;
    }
    return true;
  });
  if (!app.moves.empty()) request_repaint(app, std::chrono::milliseconds(200));
}

void move_to_end(std::vector<std::uint64_t>& ids, std::uint64_t id) {
  if (std::erase(ids, id) > 0) ids.push_back(id);
}

}  // namespace

void request_repaint(App& app, std::chrono::milliseconds delay) {
  const auto at = app.clocks.steady() + delay;
  if (!app.repaint_at || at < *app.repaint_at) app.repaint_at = at;
}

bool logic_step(App& app) {
  crash_beat(app);
  app.repaint_at.reset();
  const bool took_requests = handle_requests(app);
  if (took_requests) request_repaint(app, std::chrono::milliseconds(0));
  follow_adapter(app);
  app_debrid::apply_debrid_settings(app);
  follow_remote_settings(app);
  push_network_settings(app);
  push_tool_settings(app);

  take_finished_moves(app);
  if (free_removed_rows(app)) request_repaint(app, std::chrono::milliseconds(0));
  // Commands on many rows go on a slice per step.
  if (sliced_work_left(app)) step_sliced_commands(app);
  // A large batch of links joins the grabber a slice per frame; its links are checked online while
  // it is open.
  if (app.slots->grabber) (void)step_queued_links(app, *app.slots->grabber);
  if (app.slots->grabber && step_link_checks(app, *app.slots->grabber)) request_repaint(app, std::chrono::milliseconds(250));
  // The browser set-up window, while open, follows the registration and the extension's first
  // connection, which other programs bring about: their files are read again each second on a
  // step, and the window draws only when what it shows changed (see the main frame's shown state).
  if (app.slots->extension_setup) {
    extension::refresh(*app.slots->extension_setup, std::chrono::steady_clock::now());
    request_repaint(app, std::chrono::seconds(1));
  }

  std::vector<std::uint64_t> failed, completed;
  const auto take_poll = [&](ListEntry& entry) {
    if (!poll_job(app, entry)) return;
    app.dirty = true;
    if (entry.item.status == store::DownloadStatus::error) failed.push_back(entry.item.id);
    if (entry.item.status == store::DownloadStatus::complete) completed.push_back(entry.item.id);
  };
  // Every job starts through start_download, which names its download in job_ids: a step polls
  // those, and the rows waiting in the turn line once one of them was asked to stop. The whole list
  // is walked now and then, and when a job is said to run that neither names, which only guards
  // against a job attached some other way.
  const auto scan_now = app.clocks.steady();
  const bool waits_stopped = app.turn_line.stops_asked->exchange(false, std::memory_order_relaxed);
  if (!app.jobs_scanned_at || scan_now - *app.jobs_scanned_at >= kJobScanEvery ||
      (app.jobs_may_run && app.job_ids.empty() && app.turn_line.waiting.empty())) {
    app.job_ids.clear();
    for (auto& entry : app.items) {
      take_poll(entry);
      if (entry.job && !waits_turn(entry)) app.job_ids.insert(entry.item.id);
    }
    app.jobs_scanned_at = scan_now;
  } else if (!app.job_ids.empty() || waits_stopped) {
    std::vector<ListEntry*> rows;
    rows.reserve(app.job_ids.size());
    for (auto it = app.job_ids.begin(); it != app.job_ids.end();) {
      ListEntry* entry = find_entry(app, *it);
      if (entry == nullptr || !entry->job) {
        it = app.job_ids.erase(it);
        continue;
      }
      rows.push_back(entry);
      ++it;
    }
    if (waits_stopped) {
      for (const auto& place : app.turn_line.waiting) {
        ListEntry* entry = find_entry(app, place.id);
        if (entry != nullptr && waits_turn(*entry) && !app.job_ids.contains(place.id)) rows.push_back(entry);
      }
    }
    // In the list's order, as a walk of the list polls them.
    std::ranges::sort(rows);
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (ListEntry* entry : rows) take_poll(*entry);
    for (const ListEntry* entry : rows)
      if (!entry->job) app.job_ids.erase(entry->item.id);
  }
  // A row waiting in the line counts as started work, as it shows.
  app.running_jobs = app.job_ids.size() + app.turn_line.waiting.size();
  app.jobs_may_run = app.running_jobs > 0;
  const bool any_job = app.running_jobs > 0;
  // Downloads removed while they ran leave now that their job has ended.
  if (!app.remove_when_stopped.empty()) {
    take_stopped_removals(app);
    const auto gone = [&](std::uint64_t id) { return find_entry(app, id) == nullptr; };
    std::erase_if(failed, gone);
    std::erase_if(completed, gone);
  }

  apply_quota(app);
  // Turns given back by the downloads that ended go to those waiting in line.
  start_waiting_turns(app);
  torrents::handle_torrent_results(app);
  finish_torrent_adds(app);
  if (torrent_adds_waiting(app) > 0) request_repaint(app, std::chrono::milliseconds(250));

  const auto wall = app.clocks.wall();
  for (const auto id : failed) {
    auto& mark = app.retry_marks[id];
    mark = RetryMark{.last_failure = wall, .count = mark.count + 1};
    for (auto& queue : app.queues) move_to_end(queue.items, id);
  }
  extract_finished(app, completed);
  for (const auto id : completed) {
    app.retry_marks.erase(id);
    for (auto& queue : app.queues)
      if (!queue.sync) std::erase(queue.items, id);
  }
  if (app.extract_queue && app.extract_queue->step()) app.dirty = true;
  dialogs::take_needs_7zip(app);

  queue_tick(app);
  handle_feed_results(app);
  updates::step_update_check(app);

  for (const auto id : completed) {
    bool acted = false, watched = false;
    for (auto it = app.slots->progress_windows.begin(); it != app.slots->progress_windows.end();) {
      if (it->id != id) {
        ++it;
        continue;
      }
      watched = true;
      if (it->after_done) {
        run_after_done(app, *it->after_done);
        acted = true;
      }
      it = app.slots->progress_windows.erase(it);
    }
    const bool followed = app.slots->file_info && app.slots->file_info->started_id == id;
    // A queue's downloads end one after another (a grabber's Start on thousands of links): none
    // opens a window of its own but the one the user watches.
    const bool by_queue = app.queue_started.erase(id) > 0 && !watched;
    if (!acted && app.settings.show_complete && !followed && !app.headless && !by_queue)
      if (const auto* entry = find_entry(app, id)) open_complete_dialog(app, *entry);
  }

  if (any_job) {
    request_repaint(app, std::chrono::milliseconds(250));
    if (app.clocks.steady() - app.last_save > std::chrono::seconds(30)) app.dirty = true;
  }

  // Secrets the sign-in worker has just confirmed are saved as references by the next save.
  if (const auto keychain = secrets::shared_keychain()) {
    if (keychain->busy()) request_repaint(app, std::chrono::milliseconds(250));
    if (const auto count = keychain->stored_count(); count != app.keychain_stored_seen) {
      app.keychain_stored_seen = count;
      app.dirty = true;
    }
  }

  save_if_due(app);
  take_open_notices(app);
  if (!app.slots->queued_notices.empty()) {
    app.slots->notice = std::move(app.slots->queued_notices.back());
    app.slots->queued_notices.clear();
  }
  apply_global_limit(app);
  request_repaint(app, std::chrono::seconds(2));
  return took_requests;
}

}  // namespace app
