#include "extract/safe_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <vector>

#include "core/log.h"
#include "core/unique_fd.h"
#include "extract/entry_path.h"
#include "extract/internal/beneath.h"

namespace extract::safe {
namespace {

constexpr std::size_t kCopyBuffer = 262'144;
constexpr std::uint64_t kSizeSlack = 1'048'576;

logging::Logger logger() { return logging::get("zarodownload::extract::safe"); }

// Reads the entry to its end so the archive's stream stays in step.
Result<void> discard(const ByteReader& reader) {
  std::vector<char> buffer(kCopyBuffer);
  for (;;) {
    auto n = reader(buffer.data(), buffer.size());
    if (!n) return std::unexpected(n.error());
    if (*n == 0) return {};
  }
}

Result<void> count_entry(Extraction& run) {
  run.entries += 1;
  if (run.entries > run.max_entries) return std::unexpected(error_of(ErrorKind::too_many_entries));
  if (run.stopped()) return std::unexpected(error_of(ErrorKind::cancelled));
  return {};
}

Result<void> write_all(int fd, const char* data, std::size_t size, std::string_view name) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(io_errno(errno, "writing " + std::string(name)));
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace

void skip(Extraction& run, std::string_view name, std::string_view reason) {
  logger().info("extract: skipped {}: {}", name, reason);
  run.skipped.push_back({std::string(name), std::string(reason)});
}

bool through_link(int root_fd, const std::vector<std::string>& parts) {
  std::string prefix;
  for (const std::string& part : parts) {
    prefix += prefix.empty() ? part : "/" + part;
    struct stat st {};
    if (::fstatat(root_fd, prefix.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (S_ISLNK(st.st_mode)) return true;
  }
  return false;
}

Result<void> add_dir(Extraction& run, std::string_view name) {
  if (auto counted = count_entry(run); !counted) return counted;
  const auto parts = check_entry_path(name, run.max_depth);
  if (!parts) {
    skip(run, name, parts.error());
    return {};
  }
  if (through_link(run.root_fd, *parts)) {
    skip(run, name, "through a link");
    return {};
  }
  auto dir = detail::open_dirs_beneath(run.root_fd, *parts, true);
  if (!dir) return std::unexpected(dir.error());
  if (dir->through_link) skip(run, name, "through a link");
  return {};
}

Result<void> write_file(Extraction& run, std::string_view name, std::optional<std::uint64_t> declared,
                        const ByteReader& reader) {
  if (auto counted = count_entry(run); !counted) return counted;
  const auto parts = check_entry_path(name, run.max_depth);
  if (!parts) {
    skip(run, name, parts.error());
    return discard(reader);
  }
  const std::vector<std::string> folders(parts->begin(), parts->end() - 1);
  if (through_link(run.root_fd, folders)) {
    skip(run, name, "through a link");
    return discard(reader);
  }
  auto dir = detail::open_dirs_beneath(run.root_fd, folders, true);
  if (!dir) return std::unexpected(dir.error());
  if (dir->through_link) {
    skip(run, name, "through a link");
    return discard(reader);
  }
  // O_PATH descriptors can't be written below; reopen the folder for real.
  posix::UniqueFd folder(::openat(dir->fd.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) return std::unexpected(io_errno(errno, "opening the folder of " + std::string(name)));

  std::string file_name = parts->back();
  struct stat st {};
  if (::fstatat(folder.get(), file_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    file_name = free_name_at(folder.get(), file_name);
  }
  posix::UniqueFd file;
  for (;;) {
    file.reset(detail::open_beneath(folder.get(), file_name, O_WRONLY | O_CREAT | O_EXCL, 0666));
    if (file) break;
    if (errno != EEXIST) return std::unexpected(io_errno(errno, "creating " + std::string(name)));
    file_name = free_name_at(folder.get(), file_name);  // taken meanwhile
  }

  const std::uint64_t cap = declared && *declared <= std::numeric_limits<std::uint64_t>::max() - kSizeSlack
                                ? *declared + kSizeSlack
                                : std::numeric_limits<std::uint64_t>::max();
  std::uint64_t own = 0;
  std::vector<char> buffer(kCopyBuffer);
  for (;;) {
    auto n = reader(buffer.data(), buffer.size());
    if (!n) return std::unexpected(n.error());
    if (*n == 0) break;
    run.written += *n;
    own += *n;
    if (declared && own > cap) return std::unexpected(damaged(std::string(name) + " is bigger than it says"));
    if (run.written > run.limit) {
      return std::unexpected(ExtractError{.kind = ErrorKind::too_large, .written = run.written, .limit = run.limit});
    }
    if (auto wrote = write_all(file.get(), buffer.data(), *n, name); !wrote) return wrote;
    if (run.stopped()) return std::unexpected(error_of(ErrorKind::cancelled));
  }
  if (::close(file.get()) != 0) {
    const int error = errno;
    static_cast<void>(file.release());
    return std::unexpected(io_errno(error, "writing " + std::string(name)));
  }
  static_cast<void>(file.release());
  return {};
}

}  // namespace extract::safe
