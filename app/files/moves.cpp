#include "app/files/moves.h"

#include <system_error>
#include <thread>

#include "app/disk/destination.h"
#include "app/jobs/jobs.h"
#include "app/list/action_targets.h"
#include "texts/ui_language.h"

namespace app {
namespace {

bool can_move(const ListEntry& entry) {
  return !entry.job && (entry.item.status == store::DownloadStatus::complete || entry.item.downloaded == 0);
}

}  // namespace

void start_move(App& app, std::uint64_t id, const std::filesystem::path& new_path) {
  ListEntry* entry = find_entry(app, id);
  if (entry == nullptr || entry->job || same_path(entry->item.dest, new_path)) return;
  store::Item& item = entry->item;
  if (item.status == store::DownloadStatus::complete) {
    MoveJob move{.id = id, .to = new_path};
    try {
      std::thread([from = item.dest, to = new_path, outcome = move.outcome] {
        auto failure = move_file(from, to);
        std::lock_guard lock(outcome->lock);
        outcome->error = std::move(failure);
        outcome->done = true;
      }).detach();
    } catch (const std::system_error& e) {
      app.notice = Notice{.title = std::string(i18n::tr("Move/Rename")), .text = e.what()};
      return;
    }
    push_message(app, item, "Moving the file...");
    app.moves.push_back(std::move(move));
    return;
  }
  if (item.downloaded == 0) {
    set_destination(item, new_path);
    app.dirty = true;
  }
}

std::optional<std::filesystem::path> start_move_many(App& app, const std::vector<std::uint64_t>& ids) {
  for (const auto id : ids) {
    const ListEntry* entry = find_entry(app, id);
    if (entry == nullptr || !can_move(*entry)) continue;
    app.move_many = ids;
    const auto folder = entry->item.dest.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
  }
  app.notice = Notice{.title = std::string(i18n::tr("Move/Rename")),
                      .text = std::string(i18n::tr("Only a finished download, or one not started yet, can be moved. "
                                                   "Stop it and finish it first."))};
  return std::nullopt;
}

void move_many_to(App& app, const std::filesystem::path& folder) {
  const auto ids = std::exchange(app.move_many, {});
  for (const auto id : ids) {
    const ListEntry* entry = find_entry(app, id);
    if (entry == nullptr || !can_move(*entry) || !entry->item.dest.has_filename()) continue;
    start_move(app, id, folder / entry->item.dest.filename());
  }
}

}  // namespace app
