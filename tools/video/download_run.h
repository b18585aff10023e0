#pragma once
// One yt-dlp download run on an information file: the process goes into the job's slot (so a stop
// can end it), its output is read for the marker lines the download arguments ask for (VORQP
// progress with the files written, VORQN the file aimed at, VORQF the final file, VORQQ the chosen
// format), and the run hands back what the runner needs to judge it and notes the files it made.

#include "tools/video/job_status.h"
#include "tools/video/run_files.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace video {

// Byte counts over the streams of one run (video then audio, say), and the highest progress
// fraction reached, so the estimated total never makes the progress go back.
struct ProgressTally {
  bool known = false;  // an expected size is known
  std::uint64_t expected = 0;
  std::uint64_t finished = 0;
  std::uint64_t current_total = 0;
  std::uint64_t last = 0;
  double fraction = 0;
};

[[nodiscard]] ProgressTally new_tally(std::optional<std::uint64_t> expected_size);
// Applies the figures of one VORQP line ("downloaded total estimate speed", NA for a missing value).
void apply_progress(ProgressTally& tally, JobStatus& status, std::string_view figures);

// The separator between the figures of a VORQP line and the two file names after them (the file
// the download writes into, the file it becomes); no file name holds it.
inline constexpr char kNameSeparator = '\x1f';
struct ProgressLine {
  std::string_view figures{};
  std::optional<std::filesystem::path> temporary{};  // NA: none
  std::optional<std::filesystem::path> final_name{};
};
[[nodiscard]] ProgressLine split_progress(std::string_view rest);

struct RunOutcome {
  std::vector<std::string> warnings{};
  std::string message{};
  std::optional<std::filesystem::path> file{};  // the last VORQF line
  std::optional<std::string> format{};          // the last VORQQ line
  std::expected<int, std::string> exit{std::unexpected(std::string("yt-dlp is gone"))};
};
struct RunStopped {};
struct RunStartFailure {
  std::string message;
};
using RunResult = std::variant<RunOutcome, RunStopped, RunStartFailure>;

[[nodiscard]] RunResult run_ytdlp_download(const std::filesystem::path& ytdlp, const std::vector<std::string>& args,
                                           const std::filesystem::path& info_file, SharedStatus& status,
                                           ProcessSlot& slot, ProgressTally* tally, RunFiles* files);

}  // namespace video
