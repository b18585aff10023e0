#include "app/torrent/torrent_move.h"
#include "app/slots/window_slots.h"

#include "app/disk/destination.h"
#include "app/jobs/jobs.h"
#include "app/torrent/torrent_files_removal.h"
#include "app/torrent/torrent_intake.h"
#include "app/torrent/torrents_state.h"
#include "errors/error_texts.h"
#include "i18n/placeholders.h"
#include "texts/ui_language.h"
#include "torrent/torrent_source.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>

#include <algorithm>
#include <system_error>
#include <utility>
#include <vector>

namespace torrents {

namespace fs = std::filesystem;

namespace {

std::string system_text(int error) { return std::error_code(error, std::generic_category()).message(); }

// The path without a trailing separator, its "." and ".." resolved as written.
fs::path plain(const fs::path& path) {
  fs::path out = path.lexically_normal();
  if (!out.has_filename() && out.has_parent_path() && out != out.root_path()) out = out.parent_path();
  return out;
}

// A torrent of its own folder: the list's target is that folder.
bool owns_its_folder(const store::Item& item) { return plain(item.dest) == plain(item.torrent->folder); }

std::optional<std::string> read_kept_bytes(const std::string& hash) {
  const auto folder = torrents_folder();
  const auto kept = folder ? kept_torrent_path(*folder, hash) : std::nullopt;
  if (!kept) return std::nullopt;
  auto bytes = torrent::read_torrent_file(*kept);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

// Folders under `to` made for the move that it left empty go again, deepest first.
void remove_made_folders(std::vector<fs::path> made) {
  std::ranges::sort(made, [](const fs::path& a, const fs::path& b) {
    return std::distance(a.begin(), a.end()) > std::distance(b.begin(), b.end());
  });
  for (const auto& folder : made) {
    std::error_code ec;
    if (fs::is_empty(folder, ec)) fs::remove(folder, ec);
  }
}

// The torrent's own folder moved to another file system, file by file: the torrent's files on disk
// and its part file go to the same places under `to`, then its folders left empty go. A file that
// can't move brings back those moved before it.
std::optional<std::string> move_files_across(const store::TorrentSpec& spec, const fs::path& to) {
  const auto bytes = read_kept_bytes(spec.hash);
  const auto files = bytes ? torrent_files_on_disk(spec, *bytes) : std::nullopt;
  if (!files) return std::string(i18n::tr("the .torrent file kept for it is gone"));
  std::vector<std::pair<fs::path, fs::path>> moved;
  std::vector<fs::path> made;
  std::optional<std::string> failure;
  for (const auto& from : files->files) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(from, ec))) continue;
    const fs::path target = to / from.lexically_relative(spec.folder);
    for (auto parent = target.parent_path(); !fs::exists(parent, ec); parent = parent.parent_path()) made.push_back(parent);
    fs::create_directories(target.parent_path(), ec);
    if (ec) {
      failure = ec.message();
      break;
    }
    if (auto error = app::move_file(from, target)) {
      failure = std::move(error);
      break;
    }
    moved.emplace_back(from, target);
  }
  if (failure) {
    for (const auto& [from, target] : moved) (void)app::move_file(target, from);
    remove_made_folders(std::move(made));
    return failure;
  }
  (void)delete_torrent_files(TorrentFilesOnDisk{.files = {}, .folders = files->folders});
  return std::nullopt;
}

// The move of a finished torrent's files that no session holds.
std::optional<std::string> move_on_disk(const store::TorrentSpec& spec, bool own_folder, const fs::path& from,
                                        const fs::path& to, const fs::path& folder) {
  if (!own_folder) {
    if (auto failure = app::move_file(from, to)) return failure;
    // The engine's hidden part file lies beside the one file: it holds nothing the file needs, but
    // it goes along rather than stay behind.
    const auto part_file = torrent_part_file(spec, read_kept_bytes(spec.hash));
    std::error_code ec;
    if (part_file && fs::is_regular_file(fs::symlink_status(*part_file, ec))) {
      (void)app::move_file(*part_file, folder / part_file->filename());
    }
    return std::nullopt;
  }
  // The folder in one rename, with whatever else the user keeps in it; never over one there.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return std::nullopt;
  const int error = errno;
  if (error != EXDEV && error != EINVAL && error != ENOSYS) return system_text(error);
  return move_files_across(spec, to);
}

