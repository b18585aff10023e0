#pragma once
// An exclusive lock held by one holder of one process at a time: an in-process claim on the lock
// file's path, then flock on the file (created 0600, never through a link). Blocks until it is
// free. May be released on another thread than the one that took it (a task that moved between
// workers). Without the lock file (no folder, no access) only the in-process part holds.

#include <filesystem>
#include <string>

namespace tools_lock {

class FileLock {
 public:
  explicit FileLock(const std::filesystem::path& lock_file);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  std::string key_;
  int fd_ = -1;
};

}  // namespace tools_lock
