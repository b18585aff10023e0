#include "store/internal/read_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cerrno>

namespace store::detail {

namespace {

std::error_code last_error() { return {errno, std::system_category()}; }

// The rest of `fd` from where it stands. A long file's text is not copied over and over as it
// grows: the room for a regular file's rest is made first.
std::expected<std::string, std::error_code> read_rest(int fd) {
  std::string out;
  struct stat st {};
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  if (at >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > at)
    out.reserve(static_cast<std::size_t>(st.st_size - at) + 1);
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_error());
    }
    if (n == 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

}  // namespace

std::expected<std::string, std::error_code> read_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(last_error());
  auto out = read_rest(fd);
  ::close(fd);
  return out;
}

std::expected<FileTail, std::error_code> read_file_tail(const std::filesystem::path& path, std::size_t at_most) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(last_error());
  struct stat st {};
  bool whole = true;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) > at_most) {
    whole = ::lseek(fd, st.st_size - static_cast<off_t>(at_most), SEEK_SET) < 0;
  }
  auto text = read_rest(fd);
  ::close(fd);
  if (!text) return std::unexpected(text.error());
  return FileTail{std::move(*text), whole};
}

}  // namespace store::detail
