#include "app/app.h"
#include "app/slots/window_slots.h"
#include "errors/ui_wording.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <ctime>
#include <unordered_map>

#include "app/adding/early_start.h"
#include "app/feeds/feed_results.h"
#include "app/feeds/proxy_script_start.h"
#include "app/torrent/feed_torrents.h"
#include "app/queues/queue_marks.h"
#include "app/scheduler/test_clock.h"
#include "app/limits/quota_file.h"
#include "app/list/held_targets.h"
#include "app/list/id_marks.h"
#include "texts/regional.h"
#include "texts/ui_language.h"
#include "core/log.h"
#include "engine/transfer/connection_budget.h"
#include "engine/transfer/hosts_table.h"
#include "engine/transfer/limiter.h"
#include "ipc/data_folder.h"
#include "app/jobs/origin_mark.h"
#include "extractq/download_note.h"
#include "extractq/extract_queue.h"
#include "i18n/placeholders.h"
#include "platform/autostart.h"
#include "scheduler/netwatch.h"
#include "store/category_model.h"
#include "scheduler/wake_state.h"
#include "store/category_model.h"
#include "store/view.h"

namespace app {

namespace {

// What the user is told when the list file they left could not be used as it was.
Notice list_recovery_notice(const store::ListRecovery& recovery) {
  const auto shown = [](const std::string& text) { return intl::isolate_first_strong(text); };
  std::string text =
      recovery.set_aside.empty()
          ? std::string(i18n::tr("The download list could not be read. It is left as it is and is not written over "
                                 "while Zaro runs."))
          : intl::fill_placeholders(i18n::tr("The download list was damaged. It is kept as {file}."),
                                    {{"file", shown(recovery.set_aside.string())}});
  text += "\n";
  text += recovery.backup.empty()
              ? std::string(i18n::tr("No backup of it could be read, so the list starts without those downloads."))
              : intl::fill_placeholders(
                    i18n::tr("The list was read from its backup {backup}; what changed after that backup was "
                             "written is missing."),
                    {{"backup", shown(recovery.backup)}});
  return Notice{.title = std::string(i18n::tr("Download list")), .text = std::move(text)};
}

float zoom_for(std::uint16_t interface_size) {
  constexpr std::array<int, 5> steps = {100, 125, 150, 175, 200};
  int best = steps[0];
  for (const int step : steps)
    if (std::abs(static_cast<int>(interface_size) - step) < std::abs(static_cast<int>(interface_size) - best)) best = step;
  return static_cast<float>(best) / 100.0F;
}

store::Queue default_queue(std::string name, bool sync) {
  store::Queue queue;
  queue.name = std::move(name);
  queue.files_at_once = 4;
  queue.sync = sync;
  return queue;
}

std::filesystem::path default_download_folder() {
  if (auto folder = ipc::downloads_dir()) return *folder;
  if (auto home = ipc::profile_dir()) return *home / "Downloads";
  return ".";
}

bool category_exists(const settings::Category& category) {
  const auto* id = std::get_if<settings::CustomCategoryId>(&category);
  return id == nullptr || model::custom_category(id->id).has_value();
}

// The extraction queue's view of the App. The App outlives the queue (it owns it), and the hooks
// that run on the worker touch only what they capture.
std::unique_ptr<extractq::ExtractQueue> make_extract_queue(App& app) {
  extractq::QueueHooks hooks;
  hooks.push_log = [&app](const std::vector<std::uint64_t>& ids, std::string line) {
    const auto find = [&app](std::uint64_t id) {
      auto* entry = find_entry(app, id);
      return entry == nullptr ? nullptr : &entry->item;
    };
    if (extractq::note_on_download(ids, find, std::move(line), app.clocks.wall())) app.dirty = true;
  };
  // The window that asked for the extraction shows the reason as a notice.
  hooks.tell_failure = [&app](std::string line) {
    app.slots->queued_notices.push_back(Notice{.title = "Extract", .text = std::move(line)});
  };
  hooks.referrer_of = [&app](std::uint64_t id) -> std::optional<std::string> {
    const auto* entry = find_entry(app, id);
    if (entry == nullptr || !entry->hand_off) return std::nullopt;
    return entry->hand_off->referer;
  };
  hooks.repaint = [wake = app.wake] {
    if (wake) wake();
  };
  hooks.mark_origin = [](const std::filesystem::path& file, const extractq::ExtractJob& job) {
    const auto address = url::Url::parse(job.url);
    if (address && (address->scheme() == "http" || address->scheme() == "https"))
      write_origin_mark(file, shareable_address(*address), job.referrer);
  };
  return std::make_unique<extractq::ExtractQueue>(std::move(hooks), extractq::app_texts());
}

}  // namespace

// The least room list_entries leaves for new rows.
constexpr std::size_t kRowsComingIn = 1024;

App::App()
    : free_space(std::make_shared<FreeSpaceSlot>()),
      user_idle(std::make_shared<IdleSlot>()),
      slots(std::make_unique<WindowSlots>()) {}

std::vector<ListEntry> list_entries(std::vector<store::Item> items) {
  std::vector<ListEntry> entries;
  // Room for the rows that come in next: without it the first one moves every loaded row into a
  // new block while the old one is still held (a list of 100,000 rose by half its size). Room not
  // yet filled is address space only.
  entries.reserve(items.size() + std::max<std::size_t>(items.size() / 2, kRowsComingIn));
  for (store::Item& item : items) entries.push_back(ListEntry{.item = std::move(item)});
  return entries;
}

namespace {

// A queue member that names no download (a list edited by hand, a save cut short) is dropped: it
// would count in the queue's number and never start.
void drop_missing_members(App& app) {
  std::vector<std::uint64_t> ids;
  ids.reserve(app.items.size());
  for (const ListEntry& entry : app.items) ids.push_back(entry.item.id);
  const IdMarks listed(std::move(ids));
  for (store::Queue& queue : app.queues) std::erase_if(queue.items, [&](std::uint64_t id) { return !listed.contains(id); });
}

}  // namespace

std::unique_ptr<App> create_app(AppStart start) {
  errors::use_ui_language();
  auto app = std::make_unique<App>();
  app->runtime = start.runtime;
  app->requests = std::move(start.requests);
  app->wake = std::move(start.wake);
  app->clocks = std::move(start.clocks);
  if (auto moved = test_wall_clock()) app->clocks.wall = std::move(*moved);
  app->settings = std::move(start.settings);
  app->queues = std::move(start.queues);
  app->columns = std::move(start.columns);
  app->next_id = start.next_id;

  auto& settings = app->settings;
  app->zoom = zoom_for(settings.interface_size);
  // The limiter starts on exactly when the user asked for that at every start; left on at the
  // last exit it is off again.
  settings.speed_limit_on = settings.limiter_on_startup;

  i18n::set_language_by_code(settings.language ? std::optional<std::string_view>(*settings.language) : std::nullopt);
  app->slots->language_chooser = !settings.language_asked;
  if (start.list_recovery) app->slots->queued_notices.push_back(list_recovery_notice(*start.list_recovery));
  regional::apply(settings.regional);
  // Starting with the session is whatever the desktop's autostart entry says; an entry present is
  // written again (with the start switch) unless the program runs from a portable folder.
  settings.launch_on_startup = platform::autostart_registered();
  if (settings.launch_on_startup && !ipc::portable_data_dir()) platform::refresh_autostart();

  if (app->queues.size() < 2) {
    // Downloads put into a queue before the list was first saved keep their places.
    const std::vector<store::Queue> named = std::exchange(app->queues, {});
    app->queues.push_back(default_queue("Main download queue", false));
    app->queues.push_back(default_queue("Synchronization queue", true));
    for (store::Queue& queue : app->queues)
      for (const store::Queue& held : named)
        if (held.name == queue.name) queue.items = held.items;
  }
  app->queue_running.assign(app->queues.size(), false);
  for (std::size_t q = 0; q < app->queues.size(); ++q)
    set_queue_running(*app, q, app->queues[q].schedule.start_on_startup);

  model::set_custom_categories(settings.custom_categories);
  model::set_builtin_edits(settings.builtin_categories);
  app->items = std::move(start.entries);
  drop_missing_members(*app);
  clear_left_early_start(*app);
  for (ListEntry& entry : app->items) {
    store::Item& item = entry.item;
    if (item.torrent)
      item.category = settings::BuiltinCategory::torrents;
    else if (!category_exists(item.category))
      item.category = settings::BuiltinCategory::general;
  }

  app->default_folder = default_download_folder();
  app->view = store::restored_view(settings.view, app->queues.size());
  app->last_view = app->view;
  app->branch_all = settings.branches[0];
  app->branch_unfinished = settings.branches[1];
  app->branch_finished = settings.branches[2];
  app->branch_queues = settings.branches[3];
  app->show_categories = settings.show_categories;

  if (start.mode == AppStart::Mode::minimized)
    logging::get("zarodownload::app").info("started with the session: minimized (a window can't be hidden here)");

  app->saver = store::start_saver();
  // A long list's copy waits for the saver now and then; it goes on as soon as the saver has room.
  if (app->wake) store::on_room(*app->saver, app->wake);
  app->engine_limiter = std::make_shared<limiter::Limiter>();
  app->hosts_table = std::make_shared<hosts::HostsTable>();
  app->connection_budget = std::make_shared<download::ConnectionBudget>(download::kConnectionsAtOnce);
  app->wake_state = std::make_unique<wake::WakeState>();
  app->wake_state->translate = [](std::string_view text) { return std::string(i18n::tr(text)); };
  app->extract_queue = make_extract_queue(*app);
  app->netwatch = start.netwatch ? std::move(start.netwatch) : std::make_shared<netwatch::NetWatch>();
  const auto now = app->clocks.steady();
  app->created_at = now;
  app->last_save = now;
  app->last_state_report = now;
  const std::time_t t = std::chrono::system_clock::to_time_t(app->clocks.wall());
  std::tm tm{};
  ::localtime_r(&t, &tm);
  app->tick_second = static_cast<std::uint32_t>(tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec);
  app->tick_day = store::Day{.year = tm.tm_year + 1900,
                             .month = static_cast<std::uint32_t>(tm.tm_mon + 1),
                             .day = static_cast<std::uint32_t>(tm.tm_mday)};
  if (start.mode == AppStart::Mode::hidden) app->hidden = true;
  app->quota.file = std::move(start.quota_file);
  restore_quota(*app);
  open_feeds(*app);
  torrents::connect_feed_torrents(*app);
  start_proxy_script_fetch(*app);
  return app;
}

namespace {

// Where find_entry last saw each download's row in an App's `items`: a hint checked against the
// row's id on every lookup, so rows added, removed or moved behind its back never give a wrong
// entry. Per thread, as the App is the UI thread's.
struct EntryRows {
  std::unordered_map<std::uint64_t, std::size_t> rows;
  std::size_t indexed = 0;  // rows of `items` the map has taken in
  std::size_t scans = 0;    // rows found by walking the list since the map was made
};

std::unordered_map<const App*, EntryRows>& entry_rows() {
  thread_local std::unordered_map<const App*, EntryRows> rows;
  return rows;
}

// The row of `id` in `items`, through the hint map: rows appended since it was made are taken in;
// a hint that no longer names the id, or an id it lacks, walks the list, and after a few walks that
// found a row the map had wrong the map is made again (a loop over many downloads pays for it
// once, not per download).
template <typename Entries>
auto* entry_row(Entries& items, EntryRows& index, std::uint64_t id) {
  if (index.indexed > items.size()) index.indexed = items.size();
  for (; index.indexed < items.size(); ++index.indexed) index.rows[items[index.indexed].item.id] = index.indexed;
  if (const auto hint = index.rows.find(id);
      hint != index.rows.end() && hint->second < items.size() && items[hint->second].item.id == id) {
    return &items[hint->second];
  }
  decltype(&items[0]) found = nullptr;
  for (auto& entry : items) {
    if (entry.item.id == id) {
      found = &entry;
      break;
    }
  }
  // An id not in the list walks it every time, as no map would know better.
  if (found == nullptr) return found;
  if (++index.scans >= 8) {
    index.rows.clear();
    index.rows.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) index.rows[items[i].item.id] = i;
    index.indexed = items.size();
    index.scans = 0;
  } else {
    index.rows[id] = static_cast<std::size_t>(found - items.data());
  }
  return found;
}

}  // namespace

App::~App() { entry_rows().erase(this); }  // here, where WakeState is complete

ListEntry* find_entry(App& app, std::uint64_t id) { return entry_row(app.items, entry_rows()[&app], id); }

const ListEntry* find_entry(const App& app, std::uint64_t id) { return entry_row(app.items, entry_rows()[&app], id); }

void rows_moved_from(const App& app, std::size_t position) {
  EntryRows& index = entry_rows()[&app];
  index.indexed = std::min(index.indexed, position);
  held_rows_moved(app, position);
}

void rows_placed(const App& app, std::size_t from, std::size_t to) {
  EntryRows& index = entry_rows()[&app];
  // Rows past those taken in are taken in by the next call as they stand.
  for (std::size_t i = from; i < std::min(to, index.indexed); ++i) index.rows[app.items[i].item.id] = i;
  held_rows_moved(app, from);
}

}  // namespace app
