// Room checks of the target volume, the size text of their messages and the unlock log line. FAT
// volumes are checked on a real loop-mounted FAT image when the test may mount one, and always
// through the volume query given the kernel's answer for vfat.

#include "engine/files/disk.h"

#include "core/runtime.h"
#include "engine/files/part_file.h"
#include "engine/download.h"
#include "engine/tests/temp_dir.h"
#include "engine/tests/test_values.h"
#include "engine/transfer/unlocked_message.h"
#include "testing/nginx.h"
#include "testing/pattern.h"
#include "testing/small_disk.h"

#include <gtest/gtest.h>

#include <linux/magic.h>
#include <sys/statvfs.h>

#include <cstdlib>
#include <fstream>
#include <limits>
#include <tuple>

namespace {

using download::DownloadError;
using engine_test::TempDir;

using engine_test::kMax;
// 2^30 bytes, one more than the size that 32 bits can hold for four of them, which is where the
// FAT cases below sit.
constexpr std::uint64_t kGiB = 1'073'741'824;

// Folds both outcomes into one string, so that a table can list "room" beside the error texts.
std::string room_text(const disk::VolumeInfo& volume, std::uint64_t size) {
  const auto room = disk::check_room(volume, size);
  return room ? "room" : download::display_error(room.error());
}

TEST(RoomCheck, Texts) {
  // The kept margin is 134,217,728 bytes. With 134,218,000 free, 272 are left and 1000 don't fit;
  // with 134,218,728 exactly 1000 are left and they do. The FAT limit lets 4 GiB - 1 pass and
  // refuses 4 GiB, and the type is matched in any case but shown as given. In the last case size
  // plus margin is more than 64 bits can hold, so a wrapped sum would wrongly report room.
  const std::tuple<const char*, disk::VolumeInfo, std::uint64_t, std::string> cases[] = {
      {"5 GiB to FAT32 in lower case", {"fat32", kMax}, 5 * kGiB, "5.00 GB is too big for this fat32 drive (files up to 4 GB)"},
      {"4 GiB - 1 to VFAT", {"VFAT", kMax}, 4 * kGiB - 1, "room"},
      {"4 GiB to msdos", {"msdos", kMax}, 4 * kGiB, "4.00 GB is too big for this msdos drive (files up to 4 GB)"},
      // The room the volume has is told as it is, the kept margin beside it.
      {"1000 bytes, 272 to spare", {"ext4", 134'218'000}, 1000, "not enough disk space: 1000 bytes needed, 128 MB free"
        " (the last 128 MB of a drive are kept free)"},
      {"1000 bytes that just fit", {"ext4", 134'218'728}, 1000, "room"},
      {"less than the reserve free", {"ext4", 1'000'000}, 1000, "not enough disk space: 1000 bytes needed, 977 KB free"
        " (the last 128 MB of a drive are kept free)"},
      {"the largest size never fits", {"ext4", kMax - 1}, kMax, "not enough disk space: 16384 PB needed, 16384 PB free"
        " (the last 128 MB of a drive are kept free)"},
  };
  for (const auto& [name, volume, size, want] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(room_text(volume, size), want);
  }
}

// A download onto a small volume is refused with the room the volume really has, not that room
// less the kept margin (which read "0 bytes free" on a 5 MB volume).
TEST(RoomCheck, ASmallVolumeTellsTheRoomItHas) {
  // 5 MiB in all, far below the kept margin, so even a file that would fit is refused: 3,000,000
  // bytes are 2.86 MB.
  fixture::SmallDisk small(5 << 20);
  if (!small.mounted()) GTEST_SKIP() << "this machine can't mount a tmpfs";
  fixture::NginxServer nginx;
  fixture::write_pattern_file(nginx.root() / "three.bin", 3'000'000);
  rt::Runtime runtime;
  download::DownloadRequest request;
  request.address = url::Url::parse(nginx.url("/three.bin")).value();
  request.target = download::TargetFolder{small.path()};
  auto handle = download::start(runtime, std::move(request), download::default_options());
  const auto outcome = download::join_blocking(handle);
  // ASSERT, since the next check reads the error, which exists only when the download failed.
  ASSERT_FALSE(outcome);
  EXPECT_EQ(download::display_error(outcome.error()),
            "not enough disk space: 2.86 MB needed, 5.00 MB free (the last 128 MB of a drive are kept free)");
}

TEST(SizeText, Cases) {
  // Units are steps of 1024 and the number shows three significant digits: 1.00, 10.0, 100. PB is
  // the last unit, so 2^60 bytes are 1024 PB and don't move on to a larger one.
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0 bytes"},          {1023, "1023 bytes"},       {1024, "1.00 KB"},          {10'240, "10.0 KB"},
      {102'400, "100 KB"},     {1'048'576, "1.00 MB"},     {5 * kGiB, "5.00 GB"},      {1ull << 40, "1.00 TB"},
      {1ull << 50, "1.00 PB"}, {1ull << 60, "1024 PB"},
  };
  for (const auto& [bytes, want] : cases) {
    SCOPED_TRACE(bytes);
    EXPECT_EQ(disk::size_text(bytes), want);
  }
}

TEST(UnlockedMessage, Cases) {
  // What isn't known is still given a place in the line: "?" for the name or the host and "size
  // unknown" for the size.
  const std::tuple<const char*, download::UnlockInfo, const char*> cases[] = {
      {"everything known",
       {url::Url::parse("https://dl.example.net/f/abc").value(), 10'240, "movie.mkv"},
       "Unlocked through RealDebrid: movie.mkv (10.0 KB), from dl.example.net"},
      {"no size, no name",
       {url::Url::parse("https://dl.example.net/f/abc").value(), std::nullopt, std::nullopt},
       "Unlocked through RealDebrid: ? (size unknown), from dl.example.net"},
      {"no host", {url::Url{}, 1023, "a.bin"}, "Unlocked through RealDebrid: a.bin (1023 bytes), from ?"},
  };
  for (const auto& [name, info, want] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(download::unlocked_message("RealDebrid", info), want);
  }
}

TEST(FatVolume, KernelNameOfVfat) {
  EXPECT_EQ(disk::file_system_name_for(MSDOS_SUPER_MAGIC), "FAT");
  EXPECT_EQ(disk::file_system_name_for(EXT4_SUPER_MAGIC), "ext4");
  // A number that isn't in the table gives an empty name and not an error.
  EXPECT_EQ(disk::file_system_name_for(0x12345678), "");
}

// The room of a real folder (statvfs) with the file system the kernel reports for vfat.
TEST(FatVolume, PartFileRefusedThroughTheVolumeQuery) {
  TempDir dir;
  struct statvfs room {};
  ASSERT_EQ(::statvfs(dir.path().c_str(), &room), 0);
  // f_bavail counts blocks of f_frsize bytes that an ordinary user may take. The cast comes before
  // the multiplication so that the product is computed in 64 bits.
  const std::uint64_t free = static_cast<std::uint64_t>(room.f_bavail) * room.f_frsize;
  // The first case takes the real free space, whatever it is, so the FAT limit has to be tested
  // before the room or the text would depend on the machine. In the second, 100,000,000 bytes are
  // 95.4 MB, less than the kept margin.
  const std::tuple<const char*, std::uint64_t, std::uint64_t, std::string> cases[] = {
      {"5 GiB file", free, 5 * kGiB, "5.00 GB is too big for this FAT drive (files up to 4 GB)"},
      {"small volume", 100'000'000, 2'000'000, "not enough disk space: 1.91 MB needed, 95.4 MB free"
        " (the last 128 MB of a drive are kept free)"},
  };
  rt::Runtime runtime;
  // The answer comes through the query asked after the first answer, or through the one a download
  // starts beside its first request (early_volume).
  for (const bool early : {false, true}) {
    for (const auto& [name, free, size, want] : cases) {
      SCOPED_TRACE(std::string(name) + (early ? ", asked early" : ""));
      download::PartFileEnv env;
      const disk::VolumeInfo volume{.file_system = disk::file_system_name_for(MSDOS_SUPER_MAGIC), .free = free};
      // Ignores the folder it is asked about and returns the prepared volume. It holds a copy, so
      // it doesn't depend on the loop's variable when it runs later.
      disk::VolumeQuery query = [volume](const std::filesystem::path&) { return std::optional(volume); };
      // The query is moved into one of the two ways and the other stays unset, so the expected
      // error can only come through the way under test.
      if (early) {
        env.early_volume = disk::start_free_space(runtime, dir.path(), std::move(query));
      } else {
        env.volume_query = std::move(query);
      }
      const auto options = download::default_options();
      // Moves env and so may be called once only, which is why it is made anew for each case.
      auto task = [&]() -> asio::awaitable<download::Result<download::PreparedPart>> {
        download::DownloadTarget target = download::TargetFolder{dir.path()};
        co_return co_await download::create_part_file(runtime, std::move(target), "big.bin", size, options,
                                                      std::move(env));
      };
      const auto made = rt::block_on(runtime, task()).value();
      ASSERT_FALSE(made);
      EXPECT_EQ(download::display_error(made.error()), want);
      // The refusal has to come before the part file is created, so nothing is left in the folder.
      EXPECT_FALSE(std::filesystem::exists(dir / "big.bin.vorq.part"));
    }
  }
}

// A FAT image mounted through a loop device for the test's life; unmounted and removed after.
class FatMount {
 public:
  // A failed step leaves mounted_ false and throws nothing, so a machine without mkfs.vfat or
  // without the right to mount ends in a skipped test. truncate makes a sparse image, which takes
  // little real space.
  explicit FatMount(const std::filesystem::path& dir) : image_(dir / "fat.img"), point_(dir / "mnt") {
    std::filesystem::create_directory(point_);
    const std::string make = "truncate -s 64M " + image_.string() + " && mkfs.vfat " + image_.string() +
                             " >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) return;
    const std::string mount = "mount -o loop " + image_.string() + " " + point_.string() + " >/dev/null 2>&1";
    mounted_ = std::system(mount.c_str()) == 0;
  }
  // Unmounts only what the constructor mounted. The image and the mount point stay in the folder
  // and go when its owner removes it.
  ~FatMount() {
    if (mounted_) (void)std::system(("umount " + point_.string() + " >/dev/null 2>&1").c_str());
  }
  // A copy would unmount the same point a second time.
  FatMount(const FatMount&) = delete;
  FatMount& operator=(const FatMount&) = delete;

  [[nodiscard]] bool mounted() const { return mounted_; }
  [[nodiscard]] const std::filesystem::path& point() const { return point_; }

 private:
  std::filesystem::path image_, point_;
  bool mounted_ = false;
};

TEST(FatVolume, WholeDownloadsToAMountedImage) {
  TempDir dir;
  // Declared after dir and so destroyed before it: the image is unmounted first, and only then is
  // the folder around it deleted.
  FatMount fat(dir.path());
  if (!fat.mounted()) GTEST_SKIP() << "this machine can't loop-mount a FAT image";
  // Read once before the downloads. The expected text below uses this free space, which holds
  // because the refused downloads leave nothing on the image.
  const auto volume = disk::volume_info(fat.point());
  ASSERT_TRUE(volume);
  EXPECT_EQ(volume->file_system, "FAT");

  fixture::NginxServer nginx;
  // The 5 GiB file is far larger than the 64 MB image, yet the FAT limit is what gets reported, so
  // that rule comes first. The small file would fit, but the whole image is smaller than the kept
  // margin; 300,000 bytes are 293 KB.
  const std::tuple<const char*, std::string, std::uint64_t, std::string> cases[] = {
      {"5 GiB", "/huge.bin", 5 * kGiB, "5.00 GB is too big for this FAT drive (files up to 4 GB)"},
      {"more than the image holds", "/small.bin", 300'000, "not enough disk space: 293 KB needed, " +
        disk::size_text(volume->free) + " free (the last 128 MB of a drive are kept free)"},
  };
  rt::Runtime runtime;
  for (const auto& [name, path, size, want] : cases) {
    SCOPED_TRACE(name);
    // substr(1) drops the leading slash; joining a path that begins with one would replace the
    // server's root folder instead of extending it.
    std::ofstream(nginx.root() / path.substr(1), std::ios::binary).close();
    // Growing an empty file makes a sparse one on common Linux file systems, so the server can
    // announce 5 GiB without that much being written.
    std::filesystem::resize_file(nginx.root() / path.substr(1), size);
    download::DownloadRequest request;
    request.address = url::Url::parse(nginx.url(path)).value();
    request.target = download::TargetFolder{fat.point()};
    auto handle = download::start(runtime, std::move(request), download::default_options());
    const auto outcome = download::join_blocking(handle);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(download::display_error(outcome.error()), want);
  }
}

}  // namespace
