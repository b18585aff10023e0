#include "ui/theme/theme_file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <cstring>

#include "core/unique_fd.h"

namespace themefile {

std::expected<std::string, std::string> read_theme_file(const std::filesystem::path& path) {
  const auto failed = [&](std::string_view why) { return std::unexpected(fmt::format("{}: {}", path.string(), why)); };
  // Without O_NONBLOCK opening a FIFO waits for a writer.
  posix::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!fd) return failed(std::strerror(errno));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return failed(std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return failed("not a regular file");
  const auto too_large = [&] { return failed(fmt::format("larger than {} KiB, too large for a theme", kMaxThemeFile / 1024)); };
  if (static_cast<std::uintmax_t>(st.st_size) > kMaxThemeFile) return too_large();
  // The size may change while it is read: one byte past the limit is enough to tell.
  std::string bytes(kMaxThemeFile + 1, '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed(std::strerror(errno));
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > kMaxThemeFile) return too_large();
  bytes.resize(got);
  return bytes;
}

}  // namespace themefile
