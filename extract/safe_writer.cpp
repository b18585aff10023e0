/*
 * Puts entries on disk below run.root_fd, one call per entry, and keeps the run's counters. An
 * entry is counted first, then its path is checked, its folder opened without following links and
 * its name settled; files and links share open_place for this. A refused entry lands in
 * run.skipped and the call still succeeds, while an error is for the caller to stop on. Links are
 * judged only on paper when made and noted in run.links, so drop_links_leaving has to run after
 * the last entry.
 */
#include "extract/safe_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <string>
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
  // Counted before the name is looked at, so refused entries use up the limit too. With
  // max_entries at 3 the fourth entry fails.
  run.entries += 1;
  if (run.entries > run.max_entries) return std::unexpected(error_of(ErrorKind::too_many_entries));
  if (run.stopped()) return std::unexpected(error_of(ErrorKind::cancelled));
  return {};
}

Result<void> write_all(int fd, const char* data, std::size_t size, std::string_view name) {
  // write may take only part of the data, so the loop goes on from where it stopped; a call
  // interrupted by a signal is simply made again.
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(io_errno(errno, "writing " + std::string(name)));
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return {};
}

// Where an entry goes: its folder, opened below the root, and the name it gets there.
struct Place {
  // Holding the descriptor ties the later calls to the folder that was opened, whatever happens to
  // its path meanwhile.
  posix::UniqueFd folder;
  std::string parent;  // the folder's path below the root
  std::string name;
};

