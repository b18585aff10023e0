#include "engine/files/part_file.h"
#include "engine/transfer/internal/download_shared.h"

#include "core/runtime.h"
#include "engine/tests/test_values.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <future>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using download::DownloadError;
using download::PartFileEnv;
using download::PreparedPart;
using download::Result;
using engine_test::read_file;
using engine_test::TempDir;

using engine_test::kGiB4;

struct Prepare {
  rt::Runtime runtime{rt::Runtime::Options{.workers = 2, .blocking_threads = 4}};

  Result<PreparedPart> operator()(download::DownloadTarget target, std::string first_name,
                                  std::optional<std::uint64_t> size, const download::DownloadOptions& options = {},
                                  PartFileEnv env = {}) {
    auto task = [&]() -> asio::awaitable<Result<PreparedPart>> {
      co_return co_await download::create_part_file(runtime, std::move(target), std::move(first_name), size,
                                                    options, std::move(env));
    };
    return rt::block_on(runtime, task()).value();
  }
};

PartFileEnv volume(disk::VolumeInfo info) {
  PartFileEnv env;
  env.volume_query = [info](const fs::path&) { return std::optional(info); };
  return env;
}

struct stat stat_of(const fs::path& p) {
  struct stat info {};
  EXPECT_EQ(::stat(p.c_str(), &info), 0) << p;
  return info;
}

download::TargetFile file_target(const fs::path& p) { return download::TargetFile{p}; }

TEST(CreatePartFile, KnownSizesGetTheirFullLengthWithoutAllocating) {
  const std::pair<const char*, std::uint64_t> cases[] = {
      {"just below the sparse threshold", 5'242'879},
      {"at the sparse threshold", 5'242'880},
      {"large", 512ull << 20},
  };
  Prepare prepare;
  TempDir dir;
  for (const auto& [name, size] : cases) {
    SCOPED_TRACE(name);
    const fs::path target = dir / name;
    auto part = prepare(file_target(target), "", size);
    ASSERT_TRUE(part.has_value()) << download::display_error(part.error());
    EXPECT_EQ(part->target, target);
    EXPECT_EQ(part->file->path(), state::part_file_path(target));
    const auto info = stat_of(state::part_file_path(target));
    EXPECT_EQ(static_cast<std::uint64_t>(info.st_size), size);
    EXPECT_LT(static_cast<std::uint64_t>(info.st_blocks) * 512, size);  // no zeros were written
  }
}

TEST(CreatePartFile, RoomAndPathChecks) {
  struct Case {
    const char* name;
    std::optional<disk::VolumeInfo> volume;  // nothing: the real drive
    std::uint64_t size;
    std::optional<DownloadError::Kind> want;
  };
  const Case cases[] = {
      {"FAT32 takes 4 GiB - 1", disk::VolumeInfo{"FAT32", UINT64_MAX}, kGiB4 - 1, std::nullopt},
      {"FAT32 refuses 4 GiB", disk::VolumeInfo{"FAT32", UINT64_MAX}, kGiB4, DownloadError::Kind::TooBigForDrive},
      {"exFAT takes 4 GiB", disk::VolumeInfo{"exFAT", UINT64_MAX}, kGiB4, std::nullopt},
      {"not enough room", disk::VolumeInfo{"ext4", 1000}, 10, DownloadError::Kind::NoSpace},
      {"more than any real drive holds", std::nullopt, 1ull << 62, DownloadError::Kind::NoSpace},
  };
  Prepare prepare;
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path target = dir / c.name;
    auto part = prepare(file_target(target), "", c.size, {}, c.volume ? volume(*c.volume) : PartFileEnv{});
    if (!c.want) {
      ASSERT_TRUE(part.has_value()) << download::display_error(part.error());
      continue;
    }
    ASSERT_FALSE(part.has_value());
    EXPECT_EQ(part.error().kind(), *c.want);
    EXPECT_FALSE(fs::exists(state::part_file_path(target)));
    EXPECT_FALSE(naming::is_name_reserved(target));
  }
}

