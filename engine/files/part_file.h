#pragma once
// The part file `<target>.vorq.part` that a download writes into, from its preparation (folder,
// path limit, room check, reserved name, opening, length) to its finishing (exact length, data on
// the disk, file times, a free final name, the rename and the removal of the state file).
//
// One open file per download, shared by reference counting between the download's writer, its
// connections and its state writer; reads and writes name their own file position, so tasks never
// disturb each other. Other programs may read, rename or delete the file while it is open.

#include "core/io_error.h"
#include "engine/files/disk.h"
#include "engine/download.h"
#include "engine/files/naming.h"

#include <asio/awaitable.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace rt {
class Runtime;
}

namespace download {

struct DownloadShared;  // engine/transfer/internal/download_shared.h

// A part file of this size or more is sparse while the download runs.
inline constexpr std::uint64_t kSparseThreshold = 5'242'880;
// A Folder target tries this many names taken meanwhile by other programs before it gives up.
inline constexpr int kCreateNewRetries = 100;
inline constexpr std::uint64_t kRenameFirstWaitMs = 10;
inline constexpr std::uint32_t kRenameRetries = 7;

// Why a part file was not opened, besides the system's errors.
enum class PartFileError {
  NotRegular = 1,  // a link, a folder or a device in its place
  Locked,          // another download, of this or another process, holds it
};
[[nodiscard]] std::error_code make_error_code(PartFileError e);

class PartFile {
 public:
  // Takes ownership of an open descriptor; the destructor closes it.
  PartFile(int fd, std::filesystem::path path);
  ~PartFile();
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;

  // Opens an existing part file for reading and writing, never creating or truncating it (resume),
  // and holds its lock while open. PartFileError when it is not a regular file or is held. Blocking.
  static std::expected<std::shared_ptr<PartFile>, std::error_code> open_existing(const std::filesystem::path& path);

  [[nodiscard]] int fd() const { return fd_; }
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

  // All of `data` at `offset`. Blocking; any thread.
  std::error_code write_at(std::uint64_t offset, std::string_view data) const;
  // Starts writing that range to the disk without waiting for it; with flush_while_written instead,
  // once a slice has come since the last flush began (kFlushSlice, or an eighth of what was
  // flushed) and none is running, flushes what was written on another thread: a disk's own cache
  // then takes the data as it arrives, and the flush at the finish waits only for the last slice.
  // Best effort: file systems that can't are left alone, and no guarantee rests on it. Any thread.
  void start_write_back(std::uint64_t offset, std::uint64_t length) const;
  // Gives start_write_back a way to run its flushes off the writing thread (`post` runs a job on
  // a thread that may block). Before the first write.
  void flush_while_written(std::function<void(std::function<void()>)> post);
  std::error_code set_length(std::uint64_t length) const;
  // Whether the file is `length` long by this object's own doing: its last set_length gave it
  // that length and no write went past it. Any thread, once the writes have ended.
  [[nodiscard]] bool has_length(std::uint64_t length) const;
  // The written data (not the file times) on the disk.
  std::error_code flush_data() const;
  std::expected<std::uint64_t, std::error_code> length() const;

  // Whether a state file may describe this part file: always for one opened to resume; for one
  // made new by its download (no state file beside it then) from its first state save on.
  [[nodiscard]] bool described() const { return described_.load(); }
  void note_described() const { described_.store(true); }
  void note_made_new() const { described_.store(false); }
  // Whether the file lives in memory (a tmpfs or ramfs): a flush there makes nothing more lasting
  // than a close does, so its finish flushes neither the file nor its folder. Set where the file is
  // made, before it is shared.
  [[nodiscard]] bool in_memory() const { return in_memory_; }
  void note_in_memory() { in_memory_ = true; }

