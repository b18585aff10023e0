#include "app/files/moves.h"
#include "app/slots/window_slots.h"

#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "app/actions/sliced_commands.h"
#include "app/disk/destination.h"
#include "app/jobs/jobs.h"
#include "app/list/action_targets.h"
#include "app/torrent/torrent_move.h"
#include "texts/ui_language.h"

namespace app {
namespace {

bool can_move(const ListEntry& entry) {
  return !entry.job && (entry.item.status == store::DownloadStatus::complete || entry.item.downloaded == 0);
}

}  // namespace

namespace {

using FileMove = SlicedCommand::FileToMove;

// The moves in order, one after the other, on one worker thread. Each outcome is told as its move
// ends, so the list follows the worker; without a thread each is told the failure.
void run_moves(App& app, std::vector<FileMove> moves) {
  if (moves.empty()) return;
  const auto work = [](std::vector<FileMove>& list) {
    for (FileMove& m : list) {
      auto failure = move_file(m.from, m.to);
      const std::lock_guard lock(m.outcome->lock);
      m.outcome->error = std::move(failure);
      m.outcome->done = true;
    }
  };
  try {
    std::thread([work, list = moves]() mutable { work(list); }).detach();
  } catch (const std::system_error& e) {
    for (FileMove& m : moves) {
      const std::lock_guard lock(m.outcome->lock);
      m.outcome->error = e.what();
      m.outcome->done = true;
    }
    app.repaint_at = app.clocks.steady();
  }
}

// Moves the download to `new_path`: a finished file joins `files` (moved on a worker), one not
// started takes the new target at once.
void move_one(App& app, std::uint64_t id, const std::filesystem::path& new_path, std::vector<FileMove>& files) {
  ListEntry* entry = find_entry(app, id);
  if (entry == nullptr || entry->job || same_path(entry->item.dest, new_path)) return;
  store::Item& item = entry->item;
  // A torrent's files move with the folder it is kept with, which the session is told of.
  if (item.torrent) {
    torrents::start_torrent_move(app, id, new_path);
    return;
  }
  if (item.status == store::DownloadStatus::complete) {
    MoveJob move{.id = id, .to = new_path};
    files.push_back(FileMove{.from = item.dest, .to = new_path, .outcome = move.outcome});
    push_message(app, item, "Moving the file...");
    app.moves.push_back(std::move(move));
    return;
  }
  if (item.downloaded == 0) {
    set_destination(app, item, new_path);
    app.dirty = true;
  }
}

}  // namespace

void start_move(App& app, std::uint64_t id, const std::filesystem::path& new_path) {
  std::vector<FileMove> files;
  move_one(app, id, new_path, files);
  run_moves(app, std::move(files));
}

std::optional<std::filesystem::path> start_move_many(App& app, const std::vector<std::uint64_t>& ids) {
  for (const auto id : ids) {
    const ListEntry* entry = find_entry(app, id);
    if (entry == nullptr || !can_move(*entry)) continue;
    app.move_many = ids;
    const auto folder = entry->item.dest.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
  }
  app.slots->notice = Notice{.title = std::string(i18n::tr("Move/Rename")),
                      .text = std::string(i18n::tr("Only a finished download, or one not started yet, can be moved. "
                                                   "Stop it and finish it first."))};
  return std::nullopt;
}

void move_many_to(App& app, const std::filesystem::path& folder) {
  // However many there are, they move a slice per step, and their files on one worker at the end.
  start_sliced(app, SlicedCommand{.kind = SlicedCommand::Kind::move, .ids = std::exchange(app.move_many, {}), .folder = folder});
}

void move_one_of_many(App& app, SlicedCommand& command, std::uint64_t id) {
  const ListEntry* entry = find_entry(app, id);
  if (entry == nullptr || !can_move(*entry) || !entry->item.dest.has_filename()) return;
  move_one(app, id, command.folder / entry->item.dest.filename(), command.files);
}

void finish_moves_of_many(App& app, SlicedCommand& command) { run_moves(app, std::exchange(command.files, {})); }

}  // namespace app