std::vector<std::string> split_path(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // With <= an empty path or a trailing slash gives a last empty part: "a/" becomes "a" and "".
  // Callers that mean the root have to handle the empty path themselves.
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// A name that is taken: removed when the run replaces, else the next free numbered name.
Result<void> take_name(const Extraction& run, int folder, std::string& name, std::string_view shown) {
  // The new name is only a proposal: the callers create exclusively and come back here on EEXIST.
  if (!run.replace_taken) {
    name = free_name_at(folder, name);
    return {};
  }
  // Without AT_REMOVEDIR this removes files and links but not folders, so a folder in the way ends
  // in an error. ENOENT is fine, as the name is free either way.
  if (::unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT) {
    return std::unexpected(io_errno(errno, "replacing " + std::string(shown)));
  }
  return {};
}

// Checks the name and opens its folder (creating what is missing). Nothing (the entry skipped)
// when the name is refused or the way goes through a link.
Result<std::optional<Place>> open_place(Extraction& run, std::string_view name) {
  const auto parts = check_entry_path(name, run.max_depth, run.exact_names);
  if (!parts) {
    skip(run, name, parts.error());
    return std::nullopt;
  }
  // All parts but the last are folders. This and parts->back() below need a path of at least one
  // part.
  const std::vector<std::string> folders(parts->begin(), parts->end() - 1);
  // Looked at before any folder is created, so an entry refused here leaves none behind.
  // open_dirs_beneath still reports a link that turns up after this look.
  if (through_link(run.root_fd, folders)) {
    skip(run, name, "through a link");
    return std::nullopt;
  }
  auto dir = detail::open_dirs_beneath(run.root_fd, folders, true);
  if (!dir) return std::unexpected(dir.error());
  if (dir->through_link) {
    skip(run, name, "through a link");
    return std::nullopt;
  }
  Place place;
  // O_PATH descriptors can't be written below; reopen the folder for real.
  place.folder.reset(::openat(dir->fd.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!place.folder) return std::unexpected(io_errno(errno, "opening the folder of " + std::string(name)));
  for (const std::string& folder : folders) place.parent += place.parent.empty() ? folder : "/" + folder;
  place.name = parts->back();
  struct stat st {};
  if (::fstatat(place.folder.get(), place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    auto taken = take_name(run, place.folder.get(), place.name, name);
    if (!taken) return std::unexpected(taken.error());
  }
  return place;
}

// On paper, the target of a link in `folder` (below the root) stays below the root: relative, and
// never climbing above it. Links met on the way are judged by drop_links_leaving once all are made.
bool stays_below(std::string_view folder, std::string_view target) {
  // A NUL is refused because symlinkat stops at it and would make a link to something other than
  // the target checked here.
  if (target.empty() || target.front() == '/' || target.find('\0') != std::string_view::npos) return false;
  // Starts at the depth of the link's folder: from "a/b" (2), "../../c" goes 1, 0, 1 and passes,
  // while "../../../c" reaches -1 and fails. Testing at each step also refuses a target that
  // climbs out and comes back in.
  std::int64_t depth = folder.empty() ? 0 : static_cast<std::int64_t>(split_path(folder).size());
  for (const std::string& part : split_path(target)) {
    if (part == "..") {
      if (--depth < 0) return false;
    } else if (!part.empty() && part != ".") {
      ++depth;
    }
  }
  return true;
}

}  // namespace

void skip(Extraction& run, std::string_view name, std::string_view reason) {
  logger().info("extract: skipped {}: {}", name, reason);
  run.skipped.push_back({std::string(name), std::string(reason)});
}

bool through_link(int root_fd, const std::vector<std::string>& parts) {
  std::string prefix;
  for (const std::string& part : parts) {
    // AT_SYMLINK_NOFOLLOW covers only the last part of a path. Growing the prefix one part at a
    // time means the parts before it were already seen not to be links.
    prefix += prefix.empty() ? part : "/" + part;
    struct stat st {};
    if (::fstatat(root_fd, prefix.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (S_ISLNK(st.st_mode)) return true;
  }
  return false;
}

Result<void> add_dir(Extraction& run, std::string_view name) {
  if (auto counted = count_entry(run); !counted) return counted;
  const auto parts = check_entry_path(name, run.max_depth, run.exact_names);
  if (!parts) {
    skip(run, name, parts.error());
    return {};
  }
  if (through_link(run.root_fd, *parts)) {
    skip(run, name, "through a link");
    return {};
  }
  // A folder that already exists is neither numbered nor replaced, unlike a file, so several
  // entries can fill the same one.
  auto dir = detail::open_dirs_beneath(run.root_fd, *parts, true);
  if (!dir) return std::unexpected(dir.error());
  if (dir->through_link) skip(run, name, "through a link");
  return {};
}

Result<void> write_file(Extraction& run, std::string_view name, std::optional<std::uint64_t> declared,
                        const ByteReader& reader, std::optional<unsigned> mode) {
  if (auto counted = count_entry(run); !counted) return counted;
  auto place = open_place(run, name);
  if (!place) return std::unexpected(place.error());
  if (!*place) return discard(reader);
  const int folder = (*place)->folder.get();
  // A reference, so that a name changed by take_name is the one the next try uses.
  std::string& file_name = (*place)->name;
  posix::UniqueFd file;
  for (;;) {
    // O_EXCL fails on a taken name, even one held by a dangling link, instead of opening what is
    // there.
    file.reset(detail::open_beneath(folder, file_name, O_WRONLY | O_CREAT | O_EXCL, 0666));
    if (file) break;
    if (errno != EEXIST) return std::unexpected(io_errno(errno, "creating " + std::string(name)));
    if (auto taken = take_name(run, folder, file_name, name); !taken) return taken;  // taken meanwhile
  }

  // A declared 1000 gives a cap of 1049576. Near the 64-bit maximum the sum would wrap to a tiny
  // cap, so the maximum is used instead.
  const std::uint64_t cap = declared && *declared <= std::numeric_limits<std::uint64_t>::max() - kSizeSlack
                                ? *declared + kSizeSlack
                                : std::numeric_limits<std::uint64_t>::max();
  std::uint64_t own = 0;
  std::vector<char> buffer(kCopyBuffer);
  for (;;) {
    auto n = reader(buffer.data(), buffer.size());
    if (!n) return std::unexpected(n.error());
    if (*n == 0) break;
    // Both counters go up before the write, so a chunk that crosses a limit is refused whole;
    // landing exactly on the limit passes. written spans the whole run, own just this entry.
    run.written += *n;
    own += *n;
    if (declared && own > cap) return std::unexpected(damaged(std::string(name) + " is bigger than it says"));
    if (run.written > run.limit) {
      return std::unexpected(ExtractError{.kind = ErrorKind::too_large, .written = run.written, .limit = run.limit});
    }
    if (auto wrote = write_all(file.get(), buffer.data(), *n, name); !wrote) return wrote;
    if (run.stopped()) return std::unexpected(error_of(ErrorKind::cancelled));
  }
  // fchmod, unlike the creation mode, is not narrowed by the umask.
  if (mode && ::fchmod(file.get(), *mode) != 0) return std::unexpected(io_errno(errno, "writing " + std::string(name)));
  // Closed by hand because close can report a write error that was held back until then.
  if (::close(file.get()) != 0) {
    const int error = errno;
    // The descriptor is given up even after a failed close: closing the same number again could
    // hit a file opened since.
    static_cast<void>(file.release());
    return std::unexpected(io_errno(error, "writing " + std::string(name)));
  }
  static_cast<void>(file.release());
  return {};
}

Result<void> add_link(Extraction& run, std::string_view name, std::string_view target) {
  if (auto counted = count_entry(run); !counted) return counted;
  auto place = open_place(run, name);
  if (!place) return std::unexpected(place.error());
  if (!*place) return {};
  // Judged from the link's own folder, because that is where a relative target is resolved from.
  if (!stays_below((*place)->parent, target)) {
    skip(run, name, "link leaving the folder");
    return {};
  }
  const int folder = (*place)->folder.get();
  std::string& link_name = (*place)->name;
  // symlinkat needs a terminating NUL, which a string_view doesn't promise.
  const std::string to(target);
  // symlinkat doesn't replace, so a name taken meanwhile shows up as EEXIST and is settled again.
  while (::symlinkat(to.c_str(), folder, link_name.c_str()) != 0) {
    if (errno != EEXIST) return std::unexpected(io_errno(errno, "creating " + std::string(name)));
    if (auto taken = take_name(run, folder, link_name, name); !taken) return taken;
  }
  // Built from link_name as it ended up, since drop_links_leaving looks the link up by this path.
  std::string path = (*place)->parent;
  path += path.empty() ? link_name : "/" + link_name;
  run.links.push_back(std::move(path));
  return {};
}

Result<void> drop_links_leaving(Extraction& run) {
  // Dropping one link can leave another that pointed through it with nothing: again until none.
  for (bool dropped = true; dropped;) {
    // Another pass follows only when this one removed a link, and the list never grows here, so
    // the loop ends.
    dropped = false;
    for (auto it = run.links.begin(); it != run.links.end();) {
      const int error = detail::resolve_beneath(run.root_fd, *it);
      if (error == 0) {
        ++it;
        continue;
      }
      const std::size_t slash = it->rfind('/');
      // A link at the top has no folder part and must pass an empty list: split_path would turn ""
      // into one empty name.
      const bool top = slash == std::string::npos;
      const std::string leaf = top ? *it : it->substr(slash + 1);
      auto dir = detail::open_dirs_beneath(run.root_fd, top ? std::vector<std::string>{} : split_path(it->substr(0, slash)),
                                           false);
      if (!dir) return std::unexpected(dir.error());
      // Removing by name through a link could delete something elsewhere, so this stops with an
      // error instead.
      if (dir->through_link) return std::unexpected(io_errno(ELOOP, "removing the link " + *it));
      // Takes away the link itself, not its target, and goes through the opened parent rather than
      // the whole path.
      if (::unlinkat(dir->fd.get(), leaf.c_str(), 0) != 0) {
        return std::unexpected(io_errno(errno, "removing the link " + *it));
      }
      // ENOENT and ENOTDIR mean the target isn't there; any other errno is recorded as leaving.
      // This has to come before the erase, which ends the life of *it.
      skip(run, *it, error == ENOENT || error == ENOTDIR ? "link to nothing" : "link leaving the folder");
      // erase returns the next link, so only a link that is kept advances the iterator by hand.
      it = run.links.erase(it);
      dropped = true;
    }
  }
  return {};
}

}  // namespace extract::safe
