#pragma once
// A video download job: one video (or its sound alone) downloaded by yt-dlp on a thread of its
// own, which reports through the shared status. Callers poll copies of the status and may stop
// the job; a stop ends yt-dlp (and the ffmpeg it started) and is a pause: the part files yt-dlp goes
// on with stay in the job's work folder, the rest its run made goes (run_files.h). The runner
// behind the thread is video_runner.h.

#include "tools/process/tool_commands.h"
#include "tools/process/tool_error.h"
#include "tools/video/job_status.h"

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace video {

// The subtitle choice of a download.
struct Subs {
  std::vector<std::string> langs{};
  bool automatic = false;
  bool embed = false;
  bool operator==(const Subs&) const = default;
};

struct VideoJobRequest {
  std::filesystem::path ytdlp{};
  std::string address{};
  std::string selector{};  // a yt-dlp format selector, or a conversion code ("mp3:192")
  std::filesystem::path folder{};
  std::string name{};  // the file name without extension
  // The file name the caller holds for the download, extension and all; empty: the name with the
  // audio choice's extension, else ".mp4". The job reserves it while it runs, its yt-dlp runs
  // write only inside its work folder (run_files.h), and the finished file takes this name, or a
  // free one beside it when it came with another extension or the name was taken meanwhile.
  std::string target_name{};
  std::optional<std::uint64_t> limit{};  // bytes per second
  std::optional<std::filesystem::path> ffmpeg{};
  std::optional<std::uint64_t> expected_size{};
  proc::PageRequest page{};
  Subs subs{};
};

struct VideoJob {
  std::shared_ptr<ProcessSlot> slot;
  std::shared_ptr<SharedStatus> status;
  std::shared_ptr<JobEnd> end;
};

// What the second subtitle try needs.
struct SubsRun {
  std::vector<std::string> base_args{};
  bool automatic = false;
  bool embed = false;  // only when ffmpeg is given
  bool has_ffmpeg = false;
};

// The yt-dlp download arguments and what else the job thread is handed.
struct JobPlan {
  std::vector<std::string> download_args{};
  std::vector<std::string> request_args{};
  std::optional<SubsRun> subs_run{};
  std::optional<std::uint64_t> expected_size{};
  std::filesystem::path target{};         // folder/target name
  std::filesystem::path template_path{};  // the target's work folder/name.%(ext)s, per-cent signs doubled
};
// Pure: the plan for a request whose request arguments are `request_args`.
[[nodiscard]] std::expected<JobPlan, proc::ToolError> plan_job(const VideoJobRequest& request,
                                                               const std::vector<std::string>& request_args);
[[nodiscard]] std::vector<std::string> subtitle_args(const Subs& subs, bool has_ffmpeg);

[[nodiscard]] std::expected<VideoJob, proc::ToolError> start_video_job(const VideoJobRequest& request);
[[nodiscard]] JobStatus video_job_status(const VideoJob& job);
// Marks the job stopped (unless it has already ended) and ends its process; does not wait.
void stop_video_job(const VideoJob& job);
// Waits until the job's thread is done, clean-up included.
[[nodiscard]] bool wait_video_job(const VideoJob& job, std::chrono::milliseconds limit);

}  // namespace video
