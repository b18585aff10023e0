#include "engine/files/part_file.h"

#include "core/utf8.h"
#include "core/runtime.h"
#include "engine/files/internal/unicode.h"
#include "engine/files/state.h"
#include "ipc/safe_save.h"
#include "engine/transfer/internal/download_shared.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace download {
namespace {

namespace fs = std::filesystem;

std::error_code last_error() { return {errno, std::system_category()}; }

// A part file is a regular file that no other download holds: a link in its place is not followed
// (it could lead anywhere), and the lock, kept while the descriptor is open, keeps a second process
// from writing into the same file. A file this open creates (O_EXCL) is a new regular file: the
// non-blocking open (a FIFO in the way would block it) and the look at the type are for a path
// that was there.
std::expected<int, std::error_code> open_part_fd(const fs::path& path, int flags) {
  const bool made_here = (flags & O_CREAT) != 0 && (flags & O_EXCL) != 0;
  int fd = -1;
  do {
    fd = ::open(path.c_str(), flags | O_RDWR | O_CLOEXEC | O_NOFOLLOW | (made_here ? 0 : O_NONBLOCK), 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == ELOOP) return std::unexpected(make_error_code(PartFileError::NotRegular));
    return std::unexpected(last_error());
  }
  struct stat info {};
  std::error_code failed;
  if (!made_here && ::fstat(fd, &info) != 0) {
    failed = last_error();
  } else if (!made_here && !S_ISREG(info.st_mode)) {
    failed = make_error_code(PartFileError::NotRegular);
  } else if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    failed = errno == EWOULDBLOCK ? make_error_code(PartFileError::Locked) : last_error();
  } else if (!made_here) {
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) failed = last_error();
  }
  if (failed) {
    ::close(fd);
    return std::unexpected(failed);
  }
  return fd;
}

std::expected<int, std::error_code> system_open(const fs::path& path, bool create_new) {
  auto fd = open_part_fd(path, O_CREAT | (create_new ? O_EXCL : 0));
  // Emptied only once it is ours: truncating first would spoil another process's download.
  if (fd && !create_new && ::ftruncate(*fd, 0) != 0) {
    const auto failed = last_error();
    ::close(*fd);
    return std::unexpected(failed);
  }
  return fd;
}

// A Folder target's own path, or a File target's folder, made into `made`.
const fs::path& folder_of(const DownloadTarget& target, fs::path& made) {
  if (const auto* folder = std::get_if<TargetFolder>(&target)) return folder->path;
  made = std::get<TargetFile>(target).path.parent_path();
  return made;
}

// The path limit of a File target: a check without the disk, made before the room check.
Result<void> check_path_limit(const DownloadTarget& target) {
  if (const auto* file = std::get_if<TargetFile>(&target); file && !naming::fits_path_limit(file->path)) {
    return std::unexpected(DownloadError::PathTooLong{.path = file->path});
  }
  return {};
}

// The folder, made when missing.
Result<void> make_folder(const fs::path& folder) {
  if (!folder.empty()) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    // A file in the way or a folder we may not write to is not a missing drive: say what it is.
    if (ec == std::errc::not_a_directory || ec == std::errc::file_exists || ec == std::errc::permission_denied ||
        ec == std::errc::operation_not_permitted || ec == std::errc::read_only_file_system) {
      return std::unexpected(disk::error_from_io(ec, "create the folder", folder));
    }
    if (ec) return std::unexpected(DownloadError::DestinationUnavailable{.path = folder});
  }
  return {};
}

using OpenFn = std::function<std::expected<int, std::error_code>(const fs::path&, bool)>;

struct Opened {
  int fd = -1;
  fs::path target;
  naming::NameGuard guard;
};

// The caller's reservation when it is of `path`, else a new one (none when another download
// holds the path).
std::optional<naming::NameGuard> take_claim(const fs::path& path, std::shared_ptr<naming::NameGuard>& claim) {
  if (claim && claim->path() == path) {
    auto taken = std::move(*claim);
    claim.reset();
    return taken;
  }
  return naming::reserve_name(path);
}

Result<Opened> open_free_name(const fs::path& folder, const std::string& first_name, const OpenFn& open,
                              const std::optional<fs::path>& found_free, std::shared_ptr<naming::NameGuard>& claim,
                              const naming::PathTest& held);

