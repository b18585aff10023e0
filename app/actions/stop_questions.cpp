/*
 * Stands between a user's stop and the function that carries it out. Each entry point gathers the
 * ids its stop would reach, narrows them with unresumable_running and passes the result to
 * ask_before_stop. If that fills the confirm slot it returns true, and the caller leaves without
 * stopping anything. Otherwise the stop goes ahead in the same call, except for an exit, where the
 * false result lets the caller go on.
 */
#include "app/actions/stop_questions.h"
#include "app/slots/window_slots.h"

#include <string>

#include "app/actions/download_actions.h"
#include "app/jobs/jobs.h"
#include "app/list/list_ops.h"
#include "i18n/placeholders.h"
#include "texts/ui_language.h"

namespace app {
namespace {

// At most three names, each in quotes; "..." after them when there are more.
std::string quoted_names(const App& app, const std::vector<std::uint64_t>& ids) {
  std::string names;
  for (std::size_t i = 0; i < ids.size() && i < 3; ++i) {
    const ListEntry* entry = find_entry(app, ids[i]);
    if (entry == nullptr) continue;
    if (!names.empty()) names += ", ";
    names += "\"" + entry->item.file_name + "\"";
  }
  // Counts the ids, not the names written: four ids give "a", "b", "c", ... and three give no
  // dots.
  if (ids.size() > 3) names += ", ...";
  return names;
}

// The question `asked` (its title, step and targets) for the downloads `losing`, or nothing when
// there are none.
bool ask_before_stop(App& app, const std::vector<std::uint64_t>& losing, ConfirmRequest asked, std::string_view question) {
  // An empty list leaves the confirm slot untouched, and the false result tells the caller to act
  // now.
  if (losing.empty()) return false;
  asked.message = intl::fill_placeholders(question, {{"names", quoted_names(app, losing)}});
  app.slots->confirm = std::move(asked);
  return true;
}

std::vector<std::uint64_t> running_ids(const App& app) {
  std::vector<std::uint64_t> ids;
  for (const ListEntry& entry : app.items)
    if (entry.job) ids.push_back(entry.item.id);
  return ids;
}

}  // namespace

std::vector<std::uint64_t> unresumable_running(const App& app, std::span<const std::uint64_t> ids) {
  std::vector<std::uint64_t> losing;
  for (const std::uint64_t id : ids) {
    const ListEntry* entry = find_entry(app, id);
    if (entry == nullptr || !entry->job || entry->item.torrent) continue;
    // At 0 bytes a restart costs nothing, so only a download with at least one byte is listed.
    // Torrents were passed over above, whatever their resumable says.
    if (entry->item.resumable == false && entry->item.downloaded > 0) losing.push_back(id);
  }
  return losing;
}

void pause_downloads(App& app, std::span<const std::uint64_t> ids) {
  // The targets are all the ids given, while the message names only the losing ones. They are
  // copied because the question outlives this call and the span owns nothing.
  if (ask_before_stop(
          app, unresumable_running(app, ids),
          ConfirmRequest{.title = "Pause", .step = ConfirmRequest::Step::pause, .targets = {ids.begin(), ids.end()}},
          i18n::tr("The server can't send parts of the file, so it can't be resumed: {names} would start again "
                   "from the beginning. Pause anyway?"))) {
    return;
  }
  stop_downloads(app, ids);
}

void pause_all(App& app) {
  const std::vector<std::uint64_t> running = running_ids(app);
  if (ask_before_stop(app, unresumable_running(app, running),
                      ConfirmRequest{.title = "Stop All", .step = ConfirmRequest::Step::stop_all},
                      i18n::tr("The server can't send parts of the file, so it can't be resumed: {names} would start "
                               "again from the beginning. Stop all downloads anyway?"))) {
    return;
  }
  stop_all(app);
}

void stop_queue_asking(App& app, std::size_t queue_index) {
  // Must come before the queue is indexed below: with three queues, 2 is the last index that gets
  // through.
  if (queue_index >= app.queues.size()) return;
  if (ask_before_stop(app, unresumable_running(app, app.queues[queue_index].items),
                      ConfirmRequest{.title = "Stop", .step = ConfirmRequest::Step::stop_queue, .target = queue_index},
                      i18n::tr("The server can't send parts of the file, so it can't be resumed: {names} would start "
                               "again from the beginning. Stop the queue anyway?"))) {
    return;
  }
  stop_queue(app, queue_index);
}

bool ask_before_exit(App& app) {
  // After a Yes the same downloads may still be running, so without exit_confirmed the question
  // would come up again and hold back the exit.
  if (app.exit_confirmed || app.headless) return false;
  const std::vector<std::uint64_t> running = running_ids(app);
  return ask_before_stop(app, unresumable_running(app, running),
                         ConfirmRequest{.title = "Exit", .step = ConfirmRequest::Step::exit},
                         i18n::tr("The server can't send parts of the file, so it can't be resumed: {names} would "
                                  "start again from the beginning. Exit anyway?"));
}

}  // namespace app
