/*
 * Lists the top level of the temporary folder, then renames either the whole folder or each item
 * into the destination and reports the files where they end up. move_beside does every move and
 * settles the final name. Only the whole-folder way calls temp.release(); otherwise temp keeps the
 * emptied folder.
 */
#include "extract/place_result.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include "engine/files/naming.h"
#include "extract/entry_path.h"

namespace extract::safe {
namespace {

namespace fs = std::filesystem;

// lstat makes a link count as taken even when it points to nothing. A failed lstat counts as free,
// which leaves the last word to the rename.
bool exists_here(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Renames without ever replacing; a name taken meanwhile is numbered too.
Result<fs::path> move_beside(const fs::path& from, fs::path target, std::uint64_t& numbered) {
  // A flag rather than a count, so an item adds at most 1 to numbered however many names are
  // tried.
  bool counted = false;
  if (exists_here(target)) {
    target = free_name(target);
    counted = true;
  }
  for (;;) {
    // The kernel refuses a taken name in the same step as the move, which the check above can't
    // do. Being a rename, it also needs both paths on one file system.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) break;
    if (errno != EEXIST) return std::unexpected(io_errno(errno, "moving " + from.string() + " to " + target.string()));
    target = free_name(target);
    counted = true;
  }
  numbered += counted ? 1 : 0;
  return target;
}

// The mask new files and folders of this process get (from the kernel's view of the process: the
// umask call itself would change it for every thread).
::mode_t process_umask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The value is octal text after the six characters of the label, and stoul skips the blank
    // before it: 0022 gives 022.
    if (line.starts_with("Umask:")) return static_cast<::mode_t>(std::stoul(line.substr(6), nullptr, 8));
  }
  return 022;
}

}  // namespace

Placing placing_from(std::uint8_t setting) {
  if (setting == 0) return Placing::folder_when_several;
  if (setting == 1) return Placing::always_folder;
  return Placing::straight;
}

Result<Placed> place_result(TempFolder temp, const std::string& folder_name, Placing placing,
                            const FileCallback& on_file) {
  std::vector<std::string> items;
  std::error_code ec;
  // All names are gathered before the first move, since a listing may miss or repeat entries when
  // its folder changes underneath it.
  for (fs::directory_iterator it(temp.folder(), ec), end; !ec && it != end; it.increment(ec)) {
    items.push_back(it->path().filename().string());
  }
  if (ec) return std::unexpected(io_error(ec, "listing " + temp.folder().string()));

  const bool into_folder =
      placing == Placing::always_folder || (placing == Placing::folder_when_several && items.size() >= 2);
  Placed placed;
  if (into_folder) {
    auto target = move_beside(temp.folder(), temp.destination() / naming::sanitize_file_name(folder_name),
                              placed.numbered);
    if (!target) return std::unexpected(target.error());
    // The temporary path is gone by now, so temp gives it up before a later step can return early.
    temp.release();
    // Private while it filled; as open as any new folder of the user's now that it is the result.
    (void)::chmod(target->c_str(), 0777 & ~process_umask());
    auto files = report_files(*target, on_file);
    if (!files) return std::unexpected(files.error());
    placed.folder = *target;
    placed.files = *files;
    return placed;
  }
  for (const std::string& item : items) {
    const fs::path from = temp.folder() / item;
    // Asked before the move, while the old path still exists. symlink_status doesn't follow, so a
    // link to a folder counts as one file and isn't walked.
    const bool is_folder = fs::is_directory(fs::symlink_status(from, ec));
    auto target = move_beside(from, temp.destination() / item, placed.numbered);
    if (!target) return std::unexpected(target.error());
    if (is_folder) {
      auto files = report_files(*target, on_file);
      if (!files) return std::unexpected(files.error());
      placed.files += *files;
    } else {
      if (on_file) on_file(*target);
      placed.files += 1;
    }
  }
  placed.folder = temp.destination();
  return placed;
}

}  // namespace extract::safe
