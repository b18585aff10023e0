/*
 * Plans a yt-dlp download, starts it on a detached thread and cleans up after it. start_video_job
 * checks the address, gets the request's extra arguments, lets plan_job build the command line and
 * hands everything to job_thread. The thread reserves the target name, runs the attempts in a work
 * folder, clears that folder according to the final state and signals its end last. The caller's
 * handle and the thread share the status, the process slot and the end signal, so either may
 * outlive the other.
 */
#include "tools/video/video_job.h"

#include "core/ascii.h"
#include "core/utf8.h"
#include "engine/files/naming.h"
#include "tools/process/command.h"
#include "tools/video/choices.h"
#include "tools/video/download_run.h"
#include "tools/video/run_files.h"
#include "tools/video/video_info.h"
#include "tools/video/video_runner.h"

#include <thread>

namespace video {
namespace {

namespace fs = std::filesystem;

// Two jobs for one target would share its work folder: a job waits this long for the name.
constexpr auto kNameWait = std::chrono::seconds(30);
// Also about the longest time a stop goes unnoticed while the job waits for its name.
constexpr auto kNamePoll = std::chrono::milliseconds(20);

// yt-dlp reads a per-cent sign in an output template as the start of a field, and a doubled one as
// the sign itself: "50% off" becomes "50%% off".
std::string escape_percent(std::string_view name) {
  std::string out;
  for (const char c : name) {
    out += c;
    if (c == '%') out += '%';
  }
  return out;
}

// Owned by the job's thread. The cookie file moves in here so that it outlasts the call that
// started the job and goes when the thread is done with it.
struct ThreadInput {
  RunnerInput runner;
  std::unique_ptr<proc::CookieFile> cookie_file;
  fs::path work;
  std::optional<fs::path> converted{};  // the sound file a conversion makes
};

// The test and the change happen under one lock, so a stop that comes first is not overwritten by
// a failure.
void fail_unless_stopped(SharedStatus& status, std::string message) {
  std::lock_guard lock(status.mu);
  if (is_running(status.status.state)) status.status.state = Failed{std::move(message)};
}

// The target reserved for the job. A job started again just after a stop finds the stopped one
// still clearing its work folder and waits for its end; nothing when the job was stopped meanwhile
// or the name stays held by another download of this process.
std::optional<naming::NameGuard> reserve_target(const fs::path& target, SharedStatus& status) {
  const auto until = std::chrono::steady_clock::now() + kNameWait;
  bool noted = false;
  for (;;) {
    if (auto guard = naming::reserve_name(target)) return guard;
    if (!is_running(copy_status(status).state)) return std::nullopt;
    if (std::chrono::steady_clock::now() >= until) {
      fail_unless_stopped(status, "already being downloaded: " + utf8::lossy(target.string()));
      return std::nullopt;
    }
    // std::exchange lets the note through on the first round only; without it each poll would add
    // a line to the log.
    if (!std::exchange(noted, true)) push_log(status, "Waiting for the other download of this file to end");
    std::this_thread::sleep_for(kNamePoll);
  }
}

// Whatever way the job goes, the cookie file is dropped before end->finish(), because a caller
// that waits for the end counts on the clean-up being over.
void job_thread(ThreadInput input, std::shared_ptr<SharedStatus> status, std::shared_ptr<ProcessSlot> slot,
                std::shared_ptr<JobEnd> end) {
  auto target = reserve_target(input.runner.target, *status);
  if (!target) {
    input.cookie_file.reset();
    end->finish();
    return;
  }
  std::error_code made;
  fs::create_directories(input.work, made);
  // Taken once the folder exists and before yt-dlp starts, so it lists what earlier runs left and
  // nothing of this one.
  const auto before = folder_names(input.work);
  RunFiles files;
  if (input.converted) files.add_output(*input.converted);
  try {
    if (made) {
      fail_unless_stopped(*status, "Cannot make the folder " + utf8::lossy(input.work.string()) + ": " + made.message());
    } else {
      run_video_job(input.runner, *status, *slot, files);
    }
  } catch (...) {
    // An exception that left the thread function would end the whole process, so it becomes a
    // failed state here. A job that was already stopped keeps its state.
    kill_slot_process(*slot);
    std::lock_guard lock(status->mu);
    if (is_running(status->status.state)) {
      status->status.speed = 0;
      status->status.state = Failed{"the video download stopped on an internal error"};
    }
  }
  // No process of the job may still be writing when the work folder is listed and cleared below.
  kill_slot_process(*slot);
  input.cookie_file.reset();
  // A stop is a pause: what yt-dlp continues stays for the next run, the rest the run made goes.
  const auto state = copy_status(*status).state;
  if (is_stopped(state)) {
    for (const auto& path : files.left_after_stop(input.work, before)) {
      std::error_code ec;
      fs::remove(path, ec);
    }
  }
  std::error_code ec;
  // The finished files have moved out: what is left in the work folder is the job's own. Else it
  // goes only when nothing is left in it to go on with.
  if (std::holds_alternative<Done>(state)) {
    fs::remove_all(input.work, ec);
  } else {
    // fs::remove deletes a folder only when it is empty. The error for one that still holds part
    // files lands in `ec` and is ignored on purpose: those files are what the next run continues.
    fs::remove(input.work, ec);
  }
  // The name is given up only after the clean-up, since a job waiting in reserve_target uses the
  // same work folder as soon as it gets the name. The end is signalled last, so a caller that
  // waited finds the name free.
  target.reset();
  end->finish();
}

}  // namespace

// For languages en and de, written as files with ffmpeg at hand, the result is --write-subs
// --sub-langs en,de --sub-format srt/best --convert-subs srt --ignore-errors. No languages give no
// arguments at all.
std::vector<std::string> subtitle_args(const Subs& subs, bool has_ffmpeg) {
  std::vector<std::string> args;
  if (subs.langs.empty()) return args;
  std::string list;
  // Only "all" standing alone gets the live chat taken out; in a longer list it is passed on as it
  // is.
  if (subs.langs.size() == 1 && subs.langs.front() == "all") {
    list = "all,-live_chat";
  } else {
    for (const auto& l : subs.langs) list += (list.empty() ? "" : ",") + l;
  }
  if (subs.automatic) {
    args.push_back("--write-auto-subs");
  } else if (!(subs.embed && has_ffmpeg)) {
    // Left out when embedding, because --embed-subs fetches the subtitles itself and --write-subs
    // would also keep them as separate files.
    args.push_back("--write-subs");
  }
  args.insert(args.end(), {"--sub-langs", list});
  if (has_ffmpeg) {
    args.insert(args.end(), {"--sub-format", "srt/best", "--convert-subs", "srt"});
    if (subs.embed) args.push_back("--embed-subs");
  } else {
    args.insert(args.end(), {"--sub-format", "srt/vtt/best"});
  }
  // Makes yt-dlp warn about a subtitle it can't fetch instead of giving up the video. The runner
  // reads those warnings in subtitle_failures.
  args.push_back("--ignore-errors");
  return args;
}

std::expected<JobPlan, proc::ToolError> plan_job(const VideoJobRequest& request,
                                                 const std::vector<std::string>& request_args) {
  JobPlan plan;
  const auto conversion = audio_conversion(request.selector);
  // The names are one file name each inside the folder, whatever the caller passed.
  const std::string name = naming::sanitize_file_name(request.name);
  plan.target = request.folder / (request.target_name.empty()
                                      ? name + "." + (conversion ? conversion->codec : std::string("mp4"))
                                      : naming::sanitize_file_name(request.target_name));
  // The ending ".%(ext)s" has to stay exactly so: find_container_file cuts it off again and undoes
  // the doubled signs when it searches for the finished file.
  plan.template_path = request.folder / escape_percent(work_folder(plan.target).filename().string()) /
                       (escape_percent(name) + ".%(ext)s");
  const std::string template_text = utf8::lossy(plan.template_path.string());

  // A conversion code is no yt-dlp selector. The best sound alone is asked for, else the best file
  // with sound, and the size the caller expected is dropped.
  const std::string selector = conversion ? "ba/b" : request.selector;
  plan.expected_size = conversion ? std::nullopt : request.expected_size;
  // A bare program name such as "ffmpeg" has no parent path; then no location, merge or remux
  // argument is added further down.
  const std::optional<fs::path> ffmpeg_folder =
      request.ffmpeg && request.ffmpeg->has_parent_path() ? std::optional(request.ffmpeg->parent_path()) : std::nullopt;

  auto& args = plan.download_args;
  // --print makes yt-dlp quiet, so --progress asks for the progress lines again and --newline puts
  // each on a line of its own. The VORQ tags tell the kinds of line apart, and after_move prints
  // the path only once the file is in its final place.
  args = {"-f",
          selector,
          "-o",
          template_text,
          "--no-playlist",
          "--newline",
          "--progress",
          "--continue",
          "--no-mtime",
          "--progress-template",
          std::string("download:VORQP %(progress.downloaded_bytes)s %(progress.total_bytes)s "
                      "%(progress.total_bytes_estimate)s %(progress.speed)s") +
              kNameSeparator + "%(progress.tmpfilename)s" + kNameSeparator + "%(progress.filename)s",
          "--print",
          "video:VORQN %(filename)s",
          "--print",
          "after_move:VORQF %(filepath)s",
          "--print",
          "video:VORQQ %(format_id)s %(resolution)s"};
  if (request.limit) args.insert(args.end(), {"--limit-rate", std::to_string(*request.limit)});
  if (conversion) {
    args.insert(args.end(), {"-x", "--audio-format", conversion->codec});
    if (conversion->quality) args.insert(args.end(), {"--audio-quality", *conversion->quality});
  } else {
    const auto subs = subtitle_args(request.subs, request.ffmpeg.has_value());
    args.insert(args.end(), subs.begin(), subs.end());
  }
  args.insert(args.end(), request_args.begin(), request_args.end());
  if (ffmpeg_folder) {
    args.insert(args.end(), {"--ffmpeg-location", ffmpeg_folder->string(), "--merge-output-format", "mp4"});
    // A quality named MP4 may exist only in another container at its height (a WEBM with its
    // sound, which needs no merge): it is put into an MP4, so that what arrives is what was chosen.
    if (!conversion && ascii::iequals(plan.target.extension().string(), ".mp4")) {
      args.insert(args.end(), {"--remux-video", "mp4"});
    }
  }
  plan.request_args = request_args;

  if (!conversion && !request.subs.langs.empty()) {
    SubsRun run;
    // The same template as the download, so that subtitles fetched on the second try get names
    // that match the video and land beside it. The runner adds --skip-download and the languages.
    run.base_args = {"-o", template_text, "--no-playlist"};
    run.base_args.insert(run.base_args.end(), request_args.begin(), request_args.end());
    if (ffmpeg_folder) run.base_args.insert(run.base_args.end(), {"--ffmpeg-location", ffmpeg_folder->string()});
    run.automatic = request.subs.automatic;
    run.has_ffmpeg = request.ffmpeg.has_value();
    run.embed = request.subs.embed && run.has_ffmpeg;
    plan.subs_run = std::move(run);
  }
  const auto all_safe = [](const std::vector<std::string>& list) {
    return std::all_of(list.begin(), list.end(), [](const std::string& a) { return proc::argument_is_safe(a); });
  };
  // Tested when both lists are complete, so that the selector, the paths and the request's
  // arguments are covered too. One refused argument drops the whole plan.
  if (!all_safe(plan.download_args) || (plan.subs_run && !all_safe(plan.subs_run->base_args))) {
    return std::unexpected(proc::ToolError::bad_argument());
  }
  return plan;
}

std::expected<VideoJob, proc::ToolError> start_video_job(const VideoJobRequest& request) {
  if (auto ok = proc::check_web_address(request.address); !ok) return std::unexpected(ok.error());
  auto extras = proc::request_extras(request.page, request.address);
  if (!extras) return std::unexpected(extras.error());
  auto plan = plan_job(request, extras->args);
  if (!plan) return std::unexpected(plan.error());  // the cookie file goes with `extras`

  auto status = std::make_shared<SharedStatus>();
  if (const auto source = proc::cookie_source(); source && !extras->cookie_file) {
    push_log(*status, "Cookies read from " + source->browser + " on this computer (Options → Sites Logins)");
  }
  // plan->target is copied, not moved, because the work folder is derived from it afterwards.
  ThreadInput input{
      .runner = {.ytdlp = request.ytdlp,
                 .address = request.address,
                 .download_args = std::move(plan->download_args),
                 .request_args = std::move(plan->request_args),
                 .expected_size = plan->expected_size,
                 .subs_run = std::move(plan->subs_run),
                 .earlier_lookup = cached_probe_answer(request.address),
                 .target = plan->target},
      .cookie_file = std::move(extras->cookie_file),
      .work = work_folder(plan->target),
  };
  if (const auto conversion = audio_conversion(request.selector)) {
    // Built from the request's name and not from the target's, since the template yt-dlp writes to
    // uses that name: "Song" with the codec mp3 gives Song.mp3 in the work folder.
    input.converted = input.work / (naming::sanitize_file_name(request.name) + "." + conversion->codec);
  }
  VideoJob job{std::make_shared<ProcessSlot>(), std::move(status), std::make_shared<JobEnd>()};
  // The thread gets its own copies of the shared pointers, so the job goes on when the caller
  // drops its handle.
  std::thread(job_thread, std::move(input), job.status, job.slot, job.end).detach();
  return job;
}

JobStatus video_job_status(const VideoJob& job) { return copy_status(*job.status); }

void stop_video_job(const VideoJob& job) {
  // Marked before the kill: a thread that sees yt-dlp die then finds the job stopped. The other
  // way round it could take the kill for a failure and try again.
  mark_stopped(*job.status);
  std::lock_guard lock(job.slot->mu);
  // There may be no process in the slot; the mark alone then carries the stop.
  if (job.slot->process) job.slot->process->kill_group();
}

bool wait_video_job(const VideoJob& job, std::chrono::milliseconds limit) { return job.end->wait_for(limit); }

}  // namespace video
