/*
 * Names, moves and deletes the file of a download together with the helper files beside it. Moving
 * tries a rename first and falls back to copying, where a temporary file beside the target is
 * filled, flushed and hard-linked to the final name. Both ways refuse an existing target, and
 * errors come back as text, with no value meaning success. Deleting, by contrast, ignores errors.
 * Picking a free name records it in the caller's set, so calls that share the set don't hand out
 * the same path twice.
 */
#include "app/disk/destination.h"

#include "app/list/held_targets.h"

#include "engine/files/naming.h"
#include "engine/files/state.h"
#include "store/new_item.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <system_error>

namespace app {

namespace {

std::string system_text(int error) { return std::error_code(error, std::generic_category()).message(); }

void remove_file_only(const std::filesystem::path& path) {
  std::error_code ec;
  // symlink_status doesn't follow links, so a link to a folder is removed as a link. The test is
  // needed because remove() would delete an empty folder.
  if (std::filesystem::is_directory(std::filesystem::symlink_status(path, ec))) return;
  std::filesystem::remove(path, ec);
}

// Copies `from` into a new file beside `to` and links it in at `to`; refuses to replace.
std::optional<std::string> copy_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return system_text(errno);
  struct stat st{};
  ::fstat(in, &st);
  std::filesystem::path temp;
  int out = -1;
  // O_EXCL makes each try claim a new file: ".moving" first, then ".moving1" up to ".moving99". An
  // error other than a taken name ends the search at once.
  for (int n = 0; n < 100 && out < 0; ++n) {
    temp = to;
    temp += ".moving" + (n == 0 ? std::string() : std::to_string(n));
    out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777);
    if (out < 0 && errno != EEXIST) break;
  }
  if (out < 0) {
    // Saved first, because close() may change errno.
    const int error = errno;
    ::close(in);
    return system_text(error);
  }
  std::array<char, 1 << 16> buffer{};
  std::optional<std::string> failure;
  for (;;) {
    const ssize_t got = ::read(in, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      failure = system_text(errno);
      break;
    }
    if (got == 0) break;
    // write() may take fewer bytes than asked: with 65536 read and 40000 written, 25536 are left
    // for the next turn.
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(out, buffer.data() + done, static_cast<std::size_t>(got - done));
      if (put < 0) {
        if (errno == EINTR) continue;
        failure = system_text(errno);
        break;
      }
      done += put;
    }
    if (failure) break;
  }
  // Flushed before the final name exists, so that name doesn't appear on data still waiting to be
  // written.
  if (!failure && ::fsync(out) != 0) failure = system_text(errno);
  if (::close(out) != 0 && !failure) failure = system_text(errno);
  ::close(in);
  // link() fails with EEXIST instead of replacing a file that appeared meanwhile.
  if (!failure && ::link(temp.c_str(), to.c_str()) != 0) failure = system_text(errno);
  ::unlink(temp.c_str());
  return failure;
}

}  // namespace

void set_destination(store::Item& item, const std::filesystem::path& path) {
  // A path ending in a slash has no file name: the old name stays and only `dest` changes.
  if (path.has_filename()) {
    std::string name = model::file_name_of(path);
    if (name != item.file_name) item.name_from_url = false;
    item.file_name = std::move(name);
  }
  item.dest = path;
}

void set_destination(App& app, store::Item& item, const std::filesystem::path& path) {
  set_destination(item, path);
  note_held_target(app, item);
}

void delete_download_files(const std::filesystem::path& target, bool with_target) {
  remove_file_only(state::state_file_path(target));
  remove_file_only(state::part_file_path(target));
  if (with_target) remove_file_only(target);
}

std::filesystem::path free_target_path(const std::filesystem::path& folder, std::string_view file_name,
                                       std::set<std::filesystem::path>& taken) {
  const std::string name(file_name);
  const auto dot = name.rfind('.');
  // The last dot splits the name, but a leading one doesn't: "a.tar.gz" is tried as "a.tar
  // (1).gz", ".profile" as ".profile (1)".
  const bool split = dot != std::string::npos && dot != 0;
  const std::string stem = split ? name.substr(0, dot) : name;
  const std::string extension = split ? name.substr(dot) : std::string();
  auto candidate = naming::target_path(folder, name);
  for (std::uint64_t n = 1; taken.contains(candidate); ++n)
    candidate = naming::target_path(folder, stem + " (" + std::to_string(n) + ")" + extension);
  taken.insert(candidate);
  return candidate;
}

std::optional<std::string> move_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return std::nullopt;
  const int error = errno;
  if (error != EXDEV && error != EINVAL && error != ENOSYS) return system_text(error);
  // Another file system (or one without the no-replace rename): copy, then delete the source.
  if (auto failure = copy_without_replacing(from, to)) return failure;
  if (::unlink(from.c_str()) != 0) {
    // The source can't be deleted, so the new copy goes instead and the file stays only where it
    // was.
    const int unlink_error = errno;
    ::unlink(to.c_str());
    return system_text(unlink_error);
  }
  return std::nullopt;
}

}  // namespace app
