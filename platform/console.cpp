#include "platform/console.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace platform {

bool attach_console(std::optional<pid_t> launcher) {
  if (!launcher) return true;
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, *launcher, 0));
  if (pidfd < 0) return false;
  try {
    // An unnamed thread: it only waits for the launcher to end.
    std::thread watcher([pidfd] {
      pollfd ended{pidfd, POLLIN, 0};
      while (::poll(&ended, 1, -1) < 0 && errno == EINTR) {
      }
      ::_exit(1);
    });
    watcher.detach();
  } catch (const std::system_error&) {
    ::close(pidfd);
    return false;
  }
  return true;
}

}  // namespace platform