TEST(CreatePartFile, ADriveThatDoesNotAnswerSkipsTheRoomCheck) {
  Prepare prepare;
  TempDir dir;
  std::promise<void> release;
  auto released = release.get_future().share();
  PartFileEnv env;
  env.volume_query = [released](const fs::path&) {
    released.wait();
    return std::optional(disk::VolumeInfo{"ext4", 0});  // would fail the check if it came in time
  };
  env.volume_limit = 20ms;
  auto part = prepare(file_target(dir / "f.bin"), "", 100, {}, std::move(env));
  release.set_value();
  ASSERT_TRUE(part.has_value()) << download::display_error(part.error());
  EXPECT_EQ(stat_of(state::part_file_path(dir / "f.bin")).st_size, 100);
}

TEST(CreatePartFile, FileTargetStartsAnEarlierRunOver) {
  Prepare prepare;
  TempDir dir;
  const fs::path target = dir / "f.bin";
  dir.write("f.bin.vorq.part", std::string(5000, 'x'));
  dir.write("f.bin.vorq.json", "{\"old\": true}");
  auto part = prepare(file_target(target), "", std::nullopt);
  ASSERT_TRUE(part.has_value()) << download::display_error(part.error());
  EXPECT_EQ(stat_of(state::part_file_path(target)).st_size, 0);
  // An old state file would later describe the truncated part file as written.
  EXPECT_FALSE(fs::exists(state::state_file_path(target)));
  EXPECT_TRUE(naming::is_name_reserved(target));
  part = std::unexpected(DownloadError::Cancelled{});
  EXPECT_FALSE(naming::is_name_reserved(target));
}

// The finish sizes a part file again only when its length may have changed since it was sized:
// a write past the length, or a size never set by it (a part file taken over to resume).
TEST(PartFileLength, KnownWhileItsLastSizingStandsAndNoWriteWentPast) {
  TempDir dir;
  dir.write("f.bin.vorq.part", std::string(4, 'x'));
  auto part = download::PartFile::open_existing(dir / "f.bin.vorq.part");
  ASSERT_TRUE(part.has_value());
  download::PartFile& file = **part;
  EXPECT_FALSE(file.has_length(4));  // its length is the earlier run's
  ASSERT_FALSE(file.set_length(10));
  EXPECT_TRUE(file.has_length(10));
  EXPECT_FALSE(file.has_length(9));
  ASSERT_FALSE(file.write_at(2, "abcd"));
  EXPECT_TRUE(file.has_length(10));
  ASSERT_FALSE(file.write_at(8, "abcd"));  // to 12
  EXPECT_FALSE(file.has_length(10));
  EXPECT_FALSE(file.has_length(12));
  ASSERT_FALSE(file.set_length(12));
  EXPECT_TRUE(file.has_length(12));
  EXPECT_EQ(stat_of(dir / "f.bin.vorq.part").st_size, 12);
}

TEST(CreatePartFile, FailuresBeforeOpening) {
  Prepare prepare;
  TempDir dir;
  dir.write("blocker", "a file where a folder should be");
  const fs::path long_path = dir / std::string(240, 'n');
  const std::tuple<const char*, download::DownloadTarget, std::string, DownloadError> cases[] = {
      // A file in the way is said as such, with its path; not as a drive that went away.
      {"file target below a file", file_target(dir / "blocker/sub/f.bin"), "",
       disk::error_from_io(std::make_error_code(std::errc::not_a_directory), "create the folder", dir / "blocker/sub")},
      {"folder target that is a file", download::TargetFolder{dir / "blocker"}, "f.bin",
       disk::error_from_io(std::make_error_code(std::errc::not_a_directory), "create the folder", dir / "blocker")},
      {"file target past the path limit", file_target(long_path), "", DownloadError::PathTooLong{long_path}},
      {"folder too long for any name", download::TargetFolder{dir / std::string(230, 'd')}, "f.bin",
       DownloadError::PathTooLong{dir / std::string(230, 'd') / "f.bin"}},
  };
  for (const auto& [name, target, first_name, want] : cases) {
    SCOPED_TRACE(name);
    auto part = prepare(target, first_name, std::nullopt);
    ASSERT_FALSE(part.has_value());
    EXPECT_EQ(download::display_error(part.error()), download::display_error(want));
  }
}

