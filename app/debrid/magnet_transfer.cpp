/*
 * Turns a magnet link into a list entry whose files come by way of a debrid service, and runs that
 * entry as a transfer job. Adding stores a remote part (account, folder, no transfer id yet) on
 * the item; starting builds its request from that part, and the job poll writes the service's id
 * back into it. That id is what a later start continues from, even when the magnet link is gone.
 * The remote part must therefore be set before the entry is started.
 */
#include "app/debrid/magnet_transfer.h"

#include <algorithm>
#include <chrono>

#include "app/debrid/debrid_state.h"
#include "app/intake/intake_url.h"
#include "app/jobs/jobs.h"
#include "app/jobs/running_job.h"
#include "app/list/list_ops.h"
#include "texts/ui_language.h"
#include "core/ascii.h"
#include "debrid/account_routing.h"
#include "debrid/rate_table.h"
#include "debrid/transfer_job.h"
#include "engine/files/naming.h"
#include "i18n/placeholders.h"
#include "store/category_model.h"
#include "torrent/trackers.h"

namespace app {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kNoMagnet = "the magnet link of this download was not kept: add the magnet link again";

// Empty when either setting is off or no debrid state exists yet; the state has to be tested
// before the registry is reached through it.
std::optional<debrid::RoutedAccount> account_for_torrents(const App& app) {
  if (!app.settings.debrid_on || !app.settings.debrid_torrents || !app.debrid) return std::nullopt;
  return debrid::torrent_account(*app.debrid->registry);
}

// Later files of the queue's choice panel are the window's; without it a download for later goes
// to the first queue.
void queue_for_later(App& app, std::uint64_t id) {
  if (app.queues.empty()) return;
  auto& items = app.queues.front().items;
  // An id already in the queue keeps its place, so the queue holds it once.
  if (std::find(items.begin(), items.end(), id) == items.end()) items.push_back(id);
}

}  // namespace

std::string magnet_file_name(std::string_view magnet) {
  const auto names = trackers::magnet_values(magnet, "dn");
  // Only the first name counts: when it is blank the result is "torrent", even if a later one has
  // text.
  const std::optional<std::string> name = names.empty() ? std::nullopt : std::optional(names.front());
  if (!name || ascii::trim(*name).empty()) return "torrent";
  std::string safe = naming::sanitize_file_name(*name);
  // The sanitiser names an empty result "download"; a magnet link's download is a "torrent".
  if (safe == "download" && name->find("download") == std::string::npos) return "torrent";
  return safe;
}

std::string magnet_of(const ListEntry& entry) {
  if (entry.item.url.scheme() == "magnet") return entry.item.url.href();
  return {};
}

void add_torrent_via_debrid(App& app, std::string_view magnet, const fs::path& folder,
                            const settings::Category& category, bool start) {
  const auto account = account_for_torrents(app);
  if (!account) return;
  // Parsed before anything is added, so a text that is no magnet link leaves no half-made entry in
  // the list.
  auto address = url::Url::magnet(magnet);
  if (!address) return;
  AddRequest add;
  add.address = std::move(*address);
  add.target = folder / magnet_file_name(magnet);
  add.category = category;
  add.source = "from a magnet link";
  const std::uint64_t id = add_item(app, std::move(add));
  ListEntry* entry = find_entry(app, id);
  const std::string service(debrid::service_display_name(account->service));
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(app.clocks.wall().time_since_epoch()).count();
  constexpr std::string_view kThrough =
      "Through {service}: the service downloads the torrent, then Zaro downloads its files";
  model::push_history(entry->item.log, now, intl::fill_placeholders(i18n::tr(kThrough), {{"service", service}}));
  // Has to precede start_download, whose debrid branch reads the remote part. With no transfer id
  // yet, the first start depends on the magnet link itself.
  entry->item.remote = store::RemoteSpec{.account = account->account, .transfer = std::nullopt, .folder = folder};
  select_only(app, id);
  if (start) {
    start_download(app, id, true);
  } else {
    queue_for_later(app, id);
  }
  app.dirty = true;
}

void start_debrid_download(App& app, ListEntry& entry, bool open_window) {
  store::Item& item = entry.item;
  if (app.runtime == nullptr) {
    fail_job_start(app, item, "no runtime to run downloads on");
    return;
  }
  const std::string magnet = magnet_of(entry);
  // Either one is enough: a recorded transfer can be continued without the link, and a link can
  // begin a new transfer.
  if (magnet.empty() && !item.remote->transfer) {
    fail_job_start(app, item, std::string(i18n::tr(kNoMagnet)));
    return;
  }
  // The request below reads the poll interval and the registry through app.debrid, so the state
  // has to exist by here.
  if (!app.debrid) app_debrid::apply_debrid_settings(app);
  auto setup = intake_url(app, item.url, std::nullopt, entry.hand_off ? *entry.hand_off : ipc::LaunchRequest{}, true);
  // Set before the options are moved into the request; a later change to `setup` would not reach
  // the job.
  setup.options.speed_limit = global_limit_value(app.settings);
  debrid_torrents::TransferRequest request{.options = std::move(setup.options),
                                           .address = magnet,
                                           .folder = item.remote->folder,
                                           .transfer = item.remote->transfer,
                                           .poll_interval = app.debrid->transfer_poll,
                                           .account = item.remote->account};
  auto job = std::make_shared<debrid_torrents::TransferJob>(
      debrid_torrents::start_transfer_job(*app.runtime, *app.debrid->registry, std::move(request)));
  push_message(app, item, item.remote->transfer ? "Resumed" : "Started");
  finish_job_start(app, entry, std::make_shared<RunningJob>(std::move(job)), item.downloaded, open_window);
}

void keep_transfer_id(App& app, ListEntry& entry) {
  if (!entry.job || !entry.job->job || !entry.item.remote) return;
  const auto* transfer = entry.job->job->transfer();
  if (transfer == nullptr) return;
  // A recorded id the service no longer knew is replaced by the one of the magnet sent again.
  auto id = debrid_torrents::transfer_id(*transfer);
  // The poll comes here repeatedly; leaving on an equal id keeps an unchanged transfer from
  // marking the App dirty each time.
  if (!id || entry.item.remote->transfer == id) return;
  entry.item.remote->transfer = std::move(id);
  app.dirty = true;
}

std::optional<debrid_torrents::ServiceStage> debrid_stage(const ListEntry& entry) {
  if (!entry.job || !entry.job->job) return std::nullopt;
  const auto* transfer = entry.job->job->transfer();
  if (transfer == nullptr) return std::nullopt;
  return debrid_torrents::service_stage(*transfer);
}

}  // namespace app
