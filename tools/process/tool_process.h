#pragma once
// A started tool: its own process group, standard input on /dev/null, both output streams piped.
// The group is tied to this process the way a job object is on Windows: a small keeper process
// leads it, starts the tool and watches this process through a pidfd; when this process ends in
// any way (a crash, SIGKILL, _exit) the keeper kills the whole group, and the tool itself gets
// SIGKILL if its keeper goes (PR_SET_PDEATHSIG). The keeper ends with the tool's exit status.
// A watcher thread reads the error stream (lines that are not UTF-8 are kept with U+FFFD; a line
// is kept to its first 16 KiB), keeping the last 20 lines and the first 50 warnings; it stops at the tool's end even
// when something that left the group still holds the stream open. Dropping the process kills its
// whole group (the tool and whatever it started) and reaps it.

#include "tools/process/command.h"
#include "tools/process/tool_error.h"

#include <sys/types.h>

#include "core/unique_fd.h"

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace proc {

inline constexpr std::size_t kMaxWarnings = 50;
inline constexpr std::size_t kLastLines = 20;

class ToolProcess {
 public:
  struct Watch;  // shared with the watcher thread

  // Starts the command. Start with the tool's name and the system error when it can't.
  [[nodiscard]] static std::expected<std::unique_ptr<ToolProcess>, ToolError> spawn(const Command& command,
                                                                                     std::string tool);
  ~ToolProcess();
  ToolProcess(const ToolProcess&) = delete;
  ToolProcess& operator=(const ToolProcess&) = delete;

  // The keeper's process id, which is also the group's id.
  [[nodiscard]] pid_t pid() const { return pid_; }
  [[nodiscard]] const std::string& tool() const { return tool_; }
  // Standard output and a descriptor that turns readable when the tool has ended, handed over
  // once (empty after); the caller owns both. See read_output.
  struct Output {
    posix::UniqueFd stream;
    posix::UniqueFd ended;  // empty where the system has no pidfd
  };
  [[nodiscard]] Output take_output();

  // The exit code once the tool has ended (a death by signal counts as 128 + signal); nothing while
  // it runs. The tool stays a zombie until the record is dropped, so its group id stays ours.
  [[nodiscard]] std::expected<std::optional<int>, std::error_code> exit_code();
  // Blocks until the tool ends.
  [[nodiscard]] std::expected<int, std::error_code> wait();
  // SIGKILL to the whole group; the record still has to be dropped to reap it.
  void kill_group();

  // Failed with a message from the error stream: the newest "ERROR:" line, else the newest line,
  // else "it stopped without saying why", with one cookie-related line added in brackets. Waits up
  // to 2 s for the watcher to finish reading.
  [[nodiscard]] ToolError failure() const;
  [[nodiscard]] std::vector<std::string> warnings() const;
  [[nodiscard]] std::vector<std::string> last_lines() const;

 private:
  ToolProcess() = default;

  pid_t pid_ = -1;
  bool reaped_ = false;
  std::optional<int> exit_code_;
  int stdout_fd_ = -1;
  posix::UniqueFd ended_fd_{};
  std::string tool_;
  std::shared_ptr<Watch> watch_;
};

// True when the lower-cased text names a cookie store problem ("cookie database", "keyring"...).
[[nodiscard]] bool is_cookie_error(std::string_view text);
// The failure message from the error lines (oldest first) and warnings, as ToolProcess::failure.
[[nodiscard]] std::string failure_message(const std::vector<std::string>& last_lines,
                                          const std::vector<std::string>& warnings);

// Hands the tool's standard output to `sink` until the tool has ended and all it wrote is read
// (Ended), even while something that left the group still holds the stream open; stops at once at
// the deadline (Deadline) or when `sink` answers false (Refused). Blocks the calling thread; the
// record itself may be dropped meanwhile (a stop), which ends the read.
enum class ReadEnd { Ended, Deadline, Refused };
ReadEnd read_output(ToolProcess::Output& output, const std::function<bool(std::string_view)>& sink,
                    std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);

// What run_captured keeps of a tool's standard output at most: one answer (yt-dlp's -J of a page
// with every format, a version, a probe) is a few megabytes.
inline constexpr std::size_t kMaxCapturedBytes = 16 * 1024 * 1024;

// What a tool writes cut into lines (without their line feed) of at most `max_bytes` each: a longer
// line is skipped whole, so a tool that never ends a line holds no more than that here.
class LineSplitter {
 public:
  using Take = std::function<bool(std::string_view line)>;  // false: read no further
  explicit LineSplitter(std::size_t max_bytes) : max_bytes_(max_bytes) {}
  // Hands `take` each line that `piece` ends; false once `take` said so.
  bool feed(std::string_view piece, const Take& take);
  // The last line when the stream ended without a line feed after it.
  void finish(const Take& take);

 private:
  std::size_t max_bytes_;
  std::string line_;
  bool skipping_ = false;  // the rest of an over-long line
};

// Runs the command to its end and gives its whole standard output; TimedOut after `limit`, which
// bounds the call (the group is killed and the partial output dropped), TooLong once the output
// passes `max_bytes` (the same), Failed on a non-zero exit.
[[nodiscard]] std::expected<std::string, ToolError> run_captured(const Command& command, const std::string& tool,
                                                                 std::chrono::milliseconds limit,
                                                                 std::size_t max_bytes = kMaxCapturedBytes);

}  // namespace proc
