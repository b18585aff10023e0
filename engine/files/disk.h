#pragma once
// How much room a drive has and which file system it uses, and whether a file of a given size may
// go there. The volume queries block on the file system (a lost network share can hang them), so
// the engine asks only through free_space_timed, which gives a query at most 5 s once it runs.

#include "engine/download_error.h"

#include <asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace rt {
class Runtime;
}

namespace disk {

// Room that must stay free beyond the file.
inline constexpr std::uint64_t kRoomMargin = 134'217'728;
// FAT volumes hold files up to 4 GiB − 1.
inline constexpr std::uint64_t kFatFileLimit = 4'294'967'296;
inline constexpr std::chrono::seconds kFreeSpaceLimit{5};

struct VolumeInfo {
  std::string file_system{};  // "ext4", "FAT", "exFAT", "NTFS"...; empty when unknown
  std::uint64_t free = 0;     // bytes the calling user may still write
  bool operator==(const VolumeInfo&) const = default;
};

// The volume that holds `folder`. Nothing when its free space cannot be read. Blocking.
[[nodiscard]] std::optional<VolumeInfo> volume_info(const std::filesystem::path& folder);
// The name volume_info gives the file system of a statfs magic number ("FAT" for msdos and vfat);
// empty for one it does not know. Pure.
[[nodiscard]] std::string file_system_name_for(std::uint64_t magic);
// volume_info of the nearest existing folder at or above `path` (empty: the current folder).
// Nothing when the path cannot be made absolute or no folder above it exists. Blocking.
[[nodiscard]] std::optional<VolumeInfo> free_space_for(const std::filesystem::path& path);

using VolumeQuery = std::function<std::optional<VolumeInfo>(const std::filesystem::path&)>;

// free_space_for on the runtime's blocking pool. Nothing when the query has run for 5 s without an
// answer (it is left to finish; its answer is dropped) or threw. Time spent waiting for a free
// blocking thread does not count. Call from a runtime task.
asio::awaitable<std::optional<VolumeInfo>> free_space_timed(rt::Runtime& runtime, std::filesystem::path path);
// The same with another query and limit (tests stage slow drives with it).
asio::awaitable<std::optional<VolumeInfo>> free_space_timed(rt::Runtime& runtime, std::filesystem::path path,
                                                            VolumeQuery query, std::chrono::steady_clock::duration limit);

// free_space_timed in two halves, so that the query runs while something else is awaited: the
// first posts the query to the blocking pool (with part files made on the worker, to the worker,
// which would wait for the same drive as it makes the part file anyway), the second waits for its
// answer as free_space_timed does (the limit counts from when the query started to run). Any
// thread; await from a runtime task, once.
struct PendingVolume;
[[nodiscard]] std::shared_ptr<PendingVolume> start_free_space(rt::Runtime& runtime, std::filesystem::path path,
                                                              VolumeQuery query);
asio::awaitable<std::optional<VolumeInfo>> free_space_answer(std::shared_ptr<PendingVolume> pending,
                                                             std::chrono::steady_clock::duration limit);

// start_free_space with free_space_for, answered at once from the answer for the same folder when
// that came less than kRecentVolumeFor ago: a burst of downloads into one folder asks the volume
// once instead of sending each one's query to the blocking pool. The room check before a part
// file is made is a guard against a plainly full drive, not a reservation (part files are
// sparse), so an answer that young serves it as well as a fresh one.
inline constexpr std::chrono::milliseconds kRecentVolumeFor{250};
[[nodiscard]] std::shared_ptr<PendingVolume> start_free_space_recent(rt::Runtime& runtime,
                                                                             const std::filesystem::path& path);

// Whether a file of `size` bytes may go on the volume: TooBigForDrive when it is 4 GiB or more and
// the file system is "FAT", "VFAT", "FAT32" or "MSDOS" (any letter case), whatever the room; else
// NoSpace {size, the free bytes} when fewer than size + 128 MiB are free.
[[nodiscard]] download::Result<void> check_room(const VolumeInfo& volume, std::uint64_t size);

// "{n} bytes" below 1024, else the value in KB, MB, GB, TB or PB (each 1024 times the one before,
// never past PB) with 2 decimals below 10, 1 below 100, none above. Pure.
[[nodiscard]] std::string size_text(std::uint64_t bytes);

// Linux: a file given its length with ftruncate is already sparse, and writing into it fills it
// in, so there is no flag to set or clear. Answers true. Any thread.
bool set_sparse(int fd, bool on);

}  // namespace disk
