#pragma once
// What a video job's thread does: get the video's information (or reuse the page's earlier
// look-up), move its formats off unreachable media servers, write it to a private information
// file, let yt-dlp download from it, check that a file arrived, retry in a fixed order when
// servers or formats fail, ask a second time for subtitles that failed, and write the end state.

#include "tools/video/job_status.h"
#include "tools/video/run_files.h"
#include "tools/video/video_job.h"

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace video {

struct RunnerInput {
  std::filesystem::path ytdlp;
  std::string address;
  std::vector<std::string> download_args;
  std::vector<std::string> request_args;
  std::optional<std::uint64_t> expected_size;
  std::optional<SubsRun> subs_run;
  std::optional<std::string> earlier_lookup;  // JSON text
  // The name the finished file takes; the runs write into its work folder (run_files.h).
  std::filesystem::path target{};
};

// `files` collects the files the runs report.
void run_video_job(const RunnerInput& input, SharedStatus& status, ProcessSlot& slot, RunFiles& files);

// The file yt-dlp made from the "-o" template, found by extension (newest wins).
[[nodiscard]] std::optional<std::filesystem::path> find_container_file(const std::vector<std::string>& args);
// (language, reason) of the subtitles yt-dlp could not download; no reason: too many requests.
[[nodiscard]] std::vector<std::pair<std::string, std::optional<std::string>>> subtitle_failures(
    const std::vector<std::string>& lines);
[[nodiscard]] std::string subtitle_display_name(const nlohmann::json& info, const std::string& code);
// "bv*[height=720]+ba" becomes "bv*[height<=720]+ba/bv*+ba/bv*"; nothing without "[height=".
[[nodiscard]] std::optional<std::string> nearest_quality_selector(const std::string& selector);

}  // namespace video
