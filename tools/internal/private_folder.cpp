/*
 * Makes scratch folders and files that belong to the current user alone. ScratchFolder::create
 * first gets a checked base folder, then makes a randomly named folder in it, which the destructor
 * removes again. Failures are reported through errno, so io_error has to run before another call
 * can change it.
 */
#include "tools/internal/private_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace tools_temp {
namespace {

namespace fs = std::filesystem;

IoError io_error(const fs::path& path, std::string_view what) {
  const std::error_code code(errno, std::system_category());
  return IoError{code, std::string(what) + " " + path.string() + ": " + code.message()};
}

// Our folder under the runtime folder: created 0700, and used only when it is a real folder of
// ours that nobody else can enter.
std::expected<fs::path, IoError> base_folder() {
  fs::path root;
  // A relative value is ignored, since it would depend on the working directory.
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
    root = fs::path(runtime) / "zarodownload";
  } else {
    root = fs::temp_directory_path() / ("zarodownload-" + std::to_string(::getuid()));
  }
  // EEXIST is accepted because an earlier run may have made the folder; the checks below decide
  // whether it is used.
  if (::mkdir(root.c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(io_error(root, "cannot create"));
  struct stat st {};
  // lstat does not follow links, so a link under this name fails the S_ISDIR test.
  if (::lstat(root.c_str(), &st) != 0) return std::unexpected(io_error(root, "cannot read"));
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
    // No system call failed here, so errno is set by hand for io_error to pick up.
    errno = EPERM;
    return std::unexpected(io_error(root, "refusing the shared folder"));
  }
  return root;
}

}  // namespace

std::expected<ScratchFolder, IoError> ScratchFolder::create(std::string_view prefix) {
  auto base = base_folder();
  if (!base) return std::unexpected(base.error());
  std::string pattern = (*base / (std::string(prefix) + "-XXXXXX")).string();
  // mkdtemp writes the final name over the X characters, so it needs a writable, NUL-terminated
  // copy.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) return std::unexpected(io_error(pattern, "cannot create"));
  return ScratchFolder(fs::path(buffer.data()));
}

ScratchFolder::~ScratchFolder() {
  // The path is empty after a move or release(), and then there is nothing to remove.
  if (path_.empty()) return;
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::expected<void, IoError> write_new_file(const fs::path& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(io_error(path, "cannot create"));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The error is built before close, which could overwrite errno.
      auto error = io_error(path, "cannot write");
      ::close(fd);
      return std::unexpected(error);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) return std::unexpected(io_error(path, "cannot write"));
  return {};
}

}  // namespace tools_temp
