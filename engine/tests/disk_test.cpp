/*
 * Checks whether a file is judged to fit on a drive and how the drive is asked. check_room is pure
 * arithmetic on a VolumeInfo, so its limits are tested with made-up volumes. volume_info and
 * free_space_for read real folders, the second climbing to one that exists. free_space_timed wraps
 * such a query with a time limit, and its tests pass in queries that answer, hang or throw, where
 * each failure ends as an empty result rather than an error.
 */
#include "engine/files/disk.h"

#include "core/runtime.h"
#include "engine/tests/test_values.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <linux/magic.h>
#include <sys/statfs.h>

#include <asio/post.hpp>

#include <future>
#include <limits>
#include <stdexcept>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using download::DownloadError;
using engine_test::TempDir;

using engine_test::kGiB4;
using engine_test::kMax;
// The room that must stay free beyond the file, 128 MiB. It is written out here, so a change of
// the margin in the checked code shows up as failures.
constexpr std::uint64_t kMargin = 134'217'728;

TEST(CheckRoom, Cases) {
  struct Case {
    const char* name;
    disk::VolumeInfo volume;
    std::uint64_t size;
    // std::nullopt means the file is accepted.
    std::optional<DownloadError::Kind> want;
    std::uint64_t want_free = 0;  // NoSpace
  };
  // The file system's limit comes before the room: FAT with 0 bytes free still reports
  // TooBigForDrive. Names match whole and in any case, so FAT16X is not FAT. Near kMax, size plus
  // margin must stop at the maximum; if it wrapped round, the tiny sum would let a huge file
  // through.
  const Case cases[] = {
      {"FAT32 just below 4 GiB", {"FAT32", kMax}, kGiB4 - 1, std::nullopt},
      {"FAT32 at 4 GiB", {"FAT32", kMax}, kGiB4, DownloadError::Kind::TooBigForDrive},
      {"fat32 in lower case", {"fat32", kMax}, kGiB4, DownloadError::Kind::TooBigForDrive},
      {"VFAT", {"VFAT", kMax}, kGiB4, DownloadError::Kind::TooBigForDrive},
      {"msdos", {"msdos", kMax}, kGiB4, DownloadError::Kind::TooBigForDrive},
      {"FAT", {"FAT", kMax}, kGiB4 + 10, DownloadError::Kind::TooBigForDrive},
      {"FAT too big without looking at the room", {"FAT", 0}, kGiB4, DownloadError::Kind::TooBigForDrive},
      {"exFAT only needs the room", {"exFAT", kMax}, kGiB4, std::nullopt},
      {"NTFS only needs the room", {"NTFS", kGiB4 + kMargin}, kGiB4, std::nullopt},
      {"a name that only contains FAT", {"FAT16X", kMax}, kGiB4, std::nullopt},
      {"free exactly size plus margin", {"ext4", 1000 + kMargin}, 1000, std::nullopt},
      // The free room is told as it is, not less the margin.
      {"one byte less", {"ext4", 999 + kMargin}, 1000, DownloadError::Kind::NoSpace, 999 + kMargin},
      {"less than the margin free", {"ext4", kMargin - 1}, 1, DownloadError::Kind::NoSpace, kMargin - 1},
      {"a 5 MB volume", {"tmpfs", 5 << 20}, 3 << 20, DownloadError::Kind::NoSpace, 5 << 20},
      {"size plus margin saturates", {"ext4", kMax - 1}, kMax - 5, DownloadError::Kind::NoSpace, kMax - 1},
      {"everything free and the largest size", {"ext4", kMax}, kMax, std::nullopt},
      {"empty file system name", {"", kMargin}, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = disk::check_room(c.volume, c.size);
    if (!c.want) {
      EXPECT_TRUE(got.has_value());
      continue;
    }
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().kind(), *c.want);
    if (const auto* no_space = got.error().get_if<DownloadError::NoSpace>()) {
      // `needed` is the bare file size; like the free room, it is told without the margin.
      EXPECT_EQ(no_space->needed, c.size);
      EXPECT_EQ(no_space->free, c.want_free);
    }
    if (const auto* too_big = got.error().get_if<DownloadError::TooBigForDrive>()) {
      EXPECT_EQ(too_big->size, c.size);
      EXPECT_EQ(too_big->file_system, c.volume.file_system);  // as the volume spelled it
    }
  }
}

