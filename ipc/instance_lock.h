#pragma once
// One running instance per data folder: an exclusive flock on `instance.lock`, held for as long as
// the returned lock lives (the system drops it when the process ends, also after a crash). flock
// belongs to the open file, so a second open in the same process fails too; the descriptor is
// close-on-exec, so started tools never inherit it.

#include <filesystem>
#include <optional>

namespace ipc {

class InstanceLock {
 public:
  explicit InstanceLock(int fd) : fd_(fd) {}
  InstanceLock(InstanceLock&& other) noexcept;
  InstanceLock& operator=(InstanceLock&& other) noexcept;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  ~InstanceLock();

  [[nodiscard]] int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// Creates the data folder (0700) when missing and takes the lock without waiting. None when there
// is no data folder, it can't be created, the file can't be opened or the lock is held. Callers
// that wait for an old instance call it again; any thread.
std::optional<InstanceLock> lock_instance();
// The same in a given folder.
std::optional<InstanceLock> lock_instance_in(const std::filesystem::path& folder);

// The "ZaroDownload.Running" marker: a shared flock on that file in $XDG_RUNTIME_DIR (else in the
// data folder) held by every running windowed instance, so that installers and updaters can tell
// whether any copy runs. None when the file can't be opened or locked.
std::optional<InstanceLock> hold_running_marker();
// True while some process holds the marker.
bool running_marker_in_use();

}  // namespace ipc
