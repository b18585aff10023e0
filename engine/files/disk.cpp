#include "engine/files/disk.h"

#include "core/runtime.h"
#include "core/sync.h"

#include <asio/post.hpp>

#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace disk {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// Magic numbers the kernel reports for file systems a download may land on. Those that several
// drivers share (ext2/3/4, msdos/vfat) carry the name of the common case.
struct FileSystemName {
  std::uint64_t magic;
  const char* name;
};
constexpr FileSystemName kFileSystems[] = {
    {MSDOS_SUPER_MAGIC, "FAT"},
    {EXFAT_SUPER_MAGIC, "exFAT"},
    {0x5346544e, "NTFS"},  // the old ntfs driver
    {0x7366746e, "NTFS"},  // ntfs3
    {FUSE_SUPER_MAGIC, "fuse"},  // ntfs-3g, exfat-fuse, sshfs...
    {EXT4_SUPER_MAGIC, "ext4"},
    {XFS_SUPER_MAGIC, "xfs"},
    {BTRFS_SUPER_MAGIC, "btrfs"},
    {F2FS_SUPER_MAGIC, "f2fs"},
    {0x2fc12fc1, "zfs"},
    {TMPFS_MAGIC, "tmpfs"},
    {RAMFS_MAGIC, "ramfs"},
    {OVERLAYFS_SUPER_MAGIC, "overlay"},
    {NFS_SUPER_MAGIC, "nfs"},
    {SMB_SUPER_MAGIC, "smb"},
    {CIFS_SUPER_MAGIC, "cifs"},
    {SMB2_SUPER_MAGIC, "smb2"},
    {ISOFS_SUPER_MAGIC, "iso9660"},
    {UDF_SUPER_MAGIC, "udf"},
    {SQUASHFS_MAGIC, "squashfs"},
    {0x482b, "hfsplus"},
};

std::string file_system_name(const fs::path& folder) {
  struct statfs info {};
  if (::statfs(folder.c_str(), &info) != 0) return {};
  // f_type is signed on some ABIs; the magic numbers are 32-bit.
  return file_system_name_for(static_cast<std::uint64_t>(static_cast<std::uint32_t>(info.f_type)));
}

std::uint64_t saturating_product(std::uint64_t a, std::uint64_t b) {
  if (a != 0 && b > kMax / a) return kMax;
  return a * b;
}

bool is_fat_name(std::string_view name) {
  std::string upper(name);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
  return upper == "FAT" || upper == "VFAT" || upper == "FAT32" || upper == "MSDOS";
}

}  // namespace

// What the query job and the waiting task share. `started` is set once, by the job.
struct PendingVolume {
  std::mutex mu;
  std::optional<Clock::time_point> started;
  std::optional<VolumeInfo> answer;
  rt::Event done;
};

std::string file_system_name_for(std::uint64_t magic) {
  for (const auto& known : kFileSystems) {
    if (known.magic == magic) return known.name;
  }
  return {};
}

std::optional<VolumeInfo> volume_info(const fs::path& folder) {
  struct statvfs room {};
  if (::statvfs(folder.c_str(), &room) != 0) return std::nullopt;
  return VolumeInfo{.file_system = file_system_name(folder),
                    .free = saturating_product(room.f_bavail, room.f_frsize)};
}

std::optional<VolumeInfo> free_space_for(const fs::path& path) {
  std::error_code ec;
  fs::path at = fs::absolute(path.empty() ? fs::path(".") : path, ec);
  if (ec) return std::nullopt;
  at = at.lexically_normal();
  for (;;) {
    if (fs::is_directory(at, ec)) return volume_info(at);
    fs::path parent = at.parent_path();
    if (parent.empty() || parent == at) return std::nullopt;
    at = std::move(parent);
  }
}

asio::awaitable<std::optional<VolumeInfo>> free_space_timed(rt::Runtime& runtime, fs::path path) {
  VolumeQuery query = &free_space_for;
  co_return co_await free_space_timed(runtime, std::move(path), std::move(query), kFreeSpaceLimit);
}

asio::awaitable<std::optional<VolumeInfo>> free_space_timed(rt::Runtime& runtime, fs::path path, VolumeQuery query,
                                                            Clock::duration limit) {
  auto pending = start_free_space(runtime, std::move(path), std::move(query));
  co_return co_await free_space_answer(std::move(pending), limit);
}