// After a move the engine could not finish: it leaves the files it had copied to another file
// system there. Those whose originals are still in place go, and the folders the move made with
// them; `to` was not there before the move.
void drop_copies_left(const store::TorrentSpec& spec, bool own_folder, const fs::path& from, const fs::path& to,
                      const fs::path& folder) {
  std::error_code ec;
  const auto copy_of = [&](const fs::path& copy, const fs::path& original) {
    if (fs::is_regular_file(fs::symlink_status(copy, ec)) && fs::exists(fs::symlink_status(original, ec))) fs::remove(copy, ec);
  };
  const auto bytes = read_kept_bytes(spec.hash);
  if (const auto part_file = torrent_part_file(spec, bytes); part_file && !own_folder) {
    copy_of(folder / part_file->filename(), *part_file);
  }
  if (!own_folder) {
    copy_of(to, from);
    return;
  }
  store::TorrentSpec moved = spec;
  moved.folder = to;
  const auto files = bytes ? torrent_files_on_disk(moved, *bytes) : std::nullopt;
  if (!files) return;
  for (const auto& copy : files->files) copy_of(copy, from / copy.lexically_relative(to));
  (void)delete_torrent_files(TorrentFilesOnDisk{.files = {}, .folders = files->folders});
}

std::optional<std::string> move_torrent(TorrentsState& state, const std::set<std::string>& keep,
                                        const store::TorrentSpec& spec, bool own_folder, const fs::path& from,
                                        const fs::path& to, const fs::path& folder) {
  std::error_code ec;
  if (fs::exists(fs::symlink_status(to, ec))) return system_text(EEXIST);
  if (!fs::exists(fs::symlink_status(from, ec))) return system_text(ENOENT);
  // The session started, as a recheck starts it: one that shares the torrent on holds it, kept
  // from an earlier run.
  auto session = state.start_session(keep);
  if (!session) return std::move(session.error());
  if (!(*session)->has_torrent(spec.hash)) return move_on_disk(spec, own_folder, from, to, folder);
  if (auto moved = (*session)->move_storage(spec.hash, folder); !moved) {
    drop_copies_left(spec, own_folder, from, to, folder);
    return errors::torrent_error_text(moved.error());
  }
  // The engine moves the files out of the torrent's own folder, which stays behind, empty.
  if (own_folder) {
    if (fs::is_empty(from, ec)) fs::remove(from, ec);
  }
  return std::nullopt;
}

}  // namespace

std::expected<fs::path, std::string> folder_after_move(const store::Item& item, const fs::path& to) {
  if (owns_its_folder(item)) return to;
  if (plain(item.dest).parent_path() == plain(item.torrent->folder) && to.filename() == item.dest.filename()) {
    return to.parent_path();
  }
  return std::unexpected(std::string(
      i18n::tr("The file of a torrent keeps the name and place the torrent gives it: it can be moved to another "
               "folder, but not renamed.")));
}

void start_torrent_move(app::App& app, std::uint64_t id, const fs::path& to) {
  app::ListEntry* entry = app::find_entry(app, id);
  if (entry == nullptr || entry->job || !entry->item.torrent) return;
  store::Item& item = entry->item;
  const bool finished = item.status == store::DownloadStatus::complete;
  if (!finished && item.downloaded != 0) return;
  const auto refuse = [&](std::string text) {
    app.slots->notice = app::Notice{.title = std::string(i18n::tr("Move/Rename")), .text = std::move(text)};
  };
  ensure_torrents(app);
  const auto& spec = *item.torrent;
  if (app.torrents->is_pending(spec.hash)) {
    refuse(std::string(i18n::tr("The torrent is being checked or changed. Move it once that has ended.")));
    return;
  }
  // Another row of the same torrent finds its files where the session keeps this one's: moved for
  // one row, they would leave the other's place with it.
  const auto twin = std::ranges::find_if(app.items, [&](const app::ListEntry& other) {
    return other.item.id != id && other.item.torrent && other.item.torrent->hash == spec.hash;
  });
  if (twin != app.items.end()) {
    refuse(intl::fill_placeholders(i18n::tr("The files of this torrent are also those of \"{name}\" in the list: they "
                                            "can't be moved for one of the two downloads alone."),
                                   {{"name", twin->item.file_name}}));
    return;
  }
  auto folder = folder_after_move(item, to);
  if (!folder) {
    refuse(std::move(folder.error()));
    return;
  }
  if (!finished) {
    // Nothing on disk yet: the download starts in the new folder (a session that holds the torrent
    // from a start that got nothing is told at the next start).
    app::set_destination(app, item, to);
    item.torrent->folder = std::move(*folder);
    app.dirty = true;
    return;
  }
  app::MoveJob move{.id = id, .to = to, .torrent_folder = *folder};
  app.torrents->mark_pending(spec.hash, true);
  app.torrents->post([state = app.torrents, keep = torrents_to_keep(app), spec, own = owns_its_folder(item),
                      from = item.dest, to, folder = *folder, outcome = move.outcome] {
    auto failure = move_torrent(*state, keep, spec, own, from, to, folder);
    state->mark_pending(spec.hash, false);
    const std::lock_guard lock(outcome->lock);
    outcome->error = std::move(failure);
    outcome->done = true;
  });
  app::push_message(app, item, "Moving the file...");
  app.moves.push_back(std::move(move));
}

}  // namespace torrents
