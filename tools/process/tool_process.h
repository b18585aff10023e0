#pragma once
// A started tool: its own process group, standard input on /dev/null, both output streams piped.
// A watcher thread reads the error stream to its end (lines that are not UTF-8 are kept with
// U+FFFD, never cut short), keeping the last 20 lines and the first 50 warnings. Dropping the
// process kills its whole group (the tool and whatever it started) and reaps it.

#include "tools/process/command.h"
#include "tools/process/tool_error.h"

#include <sys/types.h>

#include <chrono>
#include <expected>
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

  [[nodiscard]] pid_t pid() const { return pid_; }
  [[nodiscard]] const std::string& tool() const { return tool_; }
  // The read end of standard output, handed over once (-1 after); the caller closes it.
  [[nodiscard]] int take_stdout();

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
  std::optional<int> exit_code_{};
  int stdout_fd_ = -1;
  std::string tool_{};
  std::shared_ptr<Watch> watch_{};
};

// True when the lower-cased text names a cookie store problem ("cookie database", "keyring"...).
[[nodiscard]] bool is_cookie_error(std::string_view text);
// The failure message from the error lines (oldest first) and warnings, as ToolProcess::failure.
[[nodiscard]] std::string failure_message(const std::vector<std::string>& last_lines,
                                          const std::vector<std::string>& warnings);

// Runs the command to its end and gives its whole standard output; TimedOut after `limit` (the
// group is killed and the partial output dropped), Failed on a non-zero exit.
[[nodiscard]] std::expected<std::string, ToolError> run_captured(const Command& command, const std::string& tool,
                                                                 std::chrono::milliseconds limit);

}  // namespace proc
