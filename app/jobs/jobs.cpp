#include "app/jobs/jobs.h"
#include "app/slots/window_slots.h"
#include "errors/error_texts.h"
#include "app/sounds/event_sounds.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "app/debrid/debrid_state.h"
#include "app/debrid/magnet_transfer.h"
#include "app/disk/destination.h"
#include "app/jobs/engine_request.h"
#include "app/jobs/origin_mark.h"
#include "app/jobs/server_record.h"
#include "app/limits/speed_limits.h"
#include "app/list/action_targets.h"
#include "app/list/held_targets.h"
#include "app/jobs/running_job.h"
#include "app/queues/queue_marks.h"
#include "app/queues/queue_tick.h"
#include "texts/ui_language.h"
#include "app/intake/torrent_adds.h"
#include "app/torrent/torrent_intake.h"
#include "app/video/tool_job.h"
#include "app/sounds/event_sounds.h"
#include "core/log.h"
#include "engine/files/naming.h"
#include "engine/files/part_file.h"
#include "engine/files/state.h"
#include "engine/probe.h"
#include "store/category_model.h"
#include "store/new_item.h"
#include "store/store_file.h"

namespace app {

namespace {

namespace fs = std::filesystem;

logging::Logger& jobs_logger() {
  static logging::Logger log = logging::get("zarodownload::app");
  return log;
}

constexpr std::string_view kBrowserProxyRefusal =
    "the browser's proxy (a VPN or proxy extension) asks for a login only that extension has: use the VPN's own "
    "app, or choose its network adapter in Options → Proxy / Socks";

std::int64_t unix_seconds(std::chrono::system_clock::time_point when) {
  return std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
}

// The time of a try as the list keeps it. A command on many rows stamps them all within a second or
// two: the text (a local time, which asks the time zone) is made once a second.
std::string try_time(const App& app) {
  thread_local std::int64_t second = -1;
  thread_local std::string text;
  const auto now = app.clocks.wall();
  if (const std::int64_t at = unix_seconds(now); at != second) {
    text = model::format_timestamp(now);
    second = at;
  }
  return text;
}

void fail_start(App& app, store::Item& item, std::string text) {
  item.status = store::DownloadStatus::error;
  item.error = std::move(text);
  item.failure.reset();
  item.last_try = try_time(app);
  app.dirty = true;
  play_event_sound(app.settings, SoundEvent::download_failed);
}

void finish_start(App& app, ListEntry& entry, std::shared_ptr<RunningJob> job, std::uint64_t sampled_bytes,
                  bool open_window) {
  entry.job = JobSlot{.job = std::move(job),
                      .sampled_at = app.clocks.steady(),
                      .sampled_bytes = sampled_bytes,
                      .speed = 0.0,
                      .messages_seen = 0};
  entry.progress.reset();
  entry.quota_seen = entry.item.downloaded;
  app.jobs_may_run = true;
  // A wait in the turn line is no running work yet: it joins the polled set with its engine
  // download (the line's own note brings a stopped wait its poll).
  if (!entry.job->job || !entry.job->job->waits_turn()) {
    app.job_ids.insert(entry.item.id);
    app.quota.watching = true;
    app.quota.seen_ids.insert(entry.item.id);
  }
  entry.item.status = store::DownloadStatus::downloading;
  entry.item.error.reset();
  entry.item.failure.reset();
  entry.item.last_try = try_time(app);
  app.dirty = true;
  const auto id = entry.item.id;
  if (open_window && std::none_of(app.slots->progress_windows.begin(), app.slots->progress_windows.end(),
                                  [id](const ProgressWindow& w) { return w.id == id; }))
    app.slots->progress_windows.push_back(ProgressWindow{.id = id, .show_complete = app.settings.show_complete});
}

bool parent_exists(const fs::path& dest) {
  const auto parent = dest.parent_path();
  std::error_code ec;
  return parent.empty() || fs::is_directory(parent, ec);
}

// Another download of the list finished into `item`'s target: two rows can share a name while one
// of them has not started (a name held for a queued download is let go at a restart).
bool finished_by_another(const App& app, const store::Item& item) {
  return std::ranges::any_of(app.items, [&](const ListEntry& other) {
    return other.item.id != item.id && other.item.status == store::DownloadStatus::complete &&
           same_path(other.item.dest, item.dest);
  });
}

// The download's own file in place without part or state file (killed as it completed): checked
// and taken as complete instead of downloaded again under a second name. False when it is not there
// or, by the size the list knows or by another download that finished into it, not the download's.
bool check_own_file(App& app, ListEntry& entry, EngineRequest& request, bool open_window) {
  auto& item = entry.item;
  const auto length = store::own_file_length(item);
  if (!length || (item.size && *item.size != *length)) return false;
  // Its list walk only when a file is there: a start seldom finds one.
  if (finished_by_another(app, item)) return false;
  auto check = item.size ? OwnFileCheck::found(item.dest, *length)
                         : OwnFileCheck::ask(*app.runtime, std::move(request.options), std::move(request.headers),
                                             item.url, item.dest, *length, app.wake);
  finish_start(app, entry, std::make_shared<RunningJob>(std::move(check)), item.downloaded, open_window);
  return true;
}

// What an engine download calls as it ends: a wake of the logic step while rows wait their turn or a
// queue runs.
std::shared_ptr<std::function<void()>> turn_end_wake(App& app) {
  auto& line = app.turn_line;
  if (!line.end_wake && app.wake) {
    line.end_wake = std::make_shared<std::function<void()>>(
        [rows_wait = line.rows_wait, queue_runs = line.queue_runs, wake = app.wake] {
          if (rows_wait->load(std::memory_order_relaxed) || queue_runs->load(std::memory_order_relaxed)) wake();
        });
  }
  return line.end_wake;
}

// `own_file_ruled_out`: a file in the download's place was found not to be its own.
void start_engine(App& app, ListEntry& entry, bool open_window, bool own_file_ruled_out = false) {
  auto& item = entry.item;
  // The list gave it no usable place (its loading cleared it): nothing is written anywhere.
  if (item.dest.empty() && item.error && item.error->starts_with(store::kNoPlaceForTheFile)) {
    fail_start(app, item, *item.error);
    return;
  }
  auto request = request_from_item(app, entry);
  if (app.settings.proxy_from_browser && entry.hand_off && entry.hand_off->proxy_login) {
    fail_start(app, item, std::string(i18n::tr(kBrowserProxyRefusal)));
    return;
  }
  std::optional<download::KeptAnswer> kept;
  if (auto found = app.pending_states.find(item.id); found != app.pending_states.end()) {
    if (found->second) kept = std::move(*found->second);
    app.pending_states.erase(found);
  }
  request.options.speed_limit = item.own_limit ? item.own_limit : global_limit_value(app.settings);
  if (app.connection_budget) request.options.on_end = turn_end_wake(app);
  std::function<void()> stop_unlock{};
  if (auto hook = app_debrid::unlock_hook(app, item)) {
    request.options.unlocker = std::move(hook->unlocker);
    stop_unlock = [stop = hook->stop] { stop.cancel(); };
  }

  // The name reserved when it was chosen: handed to the engine run that writes it, else let go
  // (a resumed run or a check of the file there reserves the name itself).
  auto claim = std::move(entry.name_claim);
  std::error_code ec;
  // A target intake has just found free (no file, part file or state file there) starts fresh
  // without asking the disk again, nor naming its state file.
  const auto checked = app.held_targets_free.extract(item.id);
  const bool found_free = !checked.empty() && checked.mapped() == item.dest;
  const auto state_path = found_free || item.dest.empty() ? fs::path() : state::state_file_path(item.dest);
  const bool state_there = !state_path.empty() && fs::exists(fs::symlink_status(state_path, ec));
  const bool resume = state_there;
  // A redownload fetches the finished file in place again on purpose.
  const bool replacing = item.replaces && *item.replaces == item.dest;
  if (!resume && !found_free && !replacing && !own_file_ruled_out && check_own_file(app, entry, request, open_window))
    return;
  download::DownloadHandle handle;
  if (resume) {
    auto resumed = download::resume_from_state_file(*app.runtime, state_path, request.headers, request.options);
    if (!resumed) {
      fail_start(app, item, errors::user_error_text(resumed.error()));
      return;
    }
    handle = std::move(*resumed);
  } else {
    // A fresh start never writes over a file that is already there (naming::is_taken, without
    // asking the disk a second time for the state file just found missing: in a folder where
    // other downloads are creating files each look-up of a missing name waits for the folder).
    const bool own_claim = claim && claim->path() == item.dest;
    const bool reserved = !own_claim && naming::is_name_reserved(item.dest);
    const bool file_there = !found_free && fs::exists(fs::symlink_status(item.dest, ec));
    const bool part_there = !found_free && !file_there && fs::exists(fs::symlink_status(state::part_file_path(item.dest), ec));
    // This download's own part file from a run that ended before its first state write (a small
    // file comes whole in its first answer and writes none): it starts over in it, under its name.
    const bool own_leftover = !replacing && part_there && !reserved && download::abandoned_part_file(item.dest);
    // Another row that has not finished into the same path will still write it: two rows never
    // share one file, even while neither has written anything.
    const bool held = !replacing && !own_leftover && !own_claim && held_by_a_row(app, item.dest, item.id);
    const bool taken = !replacing && !own_leftover && (state_there || file_there || part_there || reserved || held);
    bool free_now = found_free || (own_claim && !taken);
    if (!item.dest.empty() && taken && item.dest.has_parent_path()) {
      claim = std::make_shared<naming::NameGuard>(
          naming::reserve_free_name(item.dest.parent_path(), item.file_name, held_by_rows(app)));
      set_destination(app, item, claim->path());
      free_now = true;
    }
    // A download with no bytes counted has nothing to reset: its folder is not looked up.
    if (item.downloaded != 0 && parent_exists(item.dest)) item.downloaded = 0;
    download::DownloadRequest engine_request;
    if (item.name_from_url && item.dest.has_parent_path() && !replacing && !own_leftover) {
      engine_request.target = download::TargetFolder{item.dest.parent_path()};
      if (free_now) engine_request.found_free = item.dest;
    } else
      engine_request.target = download::TargetFile{item.dest};
    if (claim && claim->path() == item.dest) engine_request.claim = std::move(claim);
    // A name the answer gives is searched for among the names other rows hold, too.
    if (item.dest.has_parent_path()) engine_request.held_names = names_held_in(app, item.dest.parent_path(), item.id);
    engine_request.headers = std::move(request.headers);
    engine_request.address = item.url;
    handle = download::start(*app.runtime, std::move(engine_request), std::move(request.options), std::move(kept));
  }
  push_message(app, item, item.downloaded != 0 ? "Resumed" : "Started");
  finish_start(app, entry, std::make_shared<RunningJob>(std::move(handle), std::move(stop_unlock)), item.downloaded,
               open_window);
}

// The ids of the turn line's live engine downloads whose row has one no more are dropped.
void drop_ended_live(App& app) {
  std::erase_if(app.turn_line.live, [&](std::uint64_t id) {
    const ListEntry* entry = find_entry(app, id);
    return entry == nullptr || !entry->job || !entry->job->job || entry->job->job->waits_turn();
  });
}

// The row that still waits in the line at `place`, if there is one.
ListEntry* holding_place(App& app, const TurnLine::Place& place) {
  const auto job = place.job.lock();
  if (!job || !job->holds_turn()) return nullptr;
  ListEntry* entry = find_entry(app, place.id);
  return entry != nullptr && entry->job && entry->job->job == job ? entry : nullptr;
}

// The places at the front of the line whose row waits there no more are let go.
void drop_passed_places(App& app) {
  auto& waiting = app.turn_line.waiting;
  while (!waiting.empty() && holding_place(app, waiting.front()) == nullptr) waiting.pop_front();
}

// With a budget, a download started while others wait in the line, or while as many engine
// downloads live as the budget keeps busy, takes its place at the back of the line.
bool must_wait_turn(App& app) {
  if (!app.connection_budget) return false;
  drop_passed_places(app);
  if (!app.turn_line.waiting.empty()) return true;
  const std::size_t room = live_beside_line(app.connection_budget->connections());
  if (app.turn_line.live.size() < room) return false;
  drop_ended_live(app);
  return app.turn_line.live.size() >= room;
}

// Its job waits in the line: it shows and is saved as a started download (its progress and state
// file untouched), and Stop or Delete end the wait at its next poll.
void wait_turn(App& app, ListEntry& entry, bool open_window) {
  auto job = std::make_shared<RunningJob>(
      RunningJob::WaitingTurn{}, [stops = app.turn_line.stops_asked] { stops->store(true, std::memory_order_relaxed); });
  TurnLine::Place place{.id = entry.item.id, .job = job};
  if (auto checked = app.held_targets_free.extract(entry.item.id); !checked.empty() && checked.mapped() == entry.item.dest)
    place.found_free = std::move(checked.mapped());
  app.turn_line.waiting.push_back(std::move(place));
  app.turn_line.rows_wait->store(true, std::memory_order_relaxed);
  finish_start(app, entry, std::move(job), entry.item.downloaded, open_window);
}

void note_live(App& app, std::uint64_t id) {
  if (!app.connection_budget) return;
  auto& live = app.turn_line.live;
  if (std::ranges::find(live, id) == live.end()) live.push_back(id);
}

store::DownloadStatus final_status(download::DownloadStage stage) {
  switch (stage) {
    case download::DownloadStage::Complete:
      return store::DownloadStatus::complete;
    case download::DownloadStage::Stopped:
      return store::DownloadStatus::stopped;
    default:
      return store::DownloadStatus::error;
  }
}

// A download the download limit stopped waits for the limit to let it go on: it shows Waiting
// until then, as one started while the limit holds does, not Stopped.
store::DownloadStatus stopped_status(const App& app, std::uint64_t id) {
  return held_by_limit(app, id) ? store::DownloadStatus::queued : store::DownloadStatus::stopped;
}

}  // namespace

std::optional<std::uint64_t> global_limit_value(const settings::Settings& settings) {
  if (!settings.speed_limit_on) return std::nullopt;
  return std::max<std::uint64_t>(settings.speed_limit_kb, 1) * 1024;
}

void push_message(App& app, store::Item& item, std::string_view text) {
  push_shown_message(app, item, std::string(i18n::tr(text)));
}

void push_shown_message(App& app, store::Item& item, std::string text) {
  model::push_history(item.log, unix_seconds(app.clocks.wall()), std::move(text));
}

void take_replaced_place(App& app, store::Item& item) {
  if (!item.replaces) return;
  if (item.dest != *item.replaces) {
    std::error_code ec;
    fs::rename(item.dest, *item.replaces, ec);
    if (ec) {
      jobs_logger().warn("download {}: {} could not replace {}: {}", item.id, item.dest.string(), item.replaces->string(),
                         ec.message());
      push_message(app, item, "The finished file could not be replaced; the new one is kept beside it");
    } else {
      // The log's line of the completion names the file where it is now, not the name it had.
      const std::string finished_line = "Complete: " + item.dest.string();
      const auto line = std::ranges::find_if(item.log.rbegin(), item.log.rend(),
                                             [&](const store::LogEntry& entry) { return entry.text == finished_line; });
      if (line != item.log.rend()) line->text = "Complete: " + item.replaces->string();
      set_destination(app, item, *item.replaces);
    }
  }
  item.replaces.reset();
  app.dirty = true;
}

void start_download(App& app, std::uint64_t id, bool open_window) {
  app.user_stopped.erase(id);
  if (open_window) app.queue_started.erase(id);
  auto* entry = find_entry(app, id);
  if (entry == nullptr || entry->job) return;
  auto& item = entry->item;
  if (item.status == store::DownloadStatus::complete && !item.gallery) return;
  if (item.video || item.gallery) {
    start_tool_download(app, *entry, open_window);
    return;
  }
  if (app.settings.limits_on && app.limit_reached) {
    app.held_back.push_back(id);
    item.status = store::DownloadStatus::queued;
    push_message(app, item, "Waiting: the download limit is reached (Scheduler)");
    app.dirty = true;
    return;
  }
  if (item.torrent) {
    torrents::start_torrent_job(app, *entry, open_window);
    return;
  }
  if (item.remote) {
    start_debrid_download(app, *entry, open_window);
    return;
  }
  // A magnet link kept after its listing failed: listed again, it becomes a torrent download.
  if (item.url.scheme() == "magnet") {
    if (!retry_magnet_download(app, id)) fail_start(app, item, "torrents can't be read at the moment");
    return;
  }
  if (app.runtime == nullptr) {
    fail_start(app, item, "no runtime to run downloads on");
    return;
  }
  if (must_wait_turn(app)) {
    wait_turn(app, *entry, open_window);
    return;
  }
  note_live(app, id);
  start_engine(app, *entry, open_window);
}

void start_waiting_turns(App& app) {
  auto& line = app.turn_line;
  const auto note_waiting = [&] { line.rows_wait->store(!line.waiting.empty(), std::memory_order_relaxed); };
  if (line.waiting.empty()) {
    note_waiting();
    // The index a Resume kept for the rows it started is let go once none of them waits.
    let_go_held_targets(app);
    return;
  }
  drop_ended_live(app);
  // Without a budget any more (or a runtime), nothing keeps them waiting.
  const std::size_t room = app.connection_budget ? live_beside_line(app.connection_budget->connections()) : std::numeric_limits<std::size_t>::max();
  if (line.live.size() >= room) {
    note_waiting();
    return;
  }
  // Each start asks which targets the other rows hold: through the run's index, not a walk of the
  // whole list for each.
  const HeldTargetsIndexed indexed(app);
  while (!line.waiting.empty() && line.live.size() < room) {
    ListEntry* entry = holding_place(app, line.waiting.front());
    const std::uint64_t id = line.waiting.front().id;
    fs::path found_free = std::move(line.waiting.front().found_free);
    line.waiting.pop_front();
    if (entry == nullptr) continue;
    entry->job.reset();
    if (app.runtime == nullptr) {
      fail_start(app, entry->item, "no runtime to run downloads on");
      continue;
    }
    note_live(app, id);
    const bool known_free = !found_free.empty() && found_free == entry->item.dest;
    if (known_free) app.held_targets_free.insert_or_assign(id, std::move(found_free));
    start_engine(app, *entry, false);
    if (known_free) app.held_targets_free.erase(id);
  }
  note_waiting();
}

void finish_job_start(App& app, ListEntry& entry, std::shared_ptr<RunningJob> job, std::uint64_t sampled_bytes,
                      bool open_window) {
  finish_start(app, entry, std::move(job), sampled_bytes, open_window);
}

void fail_job_start(App& app, store::Item& item, std::string text) { fail_start(app, item, std::move(text)); }

bool waits_turn(const ListEntry& entry) { return entry.job && entry.job->job && entry.job->job->waits_turn(); }

void stop_job(ListEntry& entry) {
  if (entry.job && entry.job->job) entry.job->job->stop();
}

namespace {

// The smoothed speed, from the bytes gained since the last sample at least half a second ago.
void sample_speed(const App& app, JobSlot& slot, std::uint64_t downloaded) {
  const auto now = app.clocks.steady();
  const double elapsed = std::chrono::duration<double>(now - slot.sampled_at).count();
  if (elapsed < 0.5) return;
  const double gained = downloaded > slot.sampled_bytes ? static_cast<double>(downloaded - slot.sampled_bytes) : 0.0;
  const double instant = gained / elapsed;
  slot.speed = slot.speed == 0.0 ? instant : 0.4 * instant + 0.6 * slot.speed;
  slot.sampled_at = now;
  slot.sampled_bytes = downloaded;
}

}  // namespace

bool poll_job(App& app, ListEntry& entry) {
  if (!entry.job) return false;
  if (entry.job->job && entry.job->job->waits_turn()) {
    // A wait in the turn line has nothing to copy; stopped, it ends as a stopped download does.
    if (entry.job->job->holds_turn()) return false;
    entry.item.status = stopped_status(app, entry.item.id);
    entry.job.reset();
    entry.progress.reset();
    return true;
  }
  if (const auto* check = entry.job->job ? entry.job->job->own_file_check() : nullptr;
      check && check->verdict() == OwnFileCheck::Verdict::not_its_own) {
    // The file in its place is another's: the download starts as any other, under a free name.
    entry.job.reset();
    start_engine(app, entry, false, true);
    return false;
  }
  auto& slot = *entry.job;
  auto& item = entry.item;
  // An engine download whose progress has not changed since the last copy shows the same: only
  // its speed is sampled again. The count is read before the copy, so no change is missed.
  const auto changes = slot.job->changes();
  if (changes && entry.progress && slot.changes_seen == changes) {
    keep_transfer_id(app, entry);
    app_debrid::take_unlock_notes(app, item, false);
    sample_speed(app, slot, item.downloaded);
    return false;
  }
  slot.changes_seen = changes;
  auto [progress, server] = slot.job->shared_snapshot();
  const auto& p = *progress;
  const bool ended = download::is_final(p.stage);
  keep_transfer_id(app, entry);
  app_debrid::take_unlock_notes(app, item, ended);

  if (server) item.server = server_record_of(*server);
  item.downloaded = p.downloaded;
  if (p.size)
    item.size = p.size;
  else if (ended && p.stage == download::DownloadStage::Complete)
    item.size = item.downloaded;
  if (p.resumable != download::ResumeCapability::Unknown)
    item.resumable = p.resumable == download::ResumeCapability::Yes;

  if (p.path) {
    const bool named_by_address = item.name_from_url && !item.replaces;
    item.name_from_url = false;
    if (*p.path != item.dest) {
      set_destination(app, item, *p.path);
      if (named_by_address) item.category = model::category_for_file(item.file_name);
    }
  }
  sample_speed(app, slot, item.downloaded);

  for (const auto& message : p.messages) {
    if (message.seq <= slot.messages_seen) continue;
    model::push_history(item.log, unix_seconds(message.time), message.text);
    slot.messages_seen = message.seq;
  }
  // Until it completes, paused or failed, the file it replaces stays.
  if (ended && p.stage == download::DownloadStage::Complete) take_replaced_place(app, item);
  // Moved in, not copied: the count of a snapshot the engine threads share is touched once. `p`
  // stays good, as the entry holds it until the end below.
  entry.progress = std::move(progress);
  if (!ended) return false;

  item.status = p.stage == download::DownloadStage::Stopped ? stopped_status(app, item.id) : final_status(p.stage);
  // Stopped where the server sends no parts of the file: nothing of what arrived can be continued,
  // so the row shows what is left and says that it starts over. The engine lets the part file go
  // once a connection was refused a part; one stopped before any asked leaves it with its state
  // file, which would only be read back as progress and then fetched again from the start.
  if (p.stage == download::DownloadStage::Stopped && p.resumable == download::ResumeCapability::No &&
      slot.job->kind() == RunningJob::Kind::http && item.downloaded > 0) {
    if (!item.dest.empty()) {
      std::error_code ec;
      fs::remove(state::state_file_path(item.dest), ec);
      fs::remove(state::part_file_path(item.dest), ec);
    }
    item.downloaded = 0;
    push_message(app, item,
                 "Stopped: the server can't send parts of the file, so the download will start again from the "
                 "beginning");
  }
  if (p.stage == download::DownloadStage::Complete) play_event_sound(app.settings, SoundEvent::download_complete);
  if (p.stage == download::DownloadStage::Failed) play_event_sound(app.settings, SoundEvent::download_failed);
  const bool failed = p.stage == download::DownloadStage::Failed;
  item.error = failed ? (p.error ? std::optional(errors::user_error_text(*p.error)) : p.error_text) : std::nullopt;
  item.failure = failed && p.error ? std::optional(store::StoredFailure{*p.error}) : std::nullopt;
  if (p.stage == download::DownloadStage::Complete) {
    if (item.size) item.downloaded = *item.size;
    const bool from_web = item.url.scheme() == "http" || item.url.scheme() == "https";
    const auto referrer = entry.hand_off ? entry.hand_off->referer : std::optional<std::string>();
    if (const ToolJob* tool = slot.job->tool()) {
      // A video run leaves its subtitle files beside the video and a gallery run many files in
      // its folder: each of them carries the page's address.
      const ToolResult result = tool->result();
      if (from_web)
        for (const auto& file : result.files) write_origin_mark(file, shareable_address(item.url), referrer);
      if (item.video) {
        std::string_view site = item.url.host();
        if (site.starts_with("www.")) site.remove_prefix(4);
        entry.subtitle_notes = video::subtitle_problem_texts(result.subtitles, std::string(site));
        for (const auto& note : entry.subtitle_notes) model::push_history(item.log, unix_seconds(app.clocks.wall()), note);
      }
    } else if (from_web) {
      // The engine's file is its own new part file renamed: no mark of an earlier download on it.
      write_origin_mark(item.dest, shareable_address(item.url), referrer, EarlierMark::none);
    }
  }
  // Without a running job there is no snapshot: the progress window lists no connections.
  entry.job.reset();
  entry.progress.reset();
  return true;
}

void start_queue(App& app, std::size_t queue_index) {
  if (queue_index >= app.queues.size()) return;
  if (!queue_running(app, queue_index)) play_event_sound(app.settings, SoundEvent::queue_started);
  set_queue_running(app, queue_index, true);
  for (const auto id : app.queues[queue_index].items) app.user_stopped.erase(id);
  queue_tick(app);
}

void start_queue_by_user(App& app, std::size_t queue_index) {
  if (queue_index >= app.queues.size()) return;
  for (const auto id : app.queues[queue_index].items) app.retry_marks.erase(id);
  start_queue(app, queue_index);
}

void stop_queue(App& app, std::size_t queue_index) {
  if (queue_index >= app.queues.size()) return;
  if (queue_running(app, queue_index)) play_event_sound(app.settings, SoundEvent::queue_stopped);
  set_queue_running(app, queue_index, false);
  const auto ids = app.queues[queue_index].items;
  for (const auto id : ids)
    if (auto* entry = find_entry(app, id)) stop_job(*entry);
  // Those the quota holds back stop too: else the quota's end starts them with the queue stopped.
  (void)let_go_held_back(app, ids);
}

}  // namespace app
