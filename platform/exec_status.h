#pragma once
// How a forked child tells its parent that exec failed: a pipe whose ends both close on exec, so a
// successful exec closes the child's copy and the parent reads its end; a failed one writes exec's
// errno before the child exits.

#include <sys/types.h>

#include <expected>
#include <optional>

#include "core/unique_fd.h"

namespace platform {

struct ExecStatus {
  posix::UniqueFd read, write;
};

// The pipe, or the errno of pipe2.
[[nodiscard]] std::expected<ExecStatus, int> open_exec_status();

// In the child after its exec failed: writes `error` to the pipe. Async-signal-safe.
void report_exec_error(int write_fd, int error) noexcept;

// In the parent after fork: closes its copy of the write end and waits until the child's exec
// succeeded (none) or failed (its errno; the child `pid` is reaped then).
[[nodiscard]] std::optional<int> wait_for_exec(ExecStatus& status, pid_t pid);

}  // namespace platform
