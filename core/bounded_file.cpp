/*
 * Opens the path first and makes every check on the open descriptor, then reads until end of file
 * or one byte past the limit. Each failure passes through one lambda that puts the path before the
 * reason.
 */
#include "core/bounded_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/unique_fd.h"

namespace files {

std::expected<std::string, std::string> read_bounded_file(const std::filesystem::path& path, std::size_t limit,
                                                          std::string_view what) {
  const auto failed = [&](std::string_view why) { return std::unexpected(fmt::format("{}: {}", path.string(), why)); };
  // Without O_NONBLOCK opening a FIFO waits for a writer.
  posix::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!fd) return failed(std::strerror(errno));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return failed(std::strerror(errno));
  // Asked of the descriptor, not the path, so the file checked is the file read even if the path
  // is replaced meanwhile.
  if (!S_ISREG(st.st_mode)) return failed("not a regular file");
  const auto too_large = [&] {
    // A limit of 8388608 reads as "8 MiB"; exactly 1 MiB is not above the threshold and reads as
    // "1024 KiB".
    return failed(limit > (1u << 20) ? fmt::format("larger than {} MiB, too large for {}", limit >> 20, what)
                                      : fmt::format("larger than {} KiB, too large for {}", limit / 1024, what));
  };
  if (static_cast<std::uintmax_t>(st.st_size) > limit) return too_large();
  // The size may change while it is read: one byte past the limit is enough to tell.
  std::string bytes(static_cast<std::size_t>(st.st_size) + 1 > limit ? limit + 1 : static_cast<std::size_t>(st.st_size) + 1, '\0');
  std::size_t got = 0;
  for (;;) {
    // A full buffer is not yet the end. With limit 100 and a reported size of 10 it grows 11, 22,
    // 44, 88, 101; full at 101 proves the file too large.
    if (got == bytes.size()) {
      if (bytes.size() > limit) break;
      bytes.resize(std::min(limit + 1, bytes.size() * 2));  // grew since the look at its size
    }
    const ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed(std::strerror(errno));
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > limit) return too_large();
  bytes.resize(got);
  return bytes;
}

}  // namespace files