TEST(CreatePartFile, AFolderThatCannotBeMadeIsSaidBeforeALackOfRoom) {
  // A drive that is gone (or a file in the folder's way) must not read as a full drive; with a
  // folder that can be made, the lack of room is the answer and no part file is made.
  Prepare prepare;
  TempDir dir;
  dir.write("blocker", "a file where a folder should be");
  auto blocked = prepare(file_target(dir / "blocker/sub/f.bin"), "", 100, {}, volume(disk::VolumeInfo{"ext4", 0}));
  ASSERT_FALSE(blocked.has_value());
  EXPECT_EQ(download::display_error(blocked.error()),
            download::display_error(disk::error_from_io(std::make_error_code(std::errc::not_a_directory),
                                                        "create the folder", dir / "blocker/sub")));
  auto full = prepare(file_target(dir / "new/f.bin"), "", 100, {}, volume(disk::VolumeInfo{"ext4", 0}));
  ASSERT_FALSE(full.has_value());
  EXPECT_TRUE(full.error().is<DownloadError::NoSpace>());
  EXPECT_FALSE(fs::exists(state::part_file_path(dir / "new/f.bin")));
}

TEST(CreatePartFile, PartFileIsNeverALinkNorAnotherProcesssFile) {
  Prepare prepare;
  TempDir dir;
  const fs::path target = dir / "f.bin";
  const fs::path elsewhere = dir.write("elsewhere", "not ours");
  fs::create_symlink(elsewhere, state::part_file_path(target));
  auto linked = prepare(file_target(target), "", 10);
  ASSERT_FALSE(linked.has_value());
  EXPECT_EQ(download::display_error(linked.error()),
            "disk: cannot open " + state::part_file_path(target).string() + ": not a regular file");
  EXPECT_EQ(read_file(elsewhere), "not ours");

  // Another process's download holds the part file: not emptied, and the new download takes the
  // next free name instead.
  fs::remove(state::part_file_path(target));
  dir.write("f.bin.vorq.part", "written by the other download");
  dir.write("f.bin.vorq.json", "{}");
  const int other = ::open(state::part_file_path(target).c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  auto held = prepare(file_target(target), "", 10);
  ::close(other);
  ASSERT_TRUE(held.has_value()) << download::display_error(held.error());
  EXPECT_EQ(held->target, dir / "f (1).bin");
  EXPECT_EQ(read_file(state::part_file_path(target)), "written by the other download");
  EXPECT_TRUE(fs::exists(state::state_file_path(target)));
}

// Only a part file that no state file describes and no download holds is left over for a new
// start to take over.
TEST(AbandonedPartFile, OnlyAPartFileWithoutStateFileNorHolder) {
  TempDir dir;
  const fs::path target = dir / "f.bin";
  struct Case {
    const char* name;
    bool part;
    bool state;
    bool held;
    bool link;
    bool abandoned;
  };
  const Case cases[] = {
      {"nothing there", false, false, false, false, false},
      {"a state file alone", false, true, false, false, false},
      {"a part file with its state file", true, true, false, false, false},
      {"a part file another download holds", true, false, true, false, false},
      {"a link in the part file's place", false, false, false, true, false},
      {"a part file alone", true, false, false, false, true},
  };
  const fs::path elsewhere = dir.write("elsewhere", "not ours");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    fs::remove(state::part_file_path(target), ec);
    fs::remove(state::state_file_path(target), ec);
    if (c.part) dir.write("f.bin.vorq.part", "half");
    if (c.state) dir.write("f.bin.vorq.json", "{}");
    if (c.link) fs::create_symlink(elsewhere, state::part_file_path(target));
    int holder = -1;
    if (c.held) {
      holder = ::open(state::part_file_path(target).c_str(), O_RDWR | O_CLOEXEC);
      ASSERT_GE(holder, 0);
      ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    }
    EXPECT_EQ(download::abandoned_part_file(target), c.abandoned);
    if (holder >= 0) {
      // The look leaves the holder's lock as it was.
      const int other = ::open(state::part_file_path(target).c_str(), O_RDONLY | O_CLOEXEC);
      EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
      ::close(other);
      ::close(holder);
    }
  }
  EXPECT_EQ(read_file(elsewhere), "not ours");
}

