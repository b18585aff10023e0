/*
 * Carries out what is asked of the download list, such as adding, removing, opening, stopping and
 * finding rows, and works out a row's texts and its state in a queue. Rows are looked up by id
 * through find_entry, and an id whose row has gone is passed over quietly. Windows and notices are
 * asked for by changing app.slots. Stops made by the user are kept in user_stopped, which
 * queue_item_state reads to report those rows as held instead of waiting.
 */
#include "app/list/list_ops.h"
#include "app/slots/window_slots.h"
#include "app/list/running_text.h"

#include <algorithm>

#include "app/debrid/magnet_transfer.h"
#include "app/disk/destination.h"
#include "app/list/held_targets.h"
#include "app/files/open_file.h"
#include "app/files/removal.h"
#include "app/intake/torrent_adds.h"
#include "app/jobs/jobs.h"
#include "app/jobs/running_job.h"
#include "app/limits/speed_limits.h"
#include "app/queues/queue_marks.h"
#include "app/sounds/event_sounds.h"
#include "app/list/action_targets.h"
#include "app/list/rows_in_order.h"
#include "app/list/running_text.h"
#include "app/torrent/torrent_upkeep.h"
#include "texts/ui_language.h"
#include "core/ascii.h"
#include "debrid/transfer_job.h"
#include "engine/download.h"
#include "errors/error_texts.h"
#include "extractq/extract_queue.h"
#include "i18n/placeholders.h"
#include "store/category_model.h"
#include "app/list/running_text.h"
#include "store/launch.h"
#include "store/new_item.h"
#include "store/view.h"