TEST(CheckRoom, TooBigTextShowsTheSizeAndTheVolumesSpelling) {
  const auto got = disk::check_room({"fat32", kMax}, kGiB4);
  ASSERT_FALSE(got.has_value());
  // Sizes are shown in binary units under the name GB, so exactly 4 GiB reads as 4.00 GB.
  EXPECT_EQ(download::display_error(got.error()), "4.00 GB is too big for this fat32 drive (files up to 4 GB)");
}

TEST(VolumeInfo, ReadsTheRoomAndTheFileSystem) {
  TempDir dir;
  const auto info = disk::volume_info(dir.path());
  ASSERT_TRUE(info.has_value());
  EXPECT_GT(info->free, 0u);
  // A missing folder gives nothing here; climbing to a parent is left to free_space_for.
  EXPECT_FALSE(disk::volume_info(dir / "missing").has_value());

  // The word struct is required, because a function named statfs exists as well.
  struct statfs shm {};
  // /dev/shm may be absent or something else in a container, so the name is checked only where the
  // kernel itself reports tmpfs.
  if (::statfs("/dev/shm", &shm) == 0 && static_cast<std::uint32_t>(shm.f_type) == TMPFS_MAGIC) {
    EXPECT_EQ(disk::volume_info("/dev/shm")->file_system, "tmpfs");
  }
}

TEST(FreeSpaceFor, WalksUpToTheNearestExistingFolder) {
  TempDir dir;
  const auto here = disk::free_space_for(dir.path());
  ASSERT_TRUE(here.has_value());
  const auto deep = disk::free_space_for(dir / "a/b/c/file.bin");
  ASSERT_TRUE(deep.has_value());
  // Only the file system is compared, since the free room can change between the two calls.
  EXPECT_EQ(deep->file_system, here->file_system);
  // A file counts as no folder: its folder is asked instead.
  const auto file = dir.write("f.txt", "x");
  EXPECT_TRUE(disk::free_space_for(file / "below").has_value());
  // Relative paths run out of parent names while climbing, and an empty one has none at all; both
  // must still get an answer.
  EXPECT_TRUE(disk::free_space_for("").has_value());
  EXPECT_TRUE(disk::free_space_for("relative/not/there").has_value());
}

// -1 is never an open descriptor, so success shows that the call doesn't depend on one here.
TEST(SetSparse, IsAcceptedOnLinux) {
  EXPECT_TRUE(disk::set_sparse(-1, true));
  EXPECT_TRUE(disk::set_sparse(-1, false));
}

// Runs free_space_timed to its end with a query of the test's choice.
class FreeSpaceTimed : public ::testing::Test {
 protected:
  std::optional<disk::VolumeInfo> run(rt::Runtime& runtime, disk::VolumeQuery query,
                                      std::chrono::steady_clock::duration limit) {
    // The coroutine captures by reference, which holds because block_on returns only after it has
    // finished.
    auto task = [&]() -> asio::awaitable<std::optional<disk::VolumeInfo>> {
      co_return co_await disk::free_space_timed(runtime, "/somewhere", std::move(query), limit);
    };
    return rt::block_on(runtime, task()).value();
  }
};

TEST_F(FreeSpaceTimed, GivesTheAnswerOfAQuickQuery) {
  rt::Runtime runtime;
  const disk::VolumeInfo want{"ext4", 42};
  // Answers only for the exact path, so the test also proves that the path reaches the query
  // unchanged.
  EXPECT_EQ(run(runtime, [&](const fs::path& p) { return p == "/somewhere" ? std::optional(want) : std::nullopt; }, 5s),
            want);
}