 private:
  static constexpr std::uint64_t kUnknownLength = ~std::uint64_t{0};
  int fd_;
  std::filesystem::path path_;
  mutable std::atomic<std::uint64_t> length_set_{kUnknownLength};
  mutable std::atomic<std::uint64_t> written_end_{0};
  mutable std::atomic<bool> described_{true};
  bool in_memory_ = false;
  struct Trail;  // the flushes while it is written: a descriptor of their own, outliving this one
  std::shared_ptr<Trail> trail_;
};

// What start_write_back lets come between two of its flushes, at least.
inline constexpr std::uint64_t kFlushSlice = 262'144;

using PartFileRef = std::shared_ptr<PartFile>;

// Removes the part file from its folder (it may still be open) when nothing can continue from it;
// a file that is already gone is fine. Blocking.
void drop_part_file(const PartFileRef& part);

// Whether `target`'s part file is there with no state file beside it and no download holding it:
// what a run ended before its first state write leaves. Nothing in it can be resumed; a new start
// of the same download may take it over (a File target truncates it). Blocking.
[[nodiscard]] bool abandoned_part_file(const std::filesystem::path& target);

struct PreparedPart {
  PartFileRef file;
  std::filesystem::path target;  // the final file's path; the part file is named after it
  naming::NameGuard guard;       // keep it until the download ends
};

// Replaceable steps of the preparation; tests stage slow drives and name races with them.
struct PartFileEnv {
  disk::VolumeQuery volume_query{};  // empty: disk::free_space_for
  std::chrono::steady_clock::duration volume_limit = disk::kFreeSpaceLimit;
  // A room query started before the first answer (start_room_query); its answer stands in for
  // volume_query's.
  std::shared_ptr<disk::PendingVolume> early_volume{};
  // DownloadRequest::found_free: a Folder target's free name, taken without a look-up when it is
  // the first candidate.
  std::optional<std::filesystem::path> found_free{};
  // DownloadRequest::claim: the caller's reservation of the path the part file is made for.
  std::shared_ptr<naming::NameGuard> claim{};
  // DownloadRequest::held_names: names in the target's folder a free name must not take.
  HeldNames held_names{};
  // Opens `path` for reading and writing; `create_new` fails with file_exists when the file is
  // there, otherwise the file is created or truncated. Empty: the system's open.
  std::function<std::expected<int, std::error_code>(const std::filesystem::path& path, bool create_new)> open{};
};

// Prepares the part file of a new download: checks the room when the size is known (NoSpace,
// TooBigForDrive; no check when the drive does not answer; a folder still to be made is measured
// at the nearest one above it), creates the folder (DestinationUnavailable), checks the path limit
// (PathTooLong), reserves the target (a File target held by another download of this process, or
// whose part file another program has locked, takes the next free name in its folder, as a Folder
// target does), opens the part file, calls the options'
// part_file_hook and gives a file of known size its length. A File target's old part file is
// truncated and its old state file removed first. Every reservation is released on failure.
// Blocking steps run on the runtime's file threads; in memory (a tmpfs or ramfs), where none waits
// for a drive, on the calling task. Call from a runtime task; `first_name` is the
// name a Folder target starts from; `options` is read before the first wait.
asio::awaitable<Result<PreparedPart>> create_part_file(rt::Runtime& runtime, DownloadTarget target,
                                                       std::string first_name, std::optional<std::uint64_t> size,
                                                       const DownloadOptions& options);
asio::awaitable<Result<PreparedPart>> create_part_file(rt::Runtime& runtime, DownloadTarget target,
                                                       std::string first_name, std::optional<std::uint64_t> size,
                                                       const DownloadOptions& options, PartFileEnv env);

// Starts the room query of the target's folder (or the nearest one above it) on the blocking
// pool, for create_part_file to take through PartFileEnv::early_volume: it then runs while the
// first request is under way instead of after its answer. Any thread.
[[nodiscard]] std::shared_ptr<disk::PendingVolume> start_room_query(rt::Runtime& runtime, const DownloadTarget& target);

// Exactly `length` bytes from `offset`; a file that ends first gives an "unexpected end of file"
// error. Blocking; run it on the blocking pool.
[[nodiscard]] std::expected<std::string, IoError> read_part_range(const PartFile& part, std::uint64_t offset,
                                                                  std::size_t length);

struct FinishedFile {
  std::filesystem::path path{};
  std::uint64_t length = 0;
  bool operator==(const FinishedFile&) const = default;
};

// Turns the complete part file of `target` into the final file: stage Finishing; fails with
// "part file still in use" unless `part` is the last reference (it is dropped either way); sets the
// length, sets the access and modification times to `file_time` when given, flushes, closes, and
// renames to `target` or, when something appeared there meanwhile, to its first free numbered name;
// then removes the state file and flushes the folder, so the final name survives a power cut too. On failure the part and state files stay for a later retry and the
// stage stays Finishing. Blocking (up to 710 ms of waits for a locked name): call it through the
// runtime's blocking pool, or use the overload below from a task.
[[nodiscard]] Result<FinishedFile> finish_part_file(DownloadShared& shared, PartFileRef part,
                                                    const std::filesystem::path& target, std::uint64_t final_length,
                                                    std::optional<std::chrono::system_clock::time_point> file_time);
struct RenameOps;
// The same with another rename (tests stage locked names with it).
[[nodiscard]] Result<FinishedFile> finish_part_file(DownloadShared& shared, PartFileRef part,
                                                    const std::filesystem::path& target, std::uint64_t final_length,
                                                    std::optional<std::chrono::system_clock::time_point> file_time,
                                                    const RenameOps& ops);
asio::awaitable<Result<FinishedFile>> finish_part_file(rt::Runtime& runtime, DownloadShared& shared, PartFileRef part,
                                                       std::filesystem::path target, std::uint64_t final_length,
                                                       std::optional<std::chrono::system_clock::time_point> file_time);

// The renaming and sleeping that rename_with_retries goes through, and the folder's flush after the
// finish's rename; empty members use the system.
struct RenameOps {
  std::function<std::error_code(const std::filesystem::path& from, const std::filesystem::path& to)> rename{};
  std::function<void(std::uint64_t ms)> sleep_ms{};
  std::function<void(const std::filesystem::path& folder)> sync_folder{};
};

// Renames, replacing an existing `to`. A refusal that may pass (the name is locked or read-only:
// safe_save::is_locked_error) is retried up to `retries` times after waits of `first_wait_ms`
// (at most 200), doubled each time up to 200 ms. Gives the last error. Blocks the calling thread.
std::expected<void, std::error_code> rename_with_retries(const std::filesystem::path& from,
                                                         const std::filesystem::path& to, std::uint64_t first_wait_ms,
                                                         std::uint32_t retries);
std::expected<void, std::error_code> rename_with_retries(const std::filesystem::path& from,
                                                         const std::filesystem::path& to, std::uint64_t first_wait_ms,
                                                         std::uint32_t retries, const RenameOps& ops);

}  // namespace download

template <>
struct std::is_error_code_enum<download::PartFileError> : std::true_type {};
