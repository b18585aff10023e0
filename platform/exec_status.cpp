/*
 * Carries the errno of a failed exec from a forked child to its waiting parent over a
 * close-on-exec pipe.
 */
#include "platform/exec_status.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

std::expected<ExecStatus, int> open_exec_status() {
  int ends[2] = {-1, -1};
  if (::pipe2(ends, O_CLOEXEC) != 0) return std::unexpected(errno);
  return ExecStatus{posix::UniqueFd(ends[0]), posix::UniqueFd(ends[1])};
}

void report_exec_error(int write_fd, int error) noexcept {
  [[maybe_unused]] const ssize_t w = ::write(write_fd, &error, sizeof error);
}

std::optional<int> wait_for_exec(ExecStatus& status, pid_t pid) {
  // Must come before the read: while the parent holds a write end itself, a successful exec would
  // never show as end of file.
  status.write.reset();
  int exec_error = 0;
  ssize_t got = 0;
  do {
    got = ::read(status.read.get(), &exec_error, sizeof exec_error);
  } while (got < 0 && errno == EINTR);
  if (got != static_cast<ssize_t>(sizeof exec_error)) return std::nullopt;
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  return exec_error;
}

}  // namespace platform
