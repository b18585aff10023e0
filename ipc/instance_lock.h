#pragma once
// One running instance per data folder: an exclusive flock on `instance.lock`, held for as long as
// the returned lock lives (the system drops it when the process ends, also after a crash). flock
// belongs to the open file, so a second open in the same process fails too; the descriptor is
// close-on-exec, so started tools never inherit it.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>

#include "core/io_error.h"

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

// Why no lock was taken. `held`: another instance (or another handle of this process) has the
// folder. `unusable`: the folder or its lock file can't be made or opened there (a read-only file
// system, a folder this user may not write into, a full disk...); `error` gives the system's error
// and a message naming the file.
struct LockRefusal {
  enum class Kind : std::uint8_t { held, unusable };
  Kind kind = Kind::held;
  IoError error{};
};

// Creates the data folder (0700) when missing and takes the lock without waiting. Refused when
// there is no data folder (unusable), it can't be created, the file can't be opened or the lock is
// held. Callers that wait for an old instance call it again while it is held; any thread.
std::expected<InstanceLock, LockRefusal> lock_instance();
// The same in a given folder.
std::expected<InstanceLock, LockRefusal> lock_instance_in(const std::filesystem::path& folder);

// The "ZaroDownload.Running" marker: a shared flock on that file in $XDG_RUNTIME_DIR (else in the
// data folder) held by every running windowed instance, so that installers and updaters can tell
// whether any copy runs. None when the file can't be opened or locked.
std::optional<InstanceLock> hold_running_marker();
// True while some process holds the marker.
bool running_marker_in_use();

}  // namespace ipc