TEST_F(FreeSpaceTimed, GivesUpOnADriveThatDoesNotAnswer) {
  rt::Runtime runtime;
  std::promise<void> release;
  // Shared and captured by value: the query is still waiting when run() has returned, so it must
  // not refer to anything in that call.
  auto released = release.get_future().share();
  const auto got = run(
      runtime,
      [released](const fs::path&) {
        released.wait();
        return std::optional(disk::VolumeInfo{"ext4", 1});
      },
      30ms);
  // Lets the query end once the caller has given up, so that its thread is not left blocked while
  // the runtime shuts down. Its late answer goes nowhere.
  release.set_value();
  EXPECT_FALSE(got.has_value());
}

// The exception stays inside, and the caller can't tell it from a timeout.
TEST_F(FreeSpaceTimed, AQueryThatThrowsGivesNothing) {
  rt::Runtime runtime;
  const auto got = run(runtime, [](const fs::path&) -> std::optional<disk::VolumeInfo> {
    throw std::runtime_error("drive exploded");
  }, 5s);
  EXPECT_FALSE(got.has_value());
}

// The limit measures the drive, not the queue: the query waits about 150 ms for its thread, five
// times the limit, and its answer still counts.
TEST_F(FreeSpaceTimed, TimeWaitingForABlockingThreadDoesNotCount) {
  rt::Runtime runtime(rt::Runtime::Options{.workers = 2, .blocking_threads = 1});
  // The only blocking thread is busy for several limits before the query may start.
  std::promise<void> busy_started;
  asio::post(runtime.blocking_executor(), [&] {
    busy_started.set_value();
    std::this_thread::sleep_for(150ms);
  });
  // Without this wait the query might get the thread first and the test would prove nothing.
  busy_started.get_future().wait();
  const auto got = run(runtime, [](const fs::path&) { return std::optional(disk::VolumeInfo{"xfs", 7}); }, 30ms);
  EXPECT_EQ(got, (disk::VolumeInfo{"xfs", 7}));
}

// A program of one download, which makes its part file on its worker, asks the drive there too:
// with the blocking pool on demand it then starts no thread for the room check.
TEST_F(FreeSpaceTimed, RunsOnTheWorkerWherePartFilesAreMadeThere) {
  const std::pair<const char*, bool> kCases[] = {{"part files on the worker", true}, {"on a file thread", false}};
  for (const auto& [name, on_worker] : kCases) {
    SCOPED_TRACE(name);
    // With caller_is_worker the thread that calls run() is itself the one worker, so comparing
    // thread ids shows where the query ran.
    rt::Runtime runtime({.workers = 1,
                         .blocking_threads = 2,
                         .blocking_on_demand = true,
                         .caller_is_worker = true,
                         .files_on_blocking_pool = true,
                         .part_files_on_worker = on_worker});
    const auto caller = std::this_thread::get_id();
    std::thread::id asked_on;
    const auto got = run(runtime, [&](const fs::path&) {
      asked_on = std::this_thread::get_id();
      return std::optional(disk::VolumeInfo{"tmpfs", 9});
    }, 5s);
    EXPECT_EQ(got, (disk::VolumeInfo{"tmpfs", 9}));
    EXPECT_EQ(asked_on == caller, on_worker);
  }
}

// Leaves out the query and the limit to exercise the defaults, with a path whose folder doesn't
// exist yet, as before a download creates it.
TEST_F(FreeSpaceTimed, AsksTheRealDrive) {
  rt::Runtime runtime;
  TempDir dir;
  auto task = [&]() -> asio::awaitable<std::optional<disk::VolumeInfo>> {
    co_return co_await disk::free_space_timed(runtime, dir / "not/yet");
  };
  const auto got = rt::block_on(runtime, task()).value();
  ASSERT_TRUE(got.has_value());
  EXPECT_GT(got->free, 0u);
}

}  // namespace