// A File target another download of ours holds is no failure: the next free name is taken. The
// caller's own reservation of the name (DownloadRequest::claim) is taken over, not refused.
TEST(CreatePartFile, FileTargetHeldByAnotherDownloadTakesTheNextFreeName) {
  Prepare prepare;
  TempDir dir;
  const fs::path target = dir / "f.bin";
  dir.write("f.bin.vorq.json", "{}");
  auto held = naming::reserve_name(target);
  ASSERT_TRUE(held.has_value());
  auto part = prepare(file_target(target), "", 10);
  ASSERT_TRUE(part.has_value()) << download::display_error(part.error());
  EXPECT_EQ(part->target, dir / "f (1).bin");
  EXPECT_TRUE(fs::exists(state::state_file_path(target)));  // the other download's state stays

  const fs::path mine = dir / "g.bin";
  download::PartFileEnv env;
  env.claim = std::make_shared<naming::NameGuard>(naming::reserve_free_name(dir.path(), "g.bin"));
  ASSERT_EQ(env.claim->path(), mine);
  auto claimed = prepare(file_target(mine), "", 10, {}, std::move(env));
  ASSERT_TRUE(claimed.has_value()) << download::display_error(claimed.error());
  EXPECT_EQ(claimed->target, mine);
  EXPECT_TRUE(naming::is_name_reserved(mine)) << "held by the part file's guard now";
}

TEST(CreatePartFile, FolderTargetTakesAFreeNameAndCallsTheHook) {
  Prepare prepare;
  TempDir dir;
  dir.write("f.bin", "taken");
  std::vector<fs::path> hooked;
  download::DownloadOptions options;
  options.part_file_hook =
      std::make_shared<std::function<void(const fs::path&)>>([&](const fs::path& p) { hooked.push_back(p); });
  auto part = prepare(download::TargetFolder{dir / "new/sub"}, "f.bin", 10, options);
  ASSERT_TRUE(part.has_value()) << download::display_error(part.error());
  EXPECT_EQ(part->target, dir / "new/sub/f.bin");
  auto second = prepare(download::TargetFolder{dir.path()}, "f.bin", std::nullopt, options);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->target, dir / "f (1).bin");
  EXPECT_EQ(hooked, (std::vector<fs::path>{dir / "new/sub/f.bin.vorq.part", dir / "f (1).bin.vorq.part"}));
}

TEST(CreatePartFile, FolderTargetGivesUpAfter101TakenNames) {
  Prepare prepare;
  TempDir dir;
  int opens = 0;
  PartFileEnv env;
  env.open = [&](const fs::path& p, bool create_new) -> std::expected<int, std::error_code> {
    ++opens;
    EXPECT_TRUE(create_new);
    EXPECT_TRUE(naming::is_name_reserved(p.parent_path() / p.stem().stem()));
    return std::unexpected(std::make_error_code(std::errc::file_exists));
  };
  auto part = prepare(download::TargetFolder{dir.path()}, "f.bin", std::nullopt, {}, std::move(env));
  EXPECT_EQ(opens, 101);
  ASSERT_FALSE(part.has_value());
  const auto* io = part.error().get_if<DownloadError::Io>();
  ASSERT_NE(io, nullptr);
  EXPECT_EQ(io->error->code, std::errc::file_exists);
  EXPECT_FALSE(naming::is_name_reserved(dir / "f.bin"));
}

