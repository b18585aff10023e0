/*
 * Gives an extraction a private folder to work in and deletes it afterwards. create picks a name,
 * clears what is left there, makes the folder and opens it; the destructor removes the tree unless
 * release has emptied the path.
 */
#include "extract/temp_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <string>
#include <system_error>

namespace extract {
namespace {

// Shared by all threads: fetch_add gives each create call its own number, so runs in one process
// don't collide.
std::atomic<std::uint64_t> folder_counter{0};

}  // namespace

TempFolder::TempFolder(std::filesystem::path destination, std::filesystem::path folder, posix::UniqueFd fd)
    : destination_(std::move(destination)), folder_(std::move(folder)), fd_(std::move(fd)) {}

Result<TempFolder> TempFolder::create(const std::filesystem::path& destination) {
  std::error_code ec;
  std::filesystem::create_directories(destination, ec);
  if (ec) return std::unexpected(io_error(ec, "creating the folder " + destination.string()));
  const std::uint64_t n = folder_counter.fetch_add(1);
  const std::filesystem::path folder =
      destination / (".vorq-extract-" + std::to_string(::getpid()) + "-" + std::to_string(n));
  struct stat st {};
  // lstat sees a dangling symlink too, and remove_all deletes a link itself, not its target.
  if (::lstat(folder.c_str(), &st) == 0) {
    std::filesystem::remove_all(folder, ec);
    if (ec) return std::unexpected(io_error(ec, "removing the old folder " + folder.string()));
  }
  // mkdir fails on an existing name, so a folder that appears in between is never adopted.
  if (::mkdir(folder.c_str(), 0700) != 0) return std::unexpected(io_errno(errno, "creating " + folder.string()));
  posix::UniqueFd fd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) {
    // Saved first, because the cleanup may change errno.
    const int error = errno;
    std::filesystem::remove_all(folder, ec);
    return std::unexpected(io_errno(error, "opening " + folder.string()));
  }
  return TempFolder(destination, folder, std::move(fd));
}

TempFolder::~TempFolder() {
  if (folder_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
}

}  // namespace extract
