/*
 * Walks a folder tree with an explicit stack of folders instead of recursion, once to remove
 * unwanted items and once to report what is there. Both walks use list_folder, which reads one
 * folder completely and closes it before its items are acted on, so removals don't disturb an open
 * listing. The audit opens subfolders relative to one root descriptor, while the report opens them
 * by full path.
 */
#include "extract/tree_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "core/unique_fd.h"
#include "extract/entry_path.h"
#include "extract/internal/beneath.h"

namespace extract::safe {
namespace {

struct Listed {
  std::string name;
  struct stat st;
};

// The items of a folder with their own metadata (links not followed).
Result<std::vector<Listed>> list_folder(int dir_fd, const std::string& shown) {
  // Callers pass an O_PATH descriptor, which can name a folder but not read it, so "." is opened
  // again for reading.
  const int fd = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(io_errno(errno, "listing " + shown));
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    // The stream owns fd only after a successful fdopendir, so here it must be closed by hand,
    // with errno saved before close can change it.
    const int error = errno;
    ::close(fd);
    return std::unexpected(io_errno(error, "listing " + shown));
  }
  std::vector<Listed> items;
  // readdir returns null at the end and on failure alike; only errno tells them apart. It is
  // cleared again after each fstatat, whose own failure would otherwise pass for a failed listing.
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    Listed item{name, {}};
    if (::fstatat(::dirfd(dir), name.c_str(), &item.st, AT_SYMLINK_NOFOLLOW) == 0) items.push_back(std::move(item));
    errno = 0;
  }
  const int error = errno;
  ::closedir(dir);
  if (error != 0) return std::unexpected(io_errno(error, "listing " + shown));
  return items;
}

void remove_item(int dir_fd, const std::string& name, const std::filesystem::path& full, bool is_folder) {
  std::error_code ec;
  if (is_folder) {
    std::filesystem::remove_all(full, ec);
  } else if (::unlinkat(dir_fd, name.c_str(), 0) != 0) {
    ::unlinkat(dir_fd, name.c_str(), AT_REMOVEDIR);
  }
}

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) out += out.empty() ? part : "/" + part;
  return out;
}

}  // namespace

Result<std::vector<Skipped>> audit_tree(const std::filesystem::path& root, std::uint64_t max_depth) {
  posix::UniqueFd root_fd(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!root_fd) return std::unexpected(io_errno(errno, "opening " + root.string()));
  std::vector<Skipped> removed;
  std::vector<std::string> folders{""};  // below the root; the latest found is walked next
  while (!folders.empty()) {
    const std::string folder = std::move(folders.back());
    folders.pop_back();
    // The root is duplicated so that dir_fd can close its copy while root_fd stays open for later
    // folders.
    posix::UniqueFd dir_fd(folder.empty() ? ::fcntl(root_fd.get(), F_DUPFD_CLOEXEC, 0)
                                          : detail::open_beneath(root_fd.get(), folder, O_PATH | O_DIRECTORY));
    if (!dir_fd) return std::unexpected(io_errno(errno, "opening " + (root / folder).string()));
    auto items = list_folder(dir_fd.get(), (root / folder).string());
    if (!items) return std::unexpected(items.error());
    for (const Listed& item : *items) {
      const std::string name = folder.empty() ? item.name : folder + "/" + item.name;
      const bool is_folder = S_ISDIR(item.st.st_mode);
      std::string reason;
      if (S_ISLNK(item.st.st_mode)) {
        reason = "link";
      } else if (!is_folder && !S_ISREG(item.st.st_mode)) {
        reason = "link or device";
      } else if (const auto parts = check_entry_path(name, max_depth); !parts) {
        reason = parts.error();
      } else if (joined(*parts) != name) {
        // Parts {"a", "b"} join to "a/b"; an item is kept only if that equals its name on disk
        // exactly.
        reason = "unsafe name";
      }
      if (reason.empty()) {
        // Only accepted folders are walked; the contents of a rejected one get no entries of their
        // own.
        if (is_folder) folders.push_back(name);
        continue;
      }
      remove_item(dir_fd.get(), item.name, root / name, is_folder);
      removed.push_back({name, reason});
    }
  }
  return removed;
}

Result<std::uint64_t> report_files(const std::filesystem::path& folder, const FileCallback& on_file) {
  std::uint64_t count = 0;
  std::vector<std::filesystem::path> folders{folder};
  while (!folders.empty()) {
    const std::filesystem::path current = std::move(folders.back());
    folders.pop_back();
    // With O_DIRECTORY, O_NOFOLLOW makes the open fail if the folder has become a link since it
    // was listed.
    posix::UniqueFd fd(::open(current.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) return std::unexpected(io_errno(errno, "opening " + current.string()));
    auto items = list_folder(fd.get(), current.string());
    if (!items) return std::unexpected(items.error());
    for (const Listed& item : *items) {
      if (S_ISLNK(item.st.st_mode)) continue;
      if (S_ISDIR(item.st.st_mode)) {
        folders.push_back(current / item.name);
      } else {
        if (on_file) on_file(current / item.name);
        ++count;
      }
    }
  }
  return count;
}

}  // namespace extract::safe
