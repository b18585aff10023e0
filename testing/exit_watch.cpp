#include "testing/exit_watch.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <thread>

namespace fixture {
namespace {

// Nothing here touches the program's statics (system calls and C formatting only): they are being
// destroyed beside it.
void put(const char* text) {
  for (std::size_t left = std::strlen(text); left > 0;) {
    const ssize_t n = ::write(STDERR_FILENO, text, left);
    if (n <= 0) return;
    text += n;
    left -= static_cast<std::size_t>(n);
  }
}

void put_file(const char* path) {
  char buffer[256];
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
  ::close(fd);
  if (n <= 0) return;
  buffer[n] = '\0';
  for (char* c = buffer; *c != '\0'; ++c)
    if (*c == '\n') *c = ' ';
  put(buffer);
}

void report_threads() {
  put("the test process did not end after its tests; its threads:\n");
  DIR* tasks = ::opendir("/proc/self/task");
  if (tasks == nullptr) return;
  while (const dirent* task = ::readdir(tasks)) {
    if (task->d_name[0] == '.') continue;
    char path[128];
    put("  ");
    put(task->d_name);
    put(" ");
    for (const char* part : {"comm", "wchan", "syscall"}) {
      std::snprintf(path, sizeof path, "/proc/self/task/%s/%s", task->d_name, part);
      put_file(path);
      put(" ");
    }
    put("\n");
  }
  ::closedir(tasks);
}

}  // namespace

void watch_exit(int result, std::chrono::seconds grace) {
#if defined(__SANITIZE_ADDRESS__)
  // The leak check runs at the exit, and on a busy machine may take longer than a plain end.
  grace *= 6;
#endif
  try {
    std::thread([result, grace] {
      std::this_thread::sleep_for(grace);
      report_threads();
      ::_exit(result);
    }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: the process ends as it would have.
  }
}

}  // namespace fixture