// A File target: exactly its path, started over. When another download of ours holds the path, or
// another program's download has its part file locked, the download is not failed for the clash:
// it takes the next free name in the folder.
Result<Opened> open_exact(const fs::path& path, const OpenFn& open, std::shared_ptr<naming::NameGuard>& claim,
                          const naming::PathTest& held) {
  const auto elsewhere = [&]() -> Result<Opened> {
    std::shared_ptr<naming::NameGuard> none;
    return open_free_name(path.parent_path(), path.filename().string(), open, std::nullopt, none, held);
  };
  auto guard = take_claim(path, claim);
  if (!guard) return elsewhere();
  const fs::path part_path = state::part_file_path(path);
  auto fd = open(part_path, false);
  if (!fd && fd.error() == PartFileError::Locked) {
    guard.reset();
    return elsewhere();
  }
  if (!fd) return std::unexpected(disk::error_from_io(fd.error(), "open", part_path));
  // A state file left by an earlier run would describe the truncated part file as written.
  std::error_code ec;
  fs::remove(state::state_file_path(path), ec);
  if (ec) {
    ::close(*fd);
    return std::unexpected(disk::error_from_io(ec, "remove", state::state_file_path(path)));
  }
  return Opened{*fd, path, std::move(*guard)};
}

// A Folder target: the first free name that this process and other programs leave to us.
Result<Opened> open_free_name(const fs::path& folder, const std::string& first_name, const OpenFn& open,
                              const std::optional<fs::path>& found_free, std::shared_ptr<naming::NameGuard>& claim,
                              const naming::PathTest& held) {
  const auto fitted = naming::fit_name_to_folder(folder, first_name);
  if (!fitted) return std::unexpected(DownloadError::PathTooLong{.path = folder / first_name});
  // The name the caller found free just before is not looked up a second time; the exclusive
  // creation of its part file below still fails when another program took the name meanwhile.
  bool known_free = found_free && *found_free == folder / *fitted;
  // The caller reserved a name for another first name (the answer named the file otherwise):
  // let go before the search, which would otherwise step over it.
  if (!known_free) claim.reset();
  for (int attempt = 0;; ++attempt) {
    fs::path path = known_free ? *found_free : naming::free_name_in(folder, *fitted, held);
    auto guard = known_free ? take_claim(path, claim) : naming::reserve_name(path);
    known_free = false;
    if (!guard) continue;  // another download of ours claimed it since the search
    auto fd = open(state::part_file_path(path), true);
    if (fd) return Opened{*fd, std::move(path), std::move(*guard)};
    if (fd.error() == std::errc::file_exists && attempt < kCreateNewRetries) continue;
    return std::unexpected(disk::error_from_io(fd.error(), "create", state::part_file_path(path)));
  }
}

Result<PreparedPart> open_part(const DownloadTarget& target, const fs::path& folder, const std::string& first_name,
                               std::optional<std::uint64_t> size,
                               const std::shared_ptr<std::function<void(const fs::path&)>>& hook,
                               const OpenFn& open, const std::optional<fs::path>& found_free,
                               std::shared_ptr<naming::NameGuard>& claim, const HeldNames& held_names) {
  // Every path tested is in the target's folder, so its name tells.
  naming::PathTest held;
  if (!held_names.empty()) {
    held = [&held_names](const fs::path& path) {
      const std::string name = path.filename().native();  // a copy: filename() is a temporary
      return held_names.holds(name);
    };
  }
  Result<Opened> opened = std::holds_alternative<TargetFile>(target)
                              ? open_exact(std::get<TargetFile>(target).path, open, claim, held)
                              : open_free_name(folder, first_name, open, found_free, claim, held);
  if (!opened) return std::unexpected(std::move(opened.error()));
  const fs::path part_path = state::part_file_path(opened->target);
  auto file = std::make_shared<PartFile>(opened->fd, part_path);
  // Either way no state file is beside it now: a File target's old one was removed, and a free
  // name is one without.
  file->note_made_new();
  if (hook && *hook) (*hook)(part_path);
  if (size) {
    if (*size >= kSparseThreshold) disk::set_sparse(file->fd(), true);
    if (auto ec = file->set_length(*size)) return std::unexpected(disk::error_from_io(ec, "write", part_path));
  }
  return PreparedPart{std::move(file), std::move(opened->target), std::move(opened->guard)};
}

timespec to_timespec(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  const auto since = t.time_since_epoch();
  const auto secs = floor<seconds>(since);
  return timespec{.tv_sec = static_cast<time_t>(secs.count()),
                  .tv_nsec = static_cast<long>(duration_cast<nanoseconds>(since - secs).count())};
}