TEST(ReadPartRange, ReadsWhatWasWritten) {
  TempDir dir;
  const auto path = dir.write("p", "0123456789");
  auto part = download::PartFile::open_existing(path);
  ASSERT_TRUE(part.has_value());
  EXPECT_FALSE((*part)->write_at(10, "abc"));
  const std::tuple<const char*, std::uint64_t, std::size_t, std::optional<std::string>> cases[] = {
      {"the start", 0, 4, "0123"},
      {"across the written tail", 8, 5, "89abc"},
      {"nothing", 13, 0, ""},
      {"past the end", 11, 5, std::nullopt},
  };
  for (const auto& [name, offset, length, want] : cases) {
    SCOPED_TRACE(name);
    const auto got = download::read_part_range(**part, offset, length);
    if (want) {
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(*got, *want);
    } else {
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error().message, "unexpected end of file");
    }
  }
  EXPECT_FALSE(download::PartFile::open_existing(dir / "missing").has_value());
}

class FinishPartFile : public ::testing::Test {
 protected:
  // A part file with `content`, opened, and a state file beside it.
  download::PartFileRef make_part(const fs::path& target, std::string_view content, std::uint64_t length) {
    std::ofstream(state::part_file_path(target), std::ios::binary) << content;
    std::ofstream(state::state_file_path(target)) << "{}";
    auto part = download::PartFile::open_existing(state::part_file_path(target));
    EXPECT_TRUE(part.has_value());
    EXPECT_FALSE((*part)->set_length(length));
    return *part;
  }

  TempDir dir;
  download::DownloadShared shared{url::Url{}};
};