namespace app {
namespace {

std::int64_t seconds_since_epoch(std::chrono::system_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

}  // namespace

std::uint64_t add_item(App& app, AddRequest request) {
  // Ids grow by one and rows go in at the end, an order the index of held targets relies on to
  // tell newer rows from those it knows.
  const std::uint64_t id = app.next_id++;
  ListEntry entry{.item = model::new_item(id, std::move(request.address), std::move(request.target), request.category)};
  store::Item& item = entry.item;
  const std::string source(i18n::tr(request.source));
  model::push_history(item.log, seconds_since_epoch(app.clocks.wall()),
                      intl::fill_placeholders(i18n::tr("Added {source}"), {{"source", source}}));
  item.size = request.size;
  item.description = std::move(request.description);
  // Read before hand_off is moved into the entry below; a size or a type given in it is enough to
  // mark the row direct.
  item.direct = request.hand_off.size.has_value() || request.hand_off.mime.has_value();
  entry.login = std::move(request.login);
  entry.hand_off = std::make_shared<const ipc::LaunchRequest>(std::move(request.hand_off));
  app.items.push_back(std::move(entry));
  // The local entry has been moved from, so the row is read back from the list.
  note_held_target(app, app.items.back().item);
  app.unrecorded_adds.push_back(id);
  app.dirty = true;
  return id;
}

void remove_with_files(App& app, std::uint64_t id) {
  const ListEntry* entry = find_entry(app, id);
  // A row with a job is left untouched, so its files are not deleted while the job may still write
  // them.
  if (entry == nullptr || entry->job) return;
  // The files go first: dest and status are read from the row, and entry may no longer point to it
  // after delete_downloads.
  delete_download_files(entry->item.dest, entry->item.status == store::DownloadStatus::complete);
  delete_downloads(app, {id}, false);
}

void open_download(App& app, std::uint64_t id) {
  const ListEntry* entry = find_entry(app, id);
  if (entry == nullptr) return;
  if (entry->item.status == store::DownloadStatus::complete) {
    (void)open_downloaded_file(app, entry->item.dest);
    return;
  }
  // Asked for again while it is open (a double click on the row, the tray's entry): a window hidden
  // in the notification area shows again, one minimised or behind others comes forward.
  for (ProgressWindow& w : app.slots->progress_windows) {
    // An id gets one progress window here: a second request changes the one found and returns
    // before another is added.
    if (w.id != id) continue;
    if (w.hidden) {
      w.hidden = false;
    } else {
      w.raise = true;
    }
    return;
  }
  app.slots->progress_windows.push_back(ProgressWindow{.id = id, .show_complete = app.settings.show_complete});
}

void open_properties(App& app, std::uint64_t id) {
  if (find_entry(app, id) == nullptr) return;
  for (auto& window : app.slots->properties_windows) {
    if (window.id != id) continue;
    window.raise = true;
    return;
  }
  app.slots->properties_windows.push_back(PropertiesWindow{.id = id});
}

void stop_all(App& app) {
  // The running queues stop first: a queue left running would start its next downloads at once.
  bool queue_stopped = false;
  for (std::size_t q = 0; q < app.queues.size(); ++q) {
    if (!queue_running(app, q)) continue;
    set_queue_running(app, q, false);
    queue_stopped = true;
  }
  // One sound, however many queues were stopped.
  if (queue_stopped) play_event_sound(app.settings, SoundEvent::queue_stopped);
  for (auto& entry : app.items) {
    if (!entry.job) continue;
    stop_job(entry);
    // Marks the row so that, once its status is stopped, queue_item_state answers held and not
    // waiting.
    app.user_stopped.insert(entry.item.id);
  }
  // Those the quota holds back would start again at its end.
  const std::vector<std::uint64_t> held(app.held_back.begin(), app.held_back.end());
  // The rows let go get the same mark as the stopped jobs, or a queue would see the stopped ones
  // among them as waiting.
  for (const auto id : let_go_held_back(app, held)) app.user_stopped.insert(id);
}

std::vector<std::uint64_t> action_targets(const App& app, bool on_clicked_row, std::uint64_t clicked) {
  return action_targets(std::span<const std::uint64_t>(app.selection.ids()), on_clicked_row, clicked);
}

void select_only(App& app, std::uint64_t id) {
  // Cursor and pivot move along with the selection; find hands the cursor to its search, so it has
  // to follow the row picked.
  app.selection = {id};
  app.selection_cursor = id;
  app.selection_pivot = id;
}

bool view_matches(const App& app, const settings::View& view, const store::Item& item) {
  return store::view_selects(view, item, app.queues);
}

std::vector<std::uint64_t> shown_row_ids(const App& app) {
  std::vector<std::uint64_t> ids;
  for (const ListEntry* entry : rows_in_order(app)) ids.push_back(entry->item.id);
  return ids;
}

IdMarks queued_ids(const App& app) {
  std::vector<std::uint64_t> ids;
  // An id listed in two queues is gathered twice here and held once by IdMarks.
  for (const auto& queue : app.queues) ids.insert(ids.end(), queue.items.begin(), queue.items.end());
  return IdMarks(std::move(ids));
}

// queued comes in ready made, as gathering it walks all the queues and would cost that again for
// each row.
RowTexts list_row_texts(const App& app, const IdMarks& queued, const ListEntry& entry) {
  const auto& item = entry.item;
  RowFacts facts{.queued = queued.contains(item.id),
                 .extracting = app.extract_queue && app.extract_queue->extracting(item.id),
                 .listing = !entry.job && !item.torrent && torrent_being_listed(app, item.id),
                 .job = std::nullopt};
  if (entry.job && item.torrent && app.torrent_upkeep) facts.note = app.torrent_upkeep->port_note;
  if (entry.job) {
    RowJob job{.speed = entry.job->speed};
    if (item.torrent) job.peers = torrent_peers(entry);
    // A job may have no progress yet, which has_snapshot tells apart. verifying is true only when
    // there is a progress, which is why the block below reads it without a further test.
    job.status.has_snapshot = entry.progress != nullptr;
    job.status.verifying = entry.progress && entry.progress->stage == download::DownloadStage::Verifying;
    // A torrent being checked counts checked bytes of the whole torrent as its progress.
    if (item.torrent && job.status.verifying)
      job.status.checked = launch::StatusInput::ByteCounts{.checked = entry.progress->downloaded,
                                                           .total = entry.progress->size.value_or(0)};
    if (entry.job->job && entry.job->job->kind() == RunningJob::Kind::debrid) {
      job.status.debrid_transfer = true;
      // A transfer whose fraction is not known passes no number, so it cannot be taken for one at
      // 0.
      if (const auto stage = debrid_stage(entry))
        job.status.debrid_status = launch::StatusInput::DebridProgress{
            .service = std::string(stage->service),
            .progress = stage->fraction_known ? std::optional<double>(stage->fraction) : std::nullopt};
    }
    // Retrying with nothing coming in is no download at 0 bytes a second: the row says so.
    if (entry.progress && !item.torrent) {
      const auto& connections = entry.progress->connections;
      const bool receiving = std::any_of(connections.begin(), connections.end(), [](const auto& c) {
        return std::holds_alternative<download::ConnectionState::Receiving>(c.state.value);
      });
      // With four connections, one receiving and three retrying, no error is shown; with none
      // receiving, the first retrying one in order gives the text.
      if (!receiving)
        for (const auto& c : connections)
          if (const auto* retrying = std::get_if<download::ConnectionState::Retrying>(&c.state.value)) {
            job.retrying = errors::user_error_text(retrying->error);
            break;
          }
    }
    facts.job = std::move(job);
  }
  // A torrent's data checked while it does not run (a recheck of a stopped torrent).
  if (!entry.job && item.torrent && app.torrent_upkeep) {
    const auto& checks = app.torrent_upkeep->disk_checks;
    // Checks are looked up by the torrent's hash, not by the row's id; the pair holds the checked
    // bytes, then the total.
    if (const auto check = checks.find(item.torrent->hash); check != checks.end())
      facts.disk_check = launch::StatusInput::ByteCounts{.checked = check->second.first, .total = check->second.second};
  }
  return row_texts(item, facts);
}

void find(App& app, const find::FindRequest& request) {
  const find::RowSource rows{
      .item = [&](std::uint64_t id) -> const store::Item* {
        const ListEntry* entry = find_entry(app, id);
        return entry == nullptr ? nullptr : &entry->item;
      },
      .referer = [&](std::uint64_t id) -> std::optional<std::string> {
        const ListEntry* entry = find_entry(app, id);
        if (entry == nullptr || !entry->hand_off) return std::nullopt;
        return entry->hand_off->referer;
      }};
  auto shown = shown_row_ids(app);
  auto hit = find::search_rows(request, shown, rows, app.selection_cursor);
  // Nothing was found among the rows of the current view, so the default view is set and its rows
  // are searched. shown is gathered anew, as the scroll position below is counted in it.
  if (!hit) {
    app.view = settings::View{};
    shown = shown_row_ids(app);
    hit = find::search_rows(request, shown, rows, app.selection_cursor);
  }
  if (!hit) {
    const std::string text(ascii::trim(request.text));
    app.slots->notice = Notice{.title = std::string(i18n::tr("Find file")),
                        .text = intl::fill_placeholders(i18n::tr("Cannot find \"{text}\""), {{"text", text}})};
    return;
  }
  select_only(app, *hit);
  // With shown rows 7, 3, 9 and a hit on 9 the list scrolls to row 2. shown belongs to the view in
  // which the hit was found.
  app.scroll_to_row = static_cast<std::size_t>(std::find(shown.begin(), shown.end(), *hit) - shown.begin());
}

std::optional<std::string> running_status_text(const App& app) {
  // scratch has to live as long as the returned reference is used, which points to it when the
  // frame has no facts.
  ListFacts scratch;
  return running_text(current_list_facts(app, scratch).speeds);
}

store::QueueItemState queue_item_state(const App& app, const store::Item& item,
                                       std::chrono::system_clock::time_point now) {
  using Kind = store::QueueItemState::Kind;
  // Held back by the quota: the quota starts it again, and picking it before would only repeat
  // its waiting line and save the list on every tick. It keeps its place among the queue's files
  // at once: else the queue picked the next ones, held back in turn, and all of them started
  // together at the quota's end.
  if (held_by_limit(app, item.id)) return {.kind = Kind::running};
  switch (item.status) {
    case store::DownloadStatus::queued: return {.kind = Kind::waiting};
    case store::DownloadStatus::stopped:
      // A row the user stopped is held; one that is stopped without the mark counts as waiting.
      return {.kind = app.user_stopped.contains(item.id) ? Kind::held : Kind::waiting};
    case store::DownloadStatus::downloading: return {.kind = Kind::running};
    case store::DownloadStatus::complete: return {.kind = Kind::complete};
    case store::DownloadStatus::error: {
      if (const auto mark = app.retry_marks.find(item.id); mark != app.retry_marks.end())
        return {.kind = Kind::failed, .tries = mark->second.count, .last_failure = mark->second.last_failure};
      const auto back = std::chrono::seconds(30);
      // Without a retry mark the failure is taken as 30 seconds old with no tries: at second 1000
      // it is dated 970. A time within 30 seconds of the lowest the clock can hold is used as it
      // is, since the subtraction would overflow.
      const auto last = now.time_since_epoch() >= std::chrono::system_clock::duration::min() + back ? now - back : now;
      return {.kind = Kind::failed, .tries = 0, .last_failure = last};
    }
  }
  return {};
}

}  // namespace app