fs::path final_path_for(const fs::path& target) {
  struct stat info {};
  if (::lstat(target.c_str(), &info) != 0) return target;
  const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  std::string name = target.filename().string();
  if (name.empty() || !utf8::valid(name)) name = "download";
  return naming::free_name_in(folder, name);
}

class PartFileCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "part file"; }
  std::string message(int value) const override {
    switch (static_cast<PartFileError>(value)) {
      case PartFileError::NotRegular:
        return "not a regular file";
      case PartFileError::Locked:
        return "in use by another download";
    }
    return "part file error";
  }
};

}  // namespace

std::error_code make_error_code(PartFileError e) {
  static const PartFileCategory category;
  return {static_cast<int>(e), category};
}

struct PartFile::Trail {
  ~Trail() {
    if (fd >= 0) ::close(fd);
  }
  // A duplicate of the part file's: a flush still running when the part file closes is harmless,
  // and the part file's lock ends with the part file all the same (~PartFile).
  int fd = -1;
  std::function<void(std::function<void()>)> post;
  std::atomic<std::uint64_t> unflushed{0};  // written since the last flush began
  std::atomic<std::uint64_t> handed{0};     // bytes the flushes were started for
  std::atomic<bool> running{false};
};

PartFile::PartFile(int fd, fs::path path) : fd_(fd), path_(std::move(path)) {}

PartFile::~PartFile() {
  if (fd_ < 0) return;
  // The lock belongs to the open file, which the trail's descriptor shares: a flush still queued or
  // running would hold it past the download's end, and a resume at once would find the part file
  // taken. It ends here, with the part file, whatever the trail still does.
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
}

std::expected<std::shared_ptr<PartFile>, std::error_code> PartFile::open_existing(const fs::path& path) {
  auto fd = open_part_fd(path, 0);
  if (!fd) return std::unexpected(fd.error());
  return std::make_shared<PartFile>(*fd, path);
}

