#include <thread>

#include "app/adding/early_start.h"
#include "app/app.h"
#include "app/slots/window_slots.h"
#include "app/jobs/jobs.h"
#include "app/jobs/running_job.h"
#include "app/intake/intake_links.h"
#include "app/limits/quota_file.h"
#include "app/list/list_ops.h"
#include "app/saving/list_saving.h"
#include "app/shutdown/shutdown.h"
#include "app/torrent/blocklist_refresh.h"
#include "app/torrent/torrent_upkeep.h"
#include "app/torrent/torrents_state.h"
#include "core/ascii.h"
#include "core/log.h"
#include "engine/files/naming.h"
#include "engine/files/naming_disposition.h"
#include "engine/sites/response_inspect.h"
#include "extractq/extract_queue.h"
#include "scheduler/wake_state.h"
#include "store/category_model.h"

namespace app {

namespace {

const logging::Logger& log() {
  static const auto logger = logging::get("zarodownload::app");
  return logger;
}

bool all_jobs_ended(const App& app) {
  for (const auto& entry : app.items)
    if (entry.job && !download::is_final(entry.job->job->snapshot().stage)) return false;
  return true;
}

// An engine download whose job has ended in a stop (not a check of a file in place, which may
// still start one, nor a wait in the turn line).
bool stopped_download(const ListEntry& entry) {
  if (!entry.job || !entry.job->job) return false;
  const RunningJob& job = *entry.job->job;
  return job.kind() == RunningJob::Kind::http && job.own_file_check() == nullptr && !job.waits_turn() &&
         job.snapshot().stage == download::DownloadStage::Stopped;
}

}  // namespace

void shutdown_workers(App& app) {
  if (app.workers_stopped) return;
  app.workers_stopped = true;
  app.quitting = true;
  std::size_t running = 0;
  for (auto& entry : app.items) {
    if (!entry.job) continue;
    ++running;
    stop_job(entry);
  }
  log().info("shutdown: started, {} download(s) running", running);
  // Stops a running extraction and drops the waiting ones.
  app.extract_queue.reset();
  if (app.wake_state) wake::stop_keep_awake(*app.wake_state);
  if (running > 0) {
    // Stopped downloads write their state files on the runtime; wait for them, at most 300 ms.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (!all_jobs_ended(app) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // No logic step polls them now: the downloads that have stopped are kept as stopped, with
    // what is left of them, not as the Downloading they showed.
    for (auto& entry : app.items)
      if (stopped_download(entry)) (void)poll_job(app, entry);
  }
  // The torrent session pauses its torrents and saves their entries and piece maps.
  if (app.torrents) app.torrents->stop_session(true);
  if (app.torrent_upkeep && app.torrent_upkeep->blocklist) torrents::stop_blocklist_fetch(*app.torrent_upkeep->blocklist);
  log().info("shutdown: workers stopped, saving list and settings");
}

void drop_app(std::unique_ptr<App> app) {
  if (!app) return;
  shutdown_workers(*app);
  log().info("shutdown: flushing the list and settings");

  // Additions that must not be lost: the open file-information window first (unless it was
  // being closed; the download it already started is kept as it is), then the waiting ones, then
  // hand-offs still in the channel.
  struct LateAdd {
    PendingAdd add;
    std::filesystem::path folder{};  // empty: the category's folder
  };
  std::vector<LateAdd> late;
  if (auto& window = app->slots->file_info; window && !window->closing) {
    if (window->started_id && find_entry(*app, *window->started_id) != nullptr)
      keep_early_start(*app, *window);
    else
      late.push_back(LateAdd{.add = window->request});
  }
  for (auto& add : app->pending_adds) late.push_back(LateAdd{.add = std::move(add)});
  // Hand-offs whose senders wait for the verdict (every plain hand-off over the channel) are kept
  // the same way when they ask for a plain download, and hear "ok" once the final save holds them.
  std::vector<ipc::AnswerSender> kept_answers;
  if (app->requests) {
    while (auto hand_off = app->requests->try_recv()) {
      if (hand_off->from_remote || !hand_off->request.url) continue;
      const bool verdict = hand_off->answer.has_value();
      if (verdict && ipc::is_automation(hand_off->request)) continue;  // automation requests go unanswered
      auto address = url::Url::parse(ascii::trim(*hand_off->request.url));
      if (!address || !download::is_supported_address(*address)) continue;
      std::filesystem::path folder;
      if (verdict) {
        if (!hand_off->answer->take()) continue;  // its sender was told it was not taken
        const auto& request = hand_off->request;
        std::optional<std::filesystem::path> allowed;
        if (request.dir) allowed = allowed_folder(*app, *request.dir, HandOffOrigin::outside);
        if (request.video_page || !request.links.empty() || request.show || request.exit || (request.dir && !allowed)) {
          std::move(*hand_off->answer).send("refused: Zaro is stopping");
          continue;
        }
        if (allowed) folder = std::move(*allowed);
        kept_answers.push_back(std::move(*hand_off->answer));
      }
      late.push_back(LateAdd{.add = PendingAdd{.address = std::move(*address), .hand_off = std::move(hand_off->request)},
                             .folder = std::move(folder)});
    }
  }
  for (auto& [add, chosen] : late) {
    const bool from_address = !add.hand_off.name || add.hand_off.name->empty();
    const auto name = naming::sanitize_file_name(from_address ? naming::name_from_url(std::nullopt, add.address)
                                                              : *add.hand_off.name);
    const auto category = model::category_for_file(name);
    const auto folder = chosen.empty()
                            ? model::category_folder_with_edits(category, app->default_folder, app->settings.category_dirs)
                            : chosen;
    const auto id = add_item(*app, AddRequest{.address = add.address,
                                              .target = naming::target_path(folder, name),
                                              .category = category,
                                              .hand_off = std::move(add.hand_off),
                                              .source = "from the browser"});
    if (auto* entry = find_entry(*app, id)) entry->item.name_from_url = from_address;
    if (!app->queues.empty()) app->queues[0].items.push_back(id);
  }
  app->requests.reset();  // senders now see the channel closed

  if (app->saver) store::wait_saver_idle(*app->saver);
  keep_quota_now(*app);
  auto saved = save_list_now(*app);
  if (!saved) log().warn("shutdown: the list could not be saved: {}", saved.error());
  // Answers still waiting for a save: this one holds their changes.
  for (auto& held : std::exchange(app->held_answers, {}))
    std::move(held.answer).send(saved ? std::move(held.text) : held.on_failure(saved.error()));
  for (auto& answer : kept_answers)
    std::move(answer).send(saved ? std::string("ok") : "refused: the download list can't be saved: " + saved.error());
  log().info("shutdown: complete, process exiting");
  app.reset();
}

}  // namespace app