TEST_F(FinishPartFile, RenamesToTheTargetAndRemovesTheStateFile) {
  const fs::path target = dir / "f.bin";
  auto part = make_part(target, "hello world", 6'000'000);  // sized to the announced length
  const auto when = std::chrono::system_clock::time_point{} + 1'600'000'000s + 250ms;
  const auto done = download::finish_part_file(shared, std::move(part), target, 11, when);
  ASSERT_TRUE(done.has_value()) << download::display_error(done.error());
  EXPECT_EQ(*done, (download::FinishedFile{target, 11}));
  EXPECT_EQ(read_file(target), "hello world");
  EXPECT_FALSE(fs::exists(state::part_file_path(target)));
  EXPECT_FALSE(fs::exists(state::state_file_path(target)));
  const auto info = stat_of(target);
  EXPECT_EQ(info.st_mtim.tv_sec, 1'600'000'000);
  EXPECT_EQ(info.st_mtim.tv_nsec, 250'000'000);
  EXPECT_EQ(download::snapshot(shared).stage, download::DownloadStage::Finishing);
}

TEST_F(FinishPartFile, ATargetThatAppearedMeanwhileGetsANumberedName) {
  const fs::path target = dir / "f.bin";
  auto part = make_part(target, "new", 3);
  dir.write("f.bin", "someone else's");
  const auto done = download::finish_part_file(shared, std::move(part), target, 3, std::nullopt);
  ASSERT_TRUE(done.has_value()) << download::display_error(done.error());
  EXPECT_EQ(done->path, dir / "f (1).bin");
  EXPECT_EQ(read_file(dir / "f (1).bin"), "new");
  EXPECT_EQ(read_file(target), "someone else's");
  EXPECT_FALSE(fs::exists(state::state_file_path(target)));
}

TEST_F(FinishPartFile, APartFileStillInUseStays) {
  const fs::path target = dir / "f.bin";
  auto part = make_part(target, "abc", 3);
  const download::PartFileRef connection = part;  // a connection task that has not ended
  const auto done = download::finish_part_file(shared, std::move(part), target, 3, std::nullopt);
  ASSERT_FALSE(done.has_value());
  EXPECT_EQ(download::display_error(done.error()), "disk: part file still in use");
  EXPECT_EQ(connection.use_count(), 1);  // the finishing step's reference was dropped
  EXPECT_TRUE(fs::exists(state::part_file_path(target)));
  EXPECT_TRUE(fs::exists(state::state_file_path(target)));
  EXPECT_EQ(download::snapshot(shared).stage, download::DownloadStage::Finishing);
}

TEST_F(FinishPartFile, ALockedTargetLeavesBothFilesForALaterRetry) {
  const fs::path target = dir / "f.bin";
  auto part = make_part(target, "abc", 3);
  int tries = 0;
  download::RenameOps ops;
  ops.rename = [&](const fs::path&, const fs::path&) {
    ++tries;
    return std::make_error_code(std::errc::permission_denied);
  };
  ops.sleep_ms = [](std::uint64_t) {};
  const auto done = download::finish_part_file(shared, std::move(part), target, 3, std::nullopt, ops);
  ASSERT_FALSE(done.has_value());
  EXPECT_EQ(tries, 8);
  EXPECT_TRUE(fs::exists(state::part_file_path(target)));
  EXPECT_TRUE(fs::exists(state::state_file_path(target)));
}

TEST_F(FinishPartFile, RunsOnTheBlockingPoolFromATask) {
  rt::Runtime runtime;
  const fs::path target = dir / "f.bin";
  auto part = make_part(target, "abcdef", 6);
  auto task = [&]() -> asio::awaitable<Result<download::FinishedFile>> {
    co_return co_await download::finish_part_file(runtime, shared, std::move(part), target, 4, std::nullopt);
  };
  const auto done = rt::block_on(runtime, task()).value();
  ASSERT_TRUE(done.has_value());
  EXPECT_EQ(read_file(target), "abcd");
}

// After the rename the folder is flushed, once, with the final name there and the part and state
// files gone: what "saved" says then holds through a power cut too.
TEST_F(FinishPartFile, FlushesTheFolderOnceWithTheFinalNameInIt) {
  const std::pair<const char*, bool> kCases[] = {{"the name is free", false}, {"the name was taken meanwhile", true}};
  for (const auto& [name, taken] : kCases) {
    SCOPED_TRACE(name);
    const fs::path target = dir / (std::string(name) + ".bin");
    auto part = make_part(target, "data", 4);
    if (taken) dir.write(target.filename().string(), "someone else's");
    const fs::path want = taken ? dir / (std::string(name) + " (1).bin") : target;
    std::vector<fs::path> flushed;
    download::RenameOps ops;
    ops.sync_folder = [&](const fs::path& folder) {
      flushed.push_back(folder);
      EXPECT_EQ(read_file(want), "data");
      EXPECT_FALSE(fs::exists(state::part_file_path(target)));
      EXPECT_FALSE(fs::exists(state::state_file_path(target)));
    };
    const auto done = download::finish_part_file(shared, std::move(part), target, 4, std::nullopt, ops);
    ASSERT_TRUE(done.has_value()) << download::display_error(done.error());
    EXPECT_EQ(done->path, want);
    EXPECT_EQ(flushed, std::vector<fs::path>{dir.path()});
  }
}

// A part file made in memory (tmpfs, ramfs) finishes without flushing its folder: a flush there
// keeps nothing a close does not. One made on a disk flushes it once, as above.
TEST(FinishPartFileMade, FlushesTheFolderOnlyOnADisk) {
  const std::pair<const char*, bool> kCases[] = {{"ext4", true}, {"tmpfs", false}, {"ramfs", false}};
  Prepare prepare;
  TempDir dir;
  for (const auto& [file_system, flushes] : kCases) {
    SCOPED_TRACE(file_system);
    const fs::path target = dir / (std::string(file_system) + ".bin");
    auto made = prepare(file_target(target), "", 4, {}, volume(disk::VolumeInfo{file_system, 1ull << 30}));
    ASSERT_TRUE(made.has_value()) << download::display_error(made.error());
    EXPECT_EQ(made->file->in_memory(), !flushes);
    ASSERT_FALSE(made->file->write_at(0, "data"));
    std::vector<fs::path> flushed;
    download::RenameOps ops;
    ops.sync_folder = [&](const fs::path& folder) { flushed.push_back(folder); };
    download::DownloadShared shared{url::Url{}};
    auto part = std::move(made->file);
    const auto done = download::finish_part_file(shared, std::move(part), target, 4, std::nullopt, ops);
    ASSERT_TRUE(done.has_value()) << download::display_error(done.error());
    EXPECT_EQ(read_file(target), "data");
    EXPECT_FALSE(fs::exists(state::part_file_path(target)));
    EXPECT_EQ(flushed, flushes ? std::vector<fs::path>{dir.path()} : std::vector<fs::path>{});
  }
}

// In memory the part file is made on the download's own worker, with no trip to a file thread and
// back: nothing there waits for a drive. On a disk it is made on a file thread, so a slow drive
// holds up no worker.
TEST(PartFileMadeAndFinished, InMemoryOnTheWorkerOnADiskOnAFileThread) {
  const std::pair<const char*, bool> kCases[] = {{"ext4", false}, {"tmpfs", true}, {"ramfs", true}};
  Prepare prepare;
  TempDir dir;
  for (const auto& [file_system, on_worker] : kCases) {
    SCOPED_TRACE(file_system);
    std::string opened_on;
    PartFileEnv env = volume(disk::VolumeInfo{file_system, 1ull << 30});
    env.open = [&](const fs::path& path, bool create_new) -> std::expected<int, std::error_code> {
      char name[32] = {};
      ::pthread_getname_np(::pthread_self(), name, sizeof name);
      opened_on = name;
      const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | (create_new ? O_EXCL : O_TRUNC), 0644);
      if (fd < 0) return std::unexpected(std::error_code(errno, std::generic_category()));
      return fd;
    };
    const fs::path target = dir / (std::string(file_system) + ".bin");
    auto made = prepare(file_target(target), "", 4, {}, std::move(env));
    ASSERT_TRUE(made.has_value()) << download::display_error(made.error());
    EXPECT_EQ(opened_on.starts_with(rt::kWorkerNamePrefix), on_worker) << opened_on;
    EXPECT_EQ(made->file->in_memory(), on_worker);
    // Finished from a task, with its name taken meanwhile: the next free name, either way.
    ASSERT_FALSE(made->file->write_at(0, "data"));
    dir.write(target.filename().string(), "someone else's");
    download::DownloadShared shared{url::Url{}};
    auto finish = [&, part = std::move(made->file)]() mutable -> asio::awaitable<Result<download::FinishedFile>> {
      co_return co_await download::finish_part_file(prepare.runtime, shared, std::move(part), target, 4, std::nullopt);
    };
    const auto done = rt::block_on(prepare.runtime, finish()).value();
    ASSERT_TRUE(done.has_value()) << download::display_error(done.error());
    EXPECT_EQ(done->path, dir / (std::string(file_system) + " (1).bin"));
    EXPECT_EQ(read_file(done->path), "data");
    EXPECT_EQ(read_file(target), "someone else's");
    EXPECT_FALSE(fs::exists(state::part_file_path(target)));
  }
}