std::shared_ptr<PendingVolume> start_free_space(rt::Runtime& runtime, fs::path path, VolumeQuery query) {
  auto shared = std::make_shared<PendingVolume>();
  auto job = [shared, path = std::move(path), query = std::move(query)] {
    {
      std::lock_guard lock(shared->mu);
      shared->started = Clock::now();
    }
    std::optional<VolumeInfo> answer;
    try {
      answer = query(path);
    } catch (...) {
      answer.reset();  // a failed query counts as no answer
    }
    {
      std::lock_guard lock(shared->mu);
      shared->answer = std::move(answer);
    }
    shared->done.set();
  };
  // A program of one download makes its part file on the worker itself, a moment after this
  // answer: the query runs there too, once the step that asked has gone on to wait for the first
  // answer, instead of starting a blocking thread for two calls into the file system.
  if (runtime.part_files_on_worker()) {
    asio::post(runtime.part_file_executor(), std::move(job));
  } else {
    runtime.post_blocking(std::move(job));
  }
  return shared;
}

namespace {

// The last answers of free_space_for by folder, for start_free_space_recent.
struct RecentVolumes {
  static constexpr std::size_t kMostFolders = 64;
  struct Kept {
    Clock::time_point at;
    VolumeInfo info;
  };
  // Looked up by the folder's own text, without a copy of it.
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  std::mutex mu;
  std::unordered_map<std::string, Kept, TextHash, std::equal_to<>> kept;
};

RecentVolumes& recent_volumes() {
  static RecentVolumes* made = new RecentVolumes();  // never freed: queries may end during exit
  return *made;
}

}  // namespace

std::shared_ptr<PendingVolume> start_free_space_recent(rt::Runtime& runtime, const fs::path& path) {
  auto& recent = recent_volumes();
  const auto now = Clock::now();
  {
    std::lock_guard lock(recent.mu);
    if (auto it = recent.kept.find(std::string_view(path.native()));
        it != recent.kept.end() && now - it->second.at < kRecentVolumeFor) {
      auto answered = std::make_shared<PendingVolume>();
      answered->started = now;
      answered->answer = it->second.info;
      answered->done.set();
      return answered;
    }
  }
  VolumeQuery query = [key = path.native()](const fs::path& folder) {
    auto answer = free_space_for(folder);
    if (answer) {
      auto& kept = recent_volumes();
      std::lock_guard lock(kept.mu);
      if (kept.kept.size() >= RecentVolumes::kMostFolders && !kept.kept.contains(key)) kept.kept.clear();
      kept.kept.insert_or_assign(key, RecentVolumes::Kept{Clock::now(), *answer});
    }
    return answer;
  };
  return start_free_space(runtime, path, std::move(query));
}

asio::awaitable<std::optional<VolumeInfo>> free_space_answer(std::shared_ptr<PendingVolume> shared,
                                                             Clock::duration limit) {
  for (;;) {
    Clock::duration wait = limit;
    {
      std::lock_guard lock(shared->mu);
      if (shared->done.is_set()) co_return shared->answer;
      if (shared->started) {
        const auto running = Clock::now() - *shared->started;
        if (running >= limit) co_return std::nullopt;
        wait = limit - running;
      }
    }
    (void)co_await shared->done.wait_for(wait);
  }
}

download::Result<void> check_room(const VolumeInfo& volume, std::uint64_t size) {
  using download::DownloadError;
  if (size >= kFatFileLimit && is_fat_name(volume.file_system)) {
    return std::unexpected(DownloadError::TooBigForDrive{.size = size, .file_system = volume.file_system});
  }
  const std::uint64_t needed = size > kMax - kRoomMargin ? kMax : size + kRoomMargin;
  if (volume.free < needed) {
    // What the volume holds free, as the file manager shows it: the margin is named beside it.
    return std::unexpected(DownloadError::NoSpace{.needed = size, .free = volume.free});
  }
  return {};
}

std::string size_text(std::uint64_t bytes) { return download::size_text(bytes); }

bool set_sparse(int /*fd*/, bool /*on*/) { return true; }

}  // namespace disk
