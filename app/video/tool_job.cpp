/*
 * Starts yt-dlp or gallery-dl for a list row and translates the running job's status into the
 * engine's progress and result shapes. A start finds the installed program, launches it and hands
 * the job, wrapped as a ToolJob, to finish_job_start; a missing program or a failed launch goes to
 * fail_job_start instead. The wrappers hold nothing but the job: each snapshot or result call
 * reads its status afresh and passes it to the two converters at the end.
 */
#include "app/video/tool_job.h"
#include "errors/error_texts.h"

#include "app/app.h"
#include "app/slots/window_slots.h"
#include "app/disk/destination.h"
#include "app/jobs/jobs.h"
#include "app/jobs/running_job.h"
#include "app/list/held_targets.h"
#include "i18n/placeholders.h"
#include "engine/files/naming.h"
#include "engine/files/state.h"
#include "tools/gallery/gallery_job.h"
#include "tools/registry/registry.h"
#include "tools/video/run_files.h"
#include "tools/video/video_job.h"

#include <fmt/format.h>

#include <algorithm>

namespace app {
namespace {

namespace fs = std::filesystem;

// Owns the video job: destroying the wrapper stops the run, so the job lasts only as long as the
// last shared pointer to it.
class VideoToolJob final : public ToolJob {
 public:
  explicit VideoToolJob(video::VideoJob job) : job_(std::move(job)) {}
  ~VideoToolJob() override { video::stop_video_job(job_); }
  download::DownloadProgress snapshot() const override {
    return progress_from_status(video::video_job_status(job_), true);
  }
  ToolResult result() const override { return result_from_status(video::video_job_status(job_), true); }
  void stop() const override { video::stop_video_job(job_); }

 private:
  video::VideoJob job_;
};

// Like the video wrapper, but passes false for with_path, so a gallery's files come from the
// status's file list alone.
class GalleryToolJob final : public ToolJob {
 public:
  explicit GalleryToolJob(gallery::GalleryJob job) : job_(std::move(job)) {}
  ~GalleryToolJob() override { gallery::stop_gallery_job(job_); }
  download::DownloadProgress snapshot() const override {
    return progress_from_status(gallery::snapshot(job_), false);
  }
  ToolResult result() const override { return result_from_status(gallery::snapshot(job_), false); }
  void stop() const override { gallery::stop_gallery_job(job_); }

