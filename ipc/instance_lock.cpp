/*
 * Takes advisory flock locks on two files and holds each by keeping its descriptor open in an
 * InstanceLock. The instance lock is exclusive, one holder per data folder. The running marker is
 * shared by its holders, and running_marker_in_use tests it by asking for an exclusive lock, which
 * fails while a holder remains. Every attempt uses LOCK_NB, so none waits for a holder to let go.
 */
#include "ipc/instance_lock.h"

#include "ipc/data_folder.h"
#include "ipc/internal/os_error.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace ipc {
namespace {

constexpr const char* kLockFile = "instance.lock";
constexpr const char* kRunningMarker = "ZaroDownload.Running";

// Opens (creating, never truncating) and flocks `file`; -1 on any failure.
int open_locked(const fs::path& file, int operation) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  int rc = 0;
  do {
    rc = ::flock(fd, operation | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int saved = errno;  // EWOULDBLOCK tells a held lock from other failures
    ::close(fd);
    // close() may change errno, and running_marker_in_use reads it after this returns to tell a
    // held marker from other failures.
    errno = saved;
    return -1;
  }
  return fd;
}

// Holder and tester both get the folder here, since they must agree on the file for the test to
// mean anything. XDG_RUNTIME_DIR counts only when it is an absolute path to an existing folder.
std::optional<fs::path> marker_folder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime == '/') {
    std::error_code ec;
    if (fs::is_directory(runtime, ec)) return fs::path(runtime);
  }
  auto folder = data_dir();
  if (!folder || !create_private_folder(*folder)) return std::nullopt;
  return folder;
}

}  // namespace

// The source is left with -1, which the destructor skips, so the descriptor is closed once and the
// lock survives the move.
InstanceLock::InstanceLock(InstanceLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
  if (this != &other) {
    // Gives up the lock held so far before taking over the other one.
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) ::close(fd_);
}

std::expected<InstanceLock, LockRefusal> lock_instance() {
  const auto folder = data_dir();
  if (!folder) {
    return std::unexpected(LockRefusal{.kind = LockRefusal::Kind::unusable,
                                       .error = IoError{std::make_error_code(std::errc::no_such_file_or_directory),
                                                        "there is no data folder"}});
  }
  return lock_instance_in(*folder);
}

std::expected<InstanceLock, LockRefusal> lock_instance_in(const fs::path& folder) {
  // The folder must exist before the open below, because O_CREAT makes the file but not its parent
  // folders.
  if (auto made = create_private_folder(folder); !made) {
    return std::unexpected(LockRefusal{.kind = LockRefusal::Kind::unusable, .error = std::move(made.error())});
  }
  const fs::path file = folder / kLockFile;
  // Told apart by what failed: the open (the folder can't hold the file) or the lock itself.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    const std::error_code error = internal::last_os_error();
    return std::unexpected(LockRefusal{.kind = LockRefusal::Kind::unusable,
                                       .error = IoError{error, "cannot open " + file.string() + ": " +
                                                                   internal::os_error_text(error)}});
  }
  int rc = 0;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) return InstanceLock(fd);
  // Taken before close(), which may set errno itself.
  const std::error_code error = internal::last_os_error();
  ::close(fd);
  // EWOULDBLOCK means that another open of the file holds the lock, so trying again later can
  // succeed. Other errors, such as a file system without lock support, are reported as `unusable`.
  if (error.value() == EWOULDBLOCK) {
    return std::unexpected(LockRefusal{.kind = LockRefusal::Kind::held, .error = IoError{error, "the data folder " +
                                                                                                    folder.string() +
                                                                                                    " is in use"}});
  }
  return std::unexpected(LockRefusal{.kind = LockRefusal::Kind::unusable,
                                     .error = IoError{error, "cannot lock " + file.string() + ": " +
                                                                 internal::os_error_text(error)}});
}

std::optional<InstanceLock> hold_running_marker() {
  const auto folder = marker_folder();
  if (!folder) return std::nullopt;
  // LOCK_SH lets several instances, each with its own data folder, hold the marker together.
  const int fd = open_locked(*folder / kRunningMarker, LOCK_SH);
  if (fd < 0) return std::nullopt;
  return InstanceLock(fd);
}

bool running_marker_in_use() {
  const auto folder = marker_folder();
  if (!folder) return false;
  const int fd = open_locked(*folder / kRunningMarker, LOCK_EX);
  // Only a lock conflict counts as in use; a marker that can't be opened gives false.
  if (fd < 0) return errno == EWOULDBLOCK;
  ::close(fd);
  return false;
}

}  // namespace ipc
