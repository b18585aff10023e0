#pragma once
// Other programs started by argument vector (looked up in PATH, never through a shell) with their
// standard streams on /dev/null: started and left, or run to their end under a time limit.

#include <sys/types.h>

#include <chrono>
#include <expected>
#include <string>
#include <vector>

namespace platform {

// Starts argv; the pid, or the errno when it could not start.
[[nodiscard]] std::expected<pid_t, int> spawn_quiet(const std::vector<std::string>& argv);
// Waits for a started program's end, so it leaves no zombie.
void reap(pid_t pid);

// True when argv[0] exited with code 0 within `limit`. One that outlives the limit is killed and
// reaped. Never throws; problems are logged. Blocks its thread: call it off the UI thread.
[[nodiscard]] bool run_and_wait(const std::vector<std::string>& argv, std::chrono::nanoseconds limit);

// "20s", "1.5s", "250ms": a duration as the log lines write it.
[[nodiscard]] std::string duration_text(std::chrono::nanoseconds d);

}  // namespace platform