 private:
  gallery::GalleryJob job_;
};

// Without a hand-off the request stays empty. The cookies travel twice, as the raw header and one
// by one with their domain, path and flags.
proc::PageRequest page_request(const ListEntry& entry) {
  proc::PageRequest page;
  if (!entry.hand_off) return page;
  const auto& h = *entry.hand_off;
  page.referrer = h.referer.value_or("");
  page.user_agent = h.user_agent.value_or("");
  page.cookie_header = h.cookies.value_or("");
  for (const auto& c : h.cookie_jar) {
    page.cookies.push_back({.name = c.name, .value = c.value, .domain = c.domain, .path = c.path,
                            .host_only = c.host_only, .secure = c.secure, .expires = c.expires});
  }
  return page;
}

// Keeps at most one window per download: an open one is left as it stands, and the current
// show_complete setting reaches new windows only.
void open_progress_window(App& app, std::uint64_t id) {
  if (std::none_of(app.slots->progress_windows.begin(), app.slots->progress_windows.end(),
                   [id](const ProgressWindow& w) { return w.id == id; }))
    app.slots->progress_windows.push_back(ProgressWindow{.id = id, .show_complete = app.settings.show_complete});
}

void start_video(App& app, ListEntry& entry, bool open_window) {
  auto& item = entry.item;
  // A stopped run left its part files for yt-dlp to go on with: the download keeps its name then.
  // Otherwise a fresh start never writes over a name that is taken, nor goes on with pieces another
  // run left for the name, nor takes a name another row of the list holds.
  const bool goes_on = item.downloaded != 0 && video::has_parts(item.dest);
  // Byte count and part files must both be there for the row to go on: 5000 bytes counted but no
  // parts left is a fresh start, and a taken name is then replaced. The new name is made in the
  // same folder from the row's file_name, so a destination without a parent folder is left alone.
  if (!goes_on && !item.dest.empty() && item.dest.has_parent_path() &&
      (naming::is_taken(item.dest) || !video::part_pieces(item.dest).empty() || held_by_a_row(app, item.dest, item.id)))
    set_destination(app, item, naming::target_path(item.dest.parent_path(), item.file_name, held_by_rows(app)));
  const auto tools = tools::tools_folder();
  const auto ytdlp = tools ? tools::installed_ytdlp(*tools) : std::nullopt;
  // No tools folder and no yt-dlp in it end the same way. This return comes before the progress
  // window is opened, while a failed launch further down still opens one.
  if (!ytdlp) {
    fail_job_start(app, item, std::string(i18n::tr("yt-dlp is not installed (Tasks → Download video from a page installs it)")));
    return;
  }
  // ytdlp is set only when tools holds a folder, so tools can be dereferenced here. ffmpeg is
  // optional: without it the job starts with no ffmpeg path.
  const auto ffmpeg = tools::installed_ffmpeg(*tools);
  const fs::path folder = item.dest.parent_path();
  std::error_code ec;
  if (!folder.empty()) fs::create_directories(folder, ec);
  // The stem drops only the last extension: "talk.part1.mp4" gives "talk.part1", while target_name
  // keeps the whole file name. An empty destination gives "video".
  const std::string name = item.dest.has_stem() ? item.dest.stem().string() : "video";
  const auto& subs = item.video->subs;
  auto job = video::start_video_job({.ytdlp = ytdlp->exe,
                                     .address = item.url.href(),
                                     .selector = item.video->selector,
                                     .folder = folder,
                                     .name = name,
                                     .target_name = item.dest.filename().string(),
                                     .limit = global_limit_value(app.settings),
                                     .ffmpeg = ffmpeg ? std::optional(ffmpeg->exe) : std::nullopt,
                                     .expected_size = item.size,
                                     .page = page_request(entry),
                                     .subs = {subs.langs, subs.automatic, subs.embed}});
  if (!job) {
    fail_job_start(app, item, errors::tool_run_error_text(job.error()));
  } else {
    push_shown_message(app, item,
                       intl::fill_placeholders(i18n::tr("Started with yt-dlp {version} ({format})"),
                                               {{"version", ytdlp->version}, {"format", item.video->selector}}));
    finish_job_start(app, entry, std::make_shared<RunningJob>(std::make_shared<VideoToolJob>(std::move(*job))),
                     item.downloaded, false);
  }
  if (open_window) open_progress_window(app, item.id);
}

// Uses the destination as it is: unlike a video start, this neither looks for a free name nor
// creates the folder.
void start_gallery(App& app, ListEntry& entry, bool open_window) {
  auto& item = entry.item;
  const auto tools = tools::tools_folder();
  const auto gallery_dl = tools ? tools::installed_gallery_dl(*tools) : std::nullopt;
  if (!gallery_dl) {
    fail_job_start(app, item, std::string(i18n::tr("gallery-dl is not installed (Add URL with a gallery's address installs it)")));
    return;
  }
  auto job = gallery::run_gallery_dl(*gallery_dl, item.url.href(), item.dest,
                                     {.limit = item.gallery->limit, .rate = global_limit_value(app.settings)},
                                     page_request(entry));
  if (!job) {
    fail_job_start(app, item, errors::tool_run_error_text(job.error()));
  } else {
    push_shown_message(app, item, intl::fill_placeholders(i18n::tr("Started with gallery-dl {version}"),
                                                          {{"version", gallery_dl->version}}));
    // Cleared only after a launch that worked; on a failed one these lines leave the row's count
    // and size as they were.
    item.downloaded = 0;
    item.size.reset();
    finish_job_start(app, entry, std::make_shared<RunningJob>(std::make_shared<GalleryToolJob>(std::move(*job))), 0,
                     false);
  }
  if (open_window) open_progress_window(app, item.id);
}

}  // namespace

// Video is asked first, so a row with both parts starts as a video; a row with neither does
// nothing.
void start_tool_download(App& app, ListEntry& entry, bool open_window) {
  if (entry.item.video) {
    start_video(app, entry, open_window);
  } else if (entry.item.gallery) {
    start_gallery(app, entry, open_window);
  }
}

// The segment's cursor is capped but the byte count is not: 120 bytes of an estimated 100 give
// downloaded 120 and a segment with cursor 100 and end 100. An unknown total leaves the segments
// empty.
download::DownloadProgress progress_from_status(const video::JobStatus& status, bool with_path) {
  download::DownloadProgress p;
  p.downloaded = status.downloaded;
  p.size = status.total;
  // One segment over the estimated size, so the progress window draws the bar as for the engine.
  if (status.total)
    p.segments.push_back(state::SavedSegment{.start = 0, .cursor = std::min(status.downloaded, *status.total), .end = *status.total});
  // The number comes from the line's place in the log, so a line keeps it from one snapshot to the
  // next as long as the log only grows at its end.
  for (std::size_t i = 0; i < status.log.size(); ++i) {
    p.messages.push_back({.text = status.log[i].text, .seq = i + 1, .time = status.log[i].at});
  }
  if (const auto* done = std::get_if<video::Done>(&status.state)) {
    p.stage = download::DownloadStage::Complete;
    if (with_path) p.path = done->path;
  } else if (const auto* failed = std::get_if<video::Failed>(&status.state)) {
    p.stage = download::DownloadStage::Failed;
    p.error_text = failed->message;
  } else if (video::is_stopped(status.state)) {
    p.stage = download::DownloadStage::Stopped;
  } else {
    p.stage = download::DownloadStage::Downloading;
  }
  return p;
}

ToolResult result_from_status(const video::JobStatus& status, bool with_path) {
  ToolResult result;
  const auto* done = std::get_if<video::Done>(&status.state);
  if (done == nullptr) return result;
  // The final path goes in first, so a video's own file precedes the files listed in the status.
  if (with_path) result.files.push_back(done->path);
  result.files.insert(result.files.end(), status.files.begin(), status.files.end());
  for (const auto& issue : status.subtitles) {
    result.subtitles.push_back({.language = issue.name.empty() ? issue.lang : issue.name,
                                .reason = issue.reason,
                                .second_try = issue.separate_file});
  }
  return result;
}

}  // namespace app