// While a part file is written, what came is flushed a slice at a time on another thread, one
// flush at a time; a flush that ends after the part file was closed is harmless.
TEST(PartFileTrail, FlushesEachSliceOffTheWritingThreadOneAtATime) {
  TempDir dir;
  const fs::path path = dir / "f.vorq.part";
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  auto part = std::make_shared<download::PartFile>(fd, path);
  std::vector<std::function<void()>> posted;
  part->flush_while_written([&](std::function<void()> job) { posted.push_back(std::move(job)); });
  ASSERT_FALSE(part->set_length(4 * download::kFlushSlice));
  const std::string chunk(download::kFlushSlice / 4, 'x');
  std::uint64_t at = 0;
  const auto write = [&](int chunks) {
    for (int i = 0; i < chunks; ++i, at += chunk.size()) {
      ASSERT_FALSE(part->write_at(at, chunk));
      part->start_write_back(at, chunk.size());
    }
  };
  write(3);
  EXPECT_EQ(posted.size(), 0u);  // less than a slice
  write(1);
  EXPECT_EQ(posted.size(), 1u);
  write(8);  // two slices more while the first flush runs: no second one meanwhile
  EXPECT_EQ(posted.size(), 1u);
  posted[0]();
  write(1);  // the next write after it ended flushes all that came since
  EXPECT_EQ(posted.size(), 2u);
  part.reset();
  posted[1]();  // on a descriptor of its own
  EXPECT_EQ(read_file(path).substr(0, at), std::string(at, 'x'));
}

