/*
 * Gathers a file's bytes through a 16 KiB stack buffer until read reports the end, without asking
 * for the size first.
 */
#include "ipc/internal/read_file.h"

#include "ipc/internal/os_error.h"
#include "core/unique_fd.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace ipc::internal {
using posix::UniqueFd;

std::expected<std::string, std::error_code> read_file(const std::filesystem::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::unexpected(last_os_error());
  std::string out;
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      // What was gathered before a failed read is dropped, so a caller never gets partial content.
      return std::unexpected(last_os_error());
    }
    if (n == 0) return out;
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace ipc::internal
