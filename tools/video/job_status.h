#pragma once
// The shared status of a tool job (a video download, or a gallery download), which the job's
// thread writes and its callers read through copies; and the slot holding the job's running tool
// process, which a stop ends. A stopped job stays stopped: every writer of the end state looks
// under the lock first.

#include "tools/process/tool_process.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace video {

struct LogLine {
  std::chrono::system_clock::time_point at{};
  std::string text;
};

struct SubtitleIssue {
  std::string lang;
  std::string name;
  std::optional<std::string> reason;  // none: the site refused with too many requests
  bool separate_file = false;           // came on the second try, beside the video
  bool operator==(const SubtitleIssue&) const = default;
};

struct Running {};
struct Done {
  std::filesystem::path path;  // the file; for a gallery job, its folder
};
struct Failed {
  std::string message;
};
struct Stopped {};
using JobState = std::variant<Running, Done, Failed, Stopped>;

struct JobStatus {
  std::optional<std::uint64_t> total;
  std::vector<LogLine> log;
  std::vector<std::filesystem::path> files;  // subtitle files beside the result
  std::vector<SubtitleIssue> subtitles;
  JobState state;  // Running
  std::uint64_t downloaded = 0;
  double speed = 0;  // bytes per second
};

[[nodiscard]] bool is_running(const JobState& state);
[[nodiscard]] bool is_stopped(const JobState& state);
// `Running`, `Done("path")`, `Failed("message")`, `Stopped`: the text quoted with \" \\ \n \r \t
// and other control characters as \u{hex}.
[[nodiscard]] std::string debug_text(const JobState& state);

struct SharedStatus {
  mutable std::mutex mu;
  JobStatus status;
};

struct ProcessSlot {
  std::mutex mu;
  std::unique_ptr<proc::ToolProcess> process;
};

// Appends a line stamped with the system time.
void push_log(SharedStatus& status, std::string text);
[[nodiscard]] JobStatus copy_status(const SharedStatus& status);
// Takes the process out of the slot and ends its whole group.
void kill_slot_process(ProcessSlot& slot);
// Running becomes Stopped; an end already written stays, so a finished file is never reported
// stopped. True when the job was running.
bool mark_stopped(SharedStatus& status);

// When a job's thread has finished its work (cleaning up included).
class JobEnd {
 public:
  void finish();
  [[nodiscard]] bool wait_for(std::chrono::milliseconds limit);
  [[nodiscard]] bool finished() const;

 private:
  mutable std::mutex mu_;
  std::condition_variable cv_;
  bool finished_ = false;
};

}  // namespace video
