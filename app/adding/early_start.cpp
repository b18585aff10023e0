#include "app/adding/early_start.h"
#include "app/slots/window_slots.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include "app/adding/file_info_ops.h"
#include "app/adding/overwrite_duplicate.h"
#include "app/extract/extract_finished.h"
#include "app/files/folder_check.h"
#include "app/disk/destination.h"
#include "app/list/held_targets.h"
#include "app/jobs/jobs.h"
#include "app/list/list_ops.h"
#include "app/progress/complete_dialogs.h"
#include "app/queues/queue_pick.h"
#include "app/step/logic_step.h"
#include "core/log.h"
#include "core/white_space.h"
#include "store/store_file.h"

namespace app {
namespace {

namespace fs = std::filesystem;

bool same_target(const fs::path& a, const fs::path& b) { return a.lexically_normal() == b.lexically_normal(); }

// Stops the download's job (if it runs) and leaves the rest to the retarget list.
void stop_for_retarget(App& app, std::uint64_t id, std::optional<fs::path> to, bool restart) {
  if (ListEntry* entry = find_entry(app, id); entry != nullptr && entry->job) {
    stop_job(*entry);
    app.user_stopped.insert(id);
  }
  app.retargets.push_back(Retarget{.id = id, .to = std::move(to), .restart = restart});
}

// Beside the list: the target of the early start under way, if any ("downloads.early-start").
std::optional<fs::path> early_note_path() {
  const auto list = store::downloads_path();
  if (!list) return std::nullopt;
  return list->parent_path() / (list->stem().string() + ".early-start");
}

void note_early_start(const fs::path& target) {
  const auto note = early_note_path();
  if (!note) return;
  // A plain write: what it guards against is the program's own end, after which the system still
  // writes what the file was given.
  std::ofstream out(*note, std::ios::binary | std::ios::trunc);
  out << target.string();
  if (!out) logging::get("zarodownload::app").warn("cannot note the early start in {}", note->string());
}

void forget_early_start() {
  const auto note = early_note_path();
  if (!note) return;
  std::error_code ec;
  fs::remove(*note, ec);
}

}  // namespace

void clear_left_early_start(const App& app) {
  const auto note = early_note_path();
  if (!note) return;
  std::ifstream in(*note, std::ios::binary);
  if (!in) return;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  forget_early_start();
  const fs::path target(text);
  if (text.empty() || !target.is_absolute()) return;
  const bool named = std::any_of(app.items.begin(), app.items.end(),
                                 [&](const ListEntry& e) { return same_target(e.item.dest, target); });
  if (named) return;
  logging::get("zarodownload::app").info("removing what the unfinished early start of {} left", target.string());
  delete_download_files(target, false);
}

void start_early(App& app, FileInfoWindow& window) {
  if (!app.settings.start_immediately || window.started_id || !window.form) return;
  const FileInfoForm& form = *window.form;
  if (form.address_invalid || !form.outcome || !form.outcome->has_value()) return;
  // A Save As being typed names no file yet ("~", "/srv/" on the way to a name in them).
  if (form.save_as_typed_at) {
    const auto quiet = app.clocks.steady() - *form.save_as_typed_at;
    if (quiet < kTypingPause) {
      // In steps short enough to be frames: a longer wish only wakes the App's step, not this window.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(kTypingPause - quiet);
      request_repaint(app, std::min(left, std::chrono::milliseconds(250)));
      return;
    }
  }
  const std::string_view text = white_space::trim(form.save_as_text);
  if (text.empty() || text.back() == '/' || text.back() == '\\') return;
  const fs::path target = file_info_target(window);
  std::error_code ec;
  if (target.filename().empty() || !fs::is_directory(target.parent_path(), ec)) return;
  // Save As naming a folder is no file in it; not known yet: asked again shortly.
  const launch::FolderAnswer folder = launch::folder_exists_check(
      form.folder_check, target, false, app.wake, std::chrono::milliseconds(1000), std::chrono::milliseconds(50));
  if (folder == launch::FolderAnswer::NotKnownYet) request_repaint(app, std::chrono::milliseconds(100));
  if (folder != launch::FolderAnswer::No) return;
  const ipc::LaunchRequest& hand_off = window.request.hand_off;
  const bool from_browser = hand_off.referer.has_value() || hand_off.cookies.has_value();
  const std::uint64_t id = add_item(app, AddRequest{.address = window.request.address,
                                                    .target = target,
                                                    .category = window.category,
                                                    .description = window.description,
                                                    .size = (*form.outcome)->size,
                                                    .login = window.login,
                                                    .hand_off = hand_off,
                                                    .source = from_browser ? "from the browser" : window.request.source});
  ListEntry* entry = find_entry(app, id);
  entry->item.direct = window.direct;
  entry->transient = true;  // not in the list file until the window keeps it
  window.started_id = id;
  note_early_start(target);
  if ((*form.outcome)->kept) app.pending_states[id] = (*form.outcome)->kept;
  start_download(app, id, false);
}

void drop_outdated_start(App& app, FileInfoWindow& window) {
  if (!window.started_id) return;
  const ListEntry* entry = find_entry(app, *window.started_id);
  if (entry != nullptr && entry->item.url == window.request.address && entry->item.direct == window.direct) return;
  stop_for_retarget(app, *window.started_id, std::nullopt, false);
  window.started_id.reset();
}

void finish_started(App& app, FileInfoWindow& window, std::optional<FileInfoChoice> accepted) {
  const std::uint64_t id = *window.started_id;
  forget_early_start();
  if (!accepted) {
    stop_for_retarget(app, id, std::nullopt, false);
    return;
  }
  ListEntry* entry = find_entry(app, id);
  if (entry == nullptr) return;
  entry->transient = false;
  app.unrecorded_adds.push_back(id);  // kept now: on disk at once, as any confirmed download
  entry->item.category = window.category;
  entry->item.description = window.description;
  select_only(app, id);
  const fs::path target = file_info_target(window);
  const bool start = *accepted == FileInfoChoice::start;
  if (same_target(entry->item.dest, target)) {
    // Later is not now: the early start stops where it is and the queue fetches the rest. One
    // that had already fetched the whole file gives it back, so the queue fetches it then.
    if (!start && (entry->job || entry->item.status == store::DownloadStatus::complete)) {
      if (entry->job) {
        stop_job(*entry);
        app.user_stopped.insert(id);
      }
      app.retargets.push_back(Retarget{.id = id, .to = target, .restart = false, .only_finished = true});
    }
    if (start && entry->item.status != store::DownloadStatus::complete) {
      if (!entry->job) {
        start_download(app, id, true);
      } else if (std::none_of(app.slots->progress_windows.begin(), app.slots->progress_windows.end(),
                              [&](const ProgressWindow& w) { return w.id == id; })) {
        app.slots->progress_windows.push_back(ProgressWindow{.id = id, .show_complete = app.settings.show_complete});
      }
    } else if (start) {
      // Finished while the window was open: what waited for the window's answer follows now.
      extract_finished(app, std::span<const std::uint64_t>(&id, 1), true);
      if (app.settings.show_complete) open_complete_dialog(app, *entry);
    }
  } else {
    stop_for_retarget(app, id, target, start);
  }
  if (!start) download_later(app, std::span<const std::uint64_t>(&id, 1), false);
  settle_overwrite(app, id, window.request.overwrites, !window.save_as_changed);
  app.dirty = true;
}

void keep_early_start(App& app, FileInfoWindow& window) {
  if (!window.started_id) return;
  ListEntry* entry = find_entry(app, *window.started_id);
  if (entry == nullptr || !entry->transient) return;
  forget_early_start();
  entry->transient = false;
  entry->item.category = window.category;
  entry->item.description = window.description;
  const std::uint64_t id = entry->item.id;
  if (entry->item.status != store::DownloadStatus::complete && !app.queues.empty() &&
      std::ranges::find(app.queues[0].items, id) == app.queues[0].items.end())
    app.queues[0].items.push_back(id);
}

void run_retargets(App& app) {
  std::vector<Retarget> waiting;
  for (Retarget& r : std::exchange(app.retargets, {})) {
    ListEntry* entry = find_entry(app, r.id);
    if (entry == nullptr) continue;
    if (entry->job) {
      waiting.push_back(std::move(r));
      continue;
    }
    const bool complete = entry->item.status == store::DownloadStatus::complete;
    if (r.only_finished && !complete) continue;
    if (!r.to) {
      remove_with_files(app, r.id);
    } else {
      delete_download_files(entry->item.dest, complete);
      entry->item.dest = *r.to;
      entry->item.file_name = r.to->filename().string();
      note_held_target(app, entry->item);
      entry->item.downloaded = 0;
      entry->item.status = store::DownloadStatus::stopped;
      app.user_stopped.erase(r.id);
      if (r.restart) start_download(app, r.id, true);
    }
    app.dirty = true;
  }
  app.retargets = std::move(waiting);
}

}  // namespace app
