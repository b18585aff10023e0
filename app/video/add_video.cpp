/*
 * Turns a request from the video window into rows of the app's download list. Both entry points
 * parse the address, add an item under a free file name, attach the yt-dlp selector and subtitle
 * choice to the new row, select it, then start it or keep it for later and mark the app dirty. A
 * single video takes its name against the rows' held targets, while a playlist draws all its names
 * from one batch.
 */
#include "app/video/add_video.h"

#include <chrono>
#include <cstdio>

#include "app/app.h"
#include "app/jobs/jobs.h"
#include "app/list/held_targets.h"
#include "app/list/list_ops.h"
#include "app/queues/queue_pick.h"
#include "core/lower_case.h"
#include "core/url.h"
#include "engine/files/naming.h"

namespace app {
namespace {

namespace fs = std::filesystem;

// The names the downloads of the list aimed at `folder` take there, in lower case.
naming::NameBatch taken_in(const App& app, const fs::path& folder) {
  // Folders are compared after lexical normalisation, so "videos/./talks" and "videos/talks" count
  // as one; the disk is not asked, so two paths joined only by a link stay different.
  std::vector<std::string> listed;
  for (const ListEntry& entry : app.items) {
    if (entry.item.dest.parent_path().lexically_normal() == folder.lexically_normal()) {
      listed.push_back(utf8::to_lower(entry.item.dest.filename().string()));
    }
  }
  return naming::NameBatch(folder, listed);
}

// Runs right after add_item, whose request has no field for the selector or subtitles. It looks
// the row up by id and does nothing when there is none.
void give_video_part(App& app, std::uint64_t id, const std::string& selector, const settings::Subs& subs) {
  if (ListEntry* entry = find_entry(app, id)) {
    entry->item.video = store::VideoSpec{.selector = selector, .subs = subs};
    entry->item.name_from_url = false;
  }
}

}  // namespace

std::optional<std::uint64_t> add_video(App& app, const VideoAddRequest& request) {
  const auto address = url::Url::parse(request.page);
  // Parsed before anything is added, so a bad address leaves the list, the selection and the dirty
  // flag as they were.
  if (!address) return std::nullopt;
  const std::string name = naming::sanitize_file_name(request.file_name);
  const std::uint64_t id = add_item(app, AddRequest{.address = *address,
                                                    .target = naming::target_path(request.folder, name, held_by_rows(app)),
                                                    .category = settings::BuiltinCategory::video,
                                                    .size = request.size,
                                                    .hand_off = request.hand_off,
                                                    .source = "from a page (yt-dlp)"});
  give_video_part(app, id, request.selector, request.subs);
  select_only(app, id);
  if (request.start_now) {
    start_download(app, id, true);
  } else {
    const std::uint64_t ids[] = {id};
    download_later(app, ids, false);
  }
  app.dirty = true;
  return id;
}

std::vector<std::uint64_t> add_playlist(App& app, const PlaylistAddRequest& request) {
  const auto began = std::chrono::steady_clock::now();
  naming::NameBatch taken = taken_in(app, request.folder);
  std::vector<std::uint64_t> ids;
  for (const playlist::PlaylistEntry& entry : request.entries) {
    const auto address = url::Url::parse(entry.address);
    // A skipped entry leaves no gap in the result, so the returned ids need not line up with
    // request.entries by index.
    if (!address) continue;
    // The extension is joined on after the title is cleaned: the title "Talk" with "mp4" gives
    // "Talk.mp4".
    const std::string name = naming::sanitize_file_name(entry.title) + "." + request.extension;
    const std::uint64_t id = add_item(app, AddRequest{.address = *address,
                                                      .target = naming::batch_free_name(taken, name),
                                                      .category = settings::BuiltinCategory::video,
                                                      .hand_off = request.hand_off,
                                                      .source = "from a playlist (yt-dlp)"});
    give_video_part(app, id, request.selector, request.subs);
    ids.push_back(id);
  }
  // Needed before ids.front(), which is undefined on an empty vector; nothing was added, so the
  // app is not marked dirty either.
  if (ids.empty()) return ids;
  select_only(app, ids.front());
  // A playlist starts through the first queue, behind the items already there. Without a queue
  // even start_now falls through to download_later.
  if (request.start_now && !app.queues.empty()) {
    auto& queued = app.queues.front().items;
    queued.insert(queued.end(), ids.begin(), ids.end());
    start_queue(app, 0);
  } else {
    download_later(app, ids, false);
  }
  app.dirty = true;
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
  std::fprintf(stderr, "playlist: %zu downloads added in %lld ms\n", ids.size(), static_cast<long long>(took.count()));
  return ids;
}

}  // namespace app
