#include "store/internal/read_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>

namespace store::detail {

namespace {

std::error_code last_error() { return {errno, std::system_category()}; }

enum class NotListFile { not_regular = 1, too_large = 2 };

class NotListFileCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "list file"; }
  std::string message(int value) const override {
    return value == static_cast<int>(NotListFile::too_large) ? "larger than a download list can be"
                                                             : "not a regular file";
  }
};

const NotListFileCategory& not_list_file_category() {
  static const NotListFileCategory category;
  return category;
}

std::error_code make_error(NotListFile e) { return {static_cast<int>(e), not_list_file_category()}; }

// The file opened for reading when it is a regular one of at most kMaxListFileBytes; a folder is
// opened too (its read fails as it always did). Never waits: O_NONBLOCK keeps a FIFO's open from
// waiting for a writer, and a regular file reads the same with it.
std::expected<int, std::error_code> open_list_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::unexpected(last_error());
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const auto failed = last_error();
    ::close(fd);
    return std::unexpected(failed);
  }
  std::error_code refused;
  if (S_ISDIR(st.st_mode))
    refused = std::make_error_code(std::errc::is_a_directory);
  else if (!S_ISREG(st.st_mode))
    refused = make_error(NotListFile::not_regular);
  else if (static_cast<std::uint64_t>(st.st_size) > kMaxListFileBytes)
    refused = make_error(NotListFile::too_large);
  if (refused) {
    ::close(fd);
    return std::unexpected(refused);
  }
  return fd;
}

// The rest of `fd` from where it stands, at most kMaxListFileBytes in all (a file that grows
// while it is read stops there). A long file's text is not copied over and over as it grows: the
// room for a regular file's rest is made first.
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
    if (out.size() + static_cast<std::size_t>(n) > kMaxListFileBytes) return std::unexpected(make_error(NotListFile::too_large));
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

}  // namespace

bool not_list_file_error(const std::error_code& error) { return error.category() == not_list_file_category(); }

std::expected<std::string, std::error_code> read_file(const std::filesystem::path& path) {
  const auto fd = open_list_file(path);
  if (!fd) return std::unexpected(fd.error());
  auto out = read_rest(*fd);
  ::close(*fd);
  return out;
}

std::expected<FileTail, std::error_code> read_file_tail(const std::filesystem::path& path, std::size_t at_most) {
  const auto opened = open_list_file(path);
  if (!opened) return std::unexpected(opened.error());
  const int fd = *opened;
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
