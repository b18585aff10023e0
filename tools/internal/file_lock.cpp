/*
 * Lets one holder at a time have a lock file: a shared set of paths keeps the threads of this
 * process apart, and flock keeps processes apart.
 */
#include "tools/internal/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <set>

namespace tools_lock {
namespace {

struct Claims {
  std::mutex mu;
  std::condition_variable cv;
  std::set<std::string> held;
};

Claims& claims() {
  static Claims c;
  return c;
}

}  // namespace

FileLock::FileLock(const std::filesystem::path& lock_file)
    : key_(std::filesystem::absolute(lock_file).lexically_normal().string()) {
  {
    auto& c = claims();
    std::unique_lock lock(c.mu);
    // Waits on the normalized absolute path, so different spellings such as "a/../b" and "b" share
    // one claim.
    c.cv.wait(lock, [&] { return !c.held.contains(key_); });
    c.held.insert(key_);
  }
  fd_ = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) return;
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno != EINTR) {
      ::close(fd_);
      fd_ = -1;
      return;
    }
  }
}

// The file is closed before the claim is dropped, so a waiting thread does not meet this holder's
// flock.
FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);  // closing drops the flock
  auto& c = claims();
  {
    std::lock_guard lock(c.mu);
    c.held.erase(key_);
  }
  c.cv.notify_all();
}

}  // namespace tools_lock