// A flush still queued when the part file closes keeps its descriptor, but not the download's lock:
// a resume right after a stop opens the part file at once.
TEST(PartFileTrail, AFlushStillDueHoldsNoLockOnceThePartFileCloses) {
  TempDir dir;
  const fs::path path = dir.write("f.vorq.part", "");
  auto opened = download::PartFile::open_existing(path);
  ASSERT_TRUE(opened.has_value());
  download::PartFileRef part = std::move(*opened);
  std::vector<std::function<void()>> posted;
  part->flush_while_written([&](std::function<void()> job) { posted.push_back(std::move(job)); });
  ASSERT_FALSE(part->set_length(2 * download::kFlushSlice));
  const std::string slice(download::kFlushSlice, 'x');
  ASSERT_FALSE(part->write_at(0, slice));
  part->start_write_back(0, slice.size());
  ASSERT_EQ(posted.size(), 1u);
  const auto while_open = download::PartFile::open_existing(path);
  ASSERT_FALSE(while_open.has_value());
  EXPECT_EQ(while_open.error(), download::PartFileError::Locked);

  part.reset();
  auto again = download::PartFile::open_existing(path);
  ASSERT_TRUE(again.has_value()) << again.error().message();
  posted[0]();  // the late flush disturbs the new holder in nothing
  EXPECT_FALSE(download::PartFile::open_existing(path).has_value());
  again->reset();
  EXPECT_TRUE(download::PartFile::open_existing(path).has_value());
}

TEST(RenameWithRetries, WaitsForALockToPass) {
  struct Case {
    const char* name;
    std::uint64_t first_wait;
    std::uint64_t locked_ms;  // on the simulated clock
    std::errc error;
    std::vector<std::uint64_t> want_waits;
    bool want_ok;
  };
  const Case cases[] = {
      {"free at once", 10, 0, std::errc::permission_denied, {}, true},
      {"locked for 300 ms", 10, 300, std::errc::permission_denied, {10, 20, 40, 80, 160}, true},
      {"locked for a second", 10, 1000, std::errc::permission_denied, {10, 20, 40, 80, 160, 200, 200}, false},
      {"busy counts as locked", 10, 100, std::errc::device_or_resource_busy, {10, 20, 40, 80}, true},
      {"the first wait is capped", 500, 1000, std::errc::permission_denied, {200, 200, 200, 200, 200}, true},
      {"a missing file is not retried", 10, 1000, std::errc::no_such_file_or_directory, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::uint64_t now = 0;
    std::vector<std::uint64_t> waits;
    download::RenameOps ops;
    ops.rename = [&](const fs::path&, const fs::path&) {
      return now < c.locked_ms ? std::make_error_code(c.error) : std::error_code{};
    };
    ops.sleep_ms = [&](std::uint64_t ms) {
      waits.push_back(ms);
      now += ms;
    };
    const auto got = download::rename_with_retries("a", "b", c.first_wait, 7, ops);
    EXPECT_EQ(got.has_value(), c.want_ok);
    if (!got) {
      EXPECT_EQ(got.error(), std::make_error_code(c.error));
    }
    EXPECT_EQ(waits, c.want_waits);
  }
}

TEST(RenameWithRetries, ReplacesAnExistingFile) {
  TempDir dir;
  const auto from = dir.write("from", "new");
  const auto to = dir.write("to", "old");
  ASSERT_TRUE(download::rename_with_retries(from, to, 10, 7).has_value());
  EXPECT_EQ(read_file(to), "new");
  EXPECT_FALSE(fs::exists(from));
  const auto missing = download::rename_with_retries(dir / "gone", to, 10, 7);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), std::errc::no_such_file_or_directory);
}

}  // namespace
