/*
 * Opens paths below a folder through openat2, so that the kernel itself enforces the bounds while
 * it resolves the path. open_dirs_beneath walks down one part at a time with open_beneath, which
 * refuses links; resolve_beneath follows links but only reports whether the target can be reached
 * inside the root.
 */
#include "extract/internal/beneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace extract::detail {

int open_beneath(int dir_fd, const std::string& name, int flags, unsigned mode) {
  open_how how{};
  how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC | O_NOFOLLOW);
  // openat2 fails with EINVAL when a mode is given without a creating flag, unlike open, which
  // ignores it.
  how.mode = (flags & O_CREAT) != 0 ? mode : 0;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  long fd = 0;
  // Besides signals, the kernel returns EAGAIN when a rename elsewhere kept it from vouching for
  // the path, so the call is repeated.
  do {
    fd = ::syscall(SYS_openat2, dir_fd, name.c_str(), &how, sizeof how);
  } while (fd < 0 && (errno == EINTR || errno == EAGAIN));
  return static_cast<int>(fd);
}

// Returns 0 or the errno value: ENOENT for a link to nothing, EXDEV for one that leaves the root.
// The descriptor is opened for the test alone.
int resolve_beneath(int root_fd, const std::string& path) {
  open_how how{};
  how.flags = static_cast<std::uint64_t>(O_PATH | O_CLOEXEC);
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  long fd = 0;
  do {
    fd = ::syscall(SYS_openat2, root_fd, path.c_str(), &how, sizeof how);
  } while (fd < 0 && (errno == EINTR || errno == EAGAIN));
  if (fd < 0) return errno;
  ::close(static_cast<int>(fd));
  return 0;
}

Result<OpenedDir> open_dirs_beneath(int root_fd, const std::vector<std::string>& parts, bool create) {
  // Works on a duplicate, because `current` closes what it holds at each step and the root's
  // descriptor belongs to the caller. With no parts the duplicate itself is the result.
  posix::UniqueFd current(::fcntl(root_fd, F_DUPFD_CLOEXEC, 0));
  if (!current) return std::unexpected(io_errno(errno, "opening the extraction folder"));
  std::string walked;
  for (const std::string& part : parts) {
    walked += walked.empty() ? part : "/" + part;
    int fd = open_beneath(current.get(), part, O_PATH | O_DIRECTORY);
    if (fd < 0 && errno == ENOENT && create) {
      // EEXIST is accepted because something may have taken the name since the first try; the
      // second open then applies the same rules to whatever is there.
      if (::mkdirat(current.get(), part.c_str(), 0777) != 0 && errno != EEXIST) {
        return std::unexpected(io_errno(errno, "creating the folder " + walked));
      }
      fd = open_beneath(current.get(), part, O_PATH | O_DIRECTORY);
    }
    if (fd < 0) {
      // ELOOP: the part is a link; EXDEV: resolving it would leave the folder.
      if (errno == ELOOP || errno == EXDEV) return OpenedDir{.through_link = true};
      // O_PATH | O_NOFOLLOW stops at a trailing link, which O_DIRECTORY then refuses.
      const int error = errno;
      // fstatat may overwrite errno, so the first error is kept aside and restored for the
      // message.
      struct stat st {};
      if (error == ENOTDIR && ::fstatat(current.get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISLNK(st.st_mode)) {
        return OpenedDir{.through_link = true};
      }
      errno = error;
      return std::unexpected(io_errno(errno, "opening the folder " + walked));
    }
    // The child becomes the base for the next part: for "a", "b" the second open starts from the
    // opened "a", not from its path.
    current.reset(fd);
  }
  return OpenedDir{.fd = std::move(current)};
}

}  // namespace extract::detail