bool abandoned_part_file(const fs::path& target) {
  std::error_code ec;
  if (fs::exists(fs::symlink_status(state::state_file_path(target), ec))) return false;
  const fs::path part_path = state::part_file_path(target);
  const int fd = ::open(part_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info {};
  // The lock a running download holds on its part file (open_part_fd), tried and let go at once.
  const bool free = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return free;
}

void drop_part_file(const PartFileRef& part) {
  if (!part) return;
  std::error_code ignored;
  fs::remove(part->path(), ignored);
}

std::error_code PartFile::write_at(std::uint64_t offset, std::string_view data) const {
  while (!data.empty()) {
    const ssize_t n = ::pwrite(fd_, data.data(), data.size(), static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    data.remove_prefix(static_cast<std::size_t>(n));
    offset += static_cast<std::uint64_t>(n);
  }
  // The furthest byte written, for has_length.
  for (std::uint64_t end = written_end_.load(); end < offset && !written_end_.compare_exchange_weak(end, offset);) {
  }
  return {};
}

void PartFile::start_write_back(std::uint64_t offset, std::uint64_t length) const {
  // The whole file in one write (a small file): its flush at the finish comes next and writes it
  // back itself.
  if (offset == 0 && length == length_set_.load()) return;
  // In memory there is no disk to start writing to: a call per write for nothing.
  if (in_memory_) return;
  if (!trail_) {
    ::sync_file_range(fd_, static_cast<off_t>(offset), static_cast<off_t>(length), SYNC_FILE_RANGE_WRITE);
    return;
  }
  // Written back is not yet on the disk: a disk behind a cache of its own (a virtual machine's
  // above all) takes the data only when flushed, and the one flush at the finish then waited for
  // all of it (9 of 10 ms for 10 MB). One flush at a time, each of what came since the last began;
  // it writes back what it finds itself (pages put to write-back meanwhile would only lengthen
  // its wait). The write that ends a file of known length leaves its flush to the finish, which
  // comes next.
  if (offset + length == length_set_.load()) return;
  const std::uint64_t unflushed = trail_->unflushed.fetch_add(length) + length;
  // Slices grow with what was flushed (an eighth of it): a long download flushes some tens of
  // times, not once a mebibyte.
  if (unflushed < std::max(kFlushSlice, trail_->handed.load() / 8) || trail_->running.exchange(true)) return;
  trail_->unflushed.fetch_sub(unflushed);
  trail_->handed.fetch_add(unflushed);
  trail_->post([trail = trail_] {
    (void)::fdatasync(trail->fd);
    trail->running.store(false);
  });
}

void PartFile::flush_while_written(std::function<void(std::function<void()>)> post) {
  const int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return;
  trail_ = std::make_shared<Trail>();
  trail_->fd = fd;
  trail_->post = std::move(post);
}

std::error_code PartFile::set_length(std::uint64_t length) const {
  int rc = 0;
  do {
    rc = ::ftruncate(fd_, static_cast<off_t>(length));
  } while (rc != 0 && errno == EINTR);
  length_set_.store(rc == 0 ? length : kUnknownLength);
  return rc == 0 ? std::error_code{} : last_error();
}

bool PartFile::has_length(std::uint64_t length) const {
  return length != kUnknownLength && length_set_.load() == length && written_end_.load() <= length;
}

std::error_code PartFile::flush_data() const { return ::fdatasync(fd_) == 0 ? std::error_code{} : last_error(); }

std::expected<std::uint64_t, std::error_code> PartFile::length() const {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) return std::unexpected(last_error());
  return static_cast<std::uint64_t>(info.st_size);
}

asio::awaitable<Result<PreparedPart>> create_part_file(rt::Runtime& runtime, DownloadTarget target,
                                                       std::string first_name, std::optional<std::uint64_t> size,
                                                       const DownloadOptions& options) {
  PartFileEnv env;
  co_return co_await create_part_file(runtime, std::move(target), std::move(first_name), size, options,
                                      std::move(env));
}

asio::awaitable<Result<PreparedPart>> create_part_file(rt::Runtime& runtime, DownloadTarget target,
                                                       std::string first_name, std::optional<std::uint64_t> size,
                                                       const DownloadOptions& options, PartFileEnv env) {
  const auto hook = options.part_file_hook;  // the caller's options need not outlive the first wait
  fs::path file_folder;
  const fs::path& folder = folder_of(target, file_folder);

  if (auto fits = check_path_limit(target); !fits) co_return std::unexpected(std::move(fits.error()));

  // The room of the volume the folder is on, or will be on once it is made (the nearest folder
  // above it that exists), asked beside the first request when the caller started it then.
  Result<void> room{};
  bool in_memory = false;  // a tmpfs: nothing to flush while written
  if (size) {
    std::shared_ptr<disk::PendingVolume> pending = std::move(env.early_volume);
    if (!pending) {
      disk::VolumeQuery query =
          env.volume_query ? std::move(env.volume_query) : disk::VolumeQuery(&disk::free_space_for);
      pending = disk::start_free_space(runtime, folder, std::move(query));
    }
    const auto volume = co_await disk::free_space_answer(std::move(pending), env.volume_limit);
    if (volume) {
      room = disk::check_room(*volume, *size);
      in_memory = volume->file_system == "tmpfs" || volume->file_system == "ramfs";
    }
  }

  OpenFn open = env.open ? std::move(env.open) : OpenFn(&system_open);
  // The folder is made in the same call as the part file (one trip to the file threads), and its
  // faults still come before a lack of room: a drive that is gone is not said to be full. With
  // room, the folder is looked at only when the part file cannot be made for want of it (a folder
  // there, as it usually is, costs no look-up of its own).
  auto open_job = [&]() -> Result<PreparedPart> {
    if (!room) {
      if (auto made = make_folder(folder); !made) return std::unexpected(std::move(made.error()));
      return std::unexpected(std::move(room.error()));
    }
    std::optional<DownloadError> folder_fault;
    const OpenFn open_in_folder = [&](const fs::path& path, bool create_new) -> std::expected<int, std::error_code> {
      auto fd = open(path, create_new);
      if (fd || (fd.error() != std::errc::no_such_file_or_directory && fd.error() != std::errc::not_a_directory))
        return fd;
      if (auto made = make_folder(folder); !made) {
        folder_fault = std::move(made.error());
        return fd;
      }
      return open(path, create_new);
    };
    auto prepared = open_part(target, folder, first_name, size, hook, open_in_folder, env.found_free, env.claim, env.held_names);
    if (!prepared && folder_fault) return std::unexpected(std::move(*folder_fault));
    if (prepared && in_memory) prepared->file->note_in_memory();
    if (prepared && !in_memory) prepared->file->flush_while_written([&runtime](std::function<void()> job) {
      runtime.post_blocking(std::move(job));
    });
    return prepared;
  };
  // In memory no call of the job waits for a drive: it runs here, without a trip to a file thread
  // and back.
  if (in_memory) co_return open_job();
  co_return co_await rt::run_blocking_on(runtime.part_file_executor(), std::move(open_job));
}

std::shared_ptr<disk::PendingVolume> start_room_query(rt::Runtime& runtime, const DownloadTarget& target) {
  fs::path file_folder;
  return disk::start_free_space_recent(runtime, folder_of(target, file_folder));
}

std::expected<std::string, IoError> read_part_range(const PartFile& part, std::uint64_t offset, std::size_t length) {
  std::string buffer(length, '\0');
  std::size_t got = 0;
  while (got < length) {
    const ssize_t n = ::pread(part.fd(), buffer.data() + got, length - got, static_cast<off_t>(offset + got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(disk::io_error_from_code(last_error()));
    }
    if (n == 0) return std::unexpected(IoError{std::make_error_code(std::errc::io_error), "unexpected end of file"});
    got += static_cast<std::size_t>(n);
  }
  return buffer;
}

Result<FinishedFile> finish_part_file(DownloadShared& shared, PartFileRef part, const fs::path& target,
                                      std::uint64_t final_length,
                                      std::optional<std::chrono::system_clock::time_point> file_time) {
  const RenameOps ops;
  return finish_part_file(shared, std::move(part), target, final_length, file_time, ops);
}

namespace {

// A finished part file closed and ready to take its name.
struct ClosedPart {
  fs::path target;
  std::uint64_t length = 0;
  bool in_memory = false;
  bool described = false;  // a state file was written for it
};

// The file-system half of finishing up to the rename: sizes, times and flushes the part file and
// closes it. Touches nothing but the files.
Result<ClosedPart> close_for_rename(PartFileRef part, const fs::path& target, std::uint64_t final_length,
                                    std::optional<std::chrono::system_clock::time_point> file_time) {
  if (!part || part.use_count() != 1) {
    part.reset();
    return std::unexpected(disk::error_from_io(
        IoError{std::make_error_code(std::errc::device_or_resource_busy), "part file still in use"}));
  }
  // A file sized to its length before its data came (the usual case) is not sized again.
  if (!part->has_length(final_length)) {
    if (auto ec = part->set_length(final_length)) return std::unexpected(disk::error_from_io(ec, "write", part->path()));
  }
  if (final_length >= kSparseThreshold) disk::set_sparse(part->fd(), false);
  // The server's time is set before the flush, so the flush keeps it too.
  if (file_time) {
    const timespec t = to_timespec(*file_time);
    const timespec times[2] = {t, t};
    (void)::futimens(part->fd(), times);  // a file system without times still finishes
  }
  // In memory the data outlives the process as it is, and nothing outlives a power cut.
  const bool in_memory = part->in_memory();
  if (!in_memory && ::fsync(part->fd()) != 0)
    return std::unexpected(disk::error_from_io(last_error(), "write", part->path()));
  // No state file to remove after the rename when none was ever written for this part file.
  ClosedPart closed{.target = target, .length = final_length, .in_memory = in_memory, .described = part->described()};
  part.reset();
  return closed;
}

// The usual case in one call and without a look-up first: the target's name is free and the part
// file takes it, unless something took the name meanwhile (EEXIST). False when that, a file system
// that can't rename so (EINVAL) or any other failure leaves the long way (rename_long_way).
bool rename_at_once(const ClosedPart& closed, const RenameOps& ops) {
  if (ops.rename) return false;
  const fs::path part_path = state::part_file_path(closed.target);
  return ::renameat2(AT_FDCWD, part_path.c_str(), AT_FDCWD, closed.target.c_str(), RENAME_NOREPLACE) == 0;
}

// A free name, then the rename with its retries (blocking: up to 710 ms of waits for a locked
// name); the path the file took.
Result<fs::path> rename_long_way(const ClosedPart& closed, const RenameOps& ops) {
  const fs::path part_path = state::part_file_path(closed.target);
  fs::path final_path = final_path_for(closed.target);
  if (auto renamed = rename_with_retries(part_path, final_path, kRenameFirstWaitMs, kRenameRetries, ops); !renamed) {
    return std::unexpected(disk::error_from_io(renamed.error(), "rename", part_path));
  }
  return final_path;
}

// After the rename: the state file removed, and both made durable with one flush of the folder: a
// power cut after "saved" no longer finds the data under the part file's name. The data was
// flushed before the rename, so the final name never stands for a file whose data is not all
// there. A folder that cannot be flushed leaves the file finished all the same.
FinishedFile settle_renamed(const ClosedPart& closed, fs::path final_path, const RenameOps& ops) {
  std::error_code ignored;
  if (closed.described) fs::remove(state::state_file_path(closed.target), ignored);
  if (closed.in_memory) return FinishedFile{.path = std::move(final_path), .length = closed.length};
  const fs::path folder = final_path.parent_path().empty() ? fs::path(".") : final_path.parent_path();
  if (ops.sync_folder) {
    ops.sync_folder(folder);
  } else {
    (void)safe_save::SystemFileOps{}.sync_folder(folder);
  }
  return FinishedFile{.path = std::move(final_path), .length = closed.length};
}

// The whole file-system half of finishing, blocking: it may run on the blocking pool.
Result<FinishedFile> finish_on_disk(PartFileRef part, const fs::path& target, std::uint64_t final_length,
                                    std::optional<std::chrono::system_clock::time_point> file_time,
                                    const RenameOps& ops) {
  auto closed = close_for_rename(std::move(part), target, final_length, file_time);
  if (!closed) return std::unexpected(std::move(closed.error()));
  if (rename_at_once(*closed, ops)) return settle_renamed(*closed, target, ops);
  auto final_path = rename_long_way(*closed, ops);
  if (!final_path) return std::unexpected(std::move(final_path.error()));
  return settle_renamed(*closed, std::move(*final_path), ops);
}

}  // namespace

Result<FinishedFile> finish_part_file(DownloadShared& shared, PartFileRef part, const fs::path& target,
                                      std::uint64_t final_length,
                                      std::optional<std::chrono::system_clock::time_point> file_time,
                                      const RenameOps& ops) {
  set_stage(shared, DownloadStage::Finishing);
  return finish_on_disk(std::move(part), target, final_length, file_time, ops);
}

asio::awaitable<Result<FinishedFile>> finish_part_file(rt::Runtime& runtime, DownloadShared& shared, PartFileRef part,
                                                       fs::path target, std::uint64_t final_length,
                                                       std::optional<std::chrono::system_clock::time_point> file_time) {
  set_stage(shared, DownloadStage::Finishing);  // here, on the download's strand
  // A file in memory is finished here: none of its calls waits for a drive. Only a rename that
  // must look for a free name or wait for a locked one goes to a file thread.
  if (part && part->in_memory()) {
    const RenameOps ops;
    auto closed = close_for_rename(std::move(part), target, final_length, file_time);
    if (!closed) co_return std::unexpected(std::move(closed.error()));
    if (rename_at_once(*closed, ops)) co_return settle_renamed(*closed, target, ops);
    auto long_way = [&]() -> Result<FinishedFile> {
      auto final_path = rename_long_way(*closed, ops);
      if (!final_path) return std::unexpected(std::move(final_path.error()));
      return settle_renamed(*closed, std::move(*final_path), ops);
    };
    co_return co_await rt::run_blocking_on(runtime.part_file_executor(), std::move(long_way));
  }
  auto job = [&] {
    const RenameOps ops;
    return finish_on_disk(std::move(part), target, final_length, file_time, ops);
  };
  co_return co_await rt::run_blocking_on(runtime.part_file_executor(), std::move(job));
}

std::expected<void, std::error_code> rename_with_retries(const fs::path& from, const fs::path& to,
                                                         std::uint64_t first_wait_ms, std::uint32_t retries) {
  const RenameOps ops;
  return rename_with_retries(from, to, first_wait_ms, retries, ops);
}

std::expected<void, std::error_code> rename_with_retries(const fs::path& from, const fs::path& to,
                                                         std::uint64_t first_wait_ms, std::uint32_t retries,
                                                         const RenameOps& ops) {
  constexpr std::uint64_t kCap = safe_save::kPauseCapMs;
  std::uint64_t wait = std::min(first_wait_ms, kCap);
  for (std::uint32_t retry = 0;; ++retry) {
    std::error_code ec;
    if (ops.rename) {
      ec = ops.rename(from, to);
    } else if (::rename(from.c_str(), to.c_str()) != 0) {
      ec = last_error();
    }
    if (!ec) return {};
    if (!safe_save::is_locked_error(ec) || retry >= retries) return std::unexpected(ec);
    if (ops.sleep_ms) {
      ops.sleep_ms(wait);
    } else {
      safe_save::sleep_ms(wait);
    }
    wait = std::min(2 * wait, kCap);
  }
}

}  // namespace download
