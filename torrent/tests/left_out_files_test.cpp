// Files left out of a torrent and what the disk holds for them: no file of theirs in the folder,
// whenever they were left out, and the bytes they share with chosen files in the engine's hidden
// part file, from which they come whole when chosen again.
#include "torrent/torrent_session.h"

#include "testing/pattern.h"
#include "torrent/lab_session.h"
#include "torrent/torrent_create.h"
#include "torrent/tests/test_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace torrent {
namespace {

using namespace std::chrono_literals;

SessionConfig at(const std::filesystem::path& home) {
  SessionConfig config;
  config.home = home;
  return config;
}

template <class Pred>
bool within(std::chrono::seconds limit, Pred done) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

bool reaches(TorrentSession& session, const std::string& hash, TorrentPhase phase) {
  return within(120s, [&] {
    const auto status = session.status(hash);
    return status && status->phase == phase;
  });
}

// Every entry under `folder` with its size ("dir" for a folder), sorted.
std::vector<std::string> contents_of(const std::filesystem::path& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec)) {
    out.push_back(std::filesystem::relative(entry.path(), folder).string() + " " +
                  (entry.is_regular_file() ? std::to_string(entry.file_size()) : "dir"));
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Three files of 2 MiB pieces; the middle one, left out, shares its first piece with the first
// file and its last with the third.
struct Trio {
  static constexpr std::uint64_t kA = 3 * 1024 * 1024, kB = 3 * 512 * 1024, kC = 3 * 1024 * 1024;
  torrent_test::Folder data;
  CreatedTorrent created;
  std::vector<std::uint64_t> without_b;

  Trio() {
    const auto root = data.path() / "trio";
    std::filesystem::create_directories(root);
    fixture::write_pattern_file(root / "a.bin", kA);
    fixture::write_pattern_file(root / "b.bin", kB);
    fixture::write_pattern_file(root / "c.bin", kC);
    created = *create_torrent(root);
    const auto files = *metadata_files(created.bytes);
    for (std::uint64_t i = 0; i < files.size(); ++i) {
      if (files[i].path != "b.bin") without_b.push_back(i);
    }
  }
  [[nodiscard]] std::filesystem::path root() const { return data.path() / "trio"; }
};

enum class LeftOut { AtTheAdd, WhilePausedBeforeAnyData, MidDownloadWithTheFileBegun, AtTheAddThenARestart };

TEST(LeftOutFiles, NoFileOfTheirsIsOnDiskAndTheyComeWholeWhenChosenAgain) {
  const Trio trio;
  ASSERT_EQ(trio.without_b.size(), 2u);
  const torrent_test::Folder seed_home;
  auto seeder = open_lab_session(at(seed_home.path()), {});
  ASSERT_TRUE(seeder);
  const auto& hash = trio.created.info_hash;
  ASSERT_TRUE((*seeder)->add(trio.created.bytes, {.folder = trio.root()}));
  ASSERT_TRUE(reaches(**seeder, hash, TorrentPhase::Finished));
  const LabSwitches lab{.peers = {"127.0.0.1:" + std::to_string((*seeder)->port())}};
  const std::string part_file = "." + hash + ".parts";

  for (const auto when : {LeftOut::AtTheAdd, LeftOut::WhilePausedBeforeAnyData, LeftOut::MidDownloadWithTheFileBegun,
                          LeftOut::AtTheAddThenARestart}) {
    SCOPED_TRACE(static_cast<int>(when));
    const torrent_test::Folder home, target;
    const auto folder = target.path() / "trio";
    auto getter = open_lab_session(at(home.path()), lab);
    ASSERT_TRUE(getter);
    switch (when) {
      case LeftOut::AtTheAdd:
        ASSERT_TRUE((*getter)->add(trio.created.bytes, {.folder = folder, .files = trio.without_b}));
        break;
      case LeftOut::WhilePausedBeforeAnyData:
        ASSERT_TRUE((*getter)->add(trio.created.bytes, {.folder = folder, .start_paused = true}));
        ASSERT_TRUE(reaches(**getter, hash, TorrentPhase::Paused));
        ASSERT_TRUE((*getter)->choose_files(hash, trio.without_b));
        ASSERT_TRUE((*getter)->resume(hash));
        break;
      case LeftOut::MidDownloadWithTheFileBegun: {
        // In order and slowly: the first piece of b.bin (shared with a.bin) comes, its last not yet.
        ASSERT_TRUE((*seeder)->set_limits(hash, false, 0, true, 256 * 1024));
        ASSERT_TRUE((*getter)->add(trio.created.bytes, {.folder = folder, .start_paused = true}));
        ASSERT_TRUE(reaches(**getter, hash, TorrentPhase::Paused));
        ASSERT_TRUE((*getter)->set_piece_order(hash, PieceOrder::InOrder));
        ASSERT_TRUE((*getter)->resume(hash));
        ASSERT_TRUE(within(120s, [&] {
          const auto pieces = (*getter)->piece_map(hash);
          return pieces.size() == 4 && pieces[1];
        }));
        ASSERT_TRUE(std::filesystem::exists(folder / "b.bin"));
        ASSERT_FALSE((*getter)->piece_map(hash)[2]) << "b.bin came whole before it was left out";
        ASSERT_TRUE((*getter)->choose_files(hash, trio.without_b));
        ASSERT_TRUE((*seeder)->set_limits(hash, false, 0, false, 0));
        break;
      }
      case LeftOut::AtTheAddThenARestart:
        ASSERT_TRUE((*getter)->add(trio.created.bytes, {.folder = folder, .files = trio.without_b}));
        (*getter)->stop();
        getter = open_lab_session(at(home.path()), lab);
        ASSERT_TRUE(getter);
        break;
    }
    ASSERT_TRUE(reaches(**getter, hash, TorrentPhase::Finished));
    (*getter)->save();
    EXPECT_FALSE(std::filesystem::exists(folder / "b.bin")) << "the file left out is on disk";
    const auto on_disk = contents_of(target.path());
    ASSERT_EQ(on_disk.size(), 4u) << ::testing::PrintToString(on_disk);
    EXPECT_EQ(on_disk[0], "trio dir");
    EXPECT_TRUE(on_disk[1].starts_with("trio/" + part_file + " ")) << on_disk[1];
    EXPECT_EQ(on_disk[2], "trio/a.bin " + std::to_string(Trio::kA));
    EXPECT_EQ(on_disk[3], "trio/c.bin " + std::to_string(Trio::kC));
    EXPECT_TRUE(fixture::file_matches_pattern(folder / "a.bin", Trio::kA));
    EXPECT_TRUE(fixture::file_matches_pattern(folder / "c.bin", Trio::kC));
    EXPECT_EQ((*getter)->contents(hash)->chosen, trio.without_b);

    // Chosen again, it comes whole: its shared bytes were kept, the rest is fetched.
    ASSERT_TRUE((*getter)->choose_files(hash, std::nullopt));
    EXPECT_TRUE(within(60s, [&] { return fixture::file_matches_pattern(folder / "b.bin", Trio::kB); }));
    ASSERT_TRUE(reaches(**getter, hash, TorrentPhase::Finished));
    EXPECT_TRUE(fixture::file_matches_pattern(folder / "a.bin", Trio::kA));
    EXPECT_TRUE(fixture::file_matches_pattern(folder / "c.bin", Trio::kC));
    (*getter)->stop();
  }
}

// The part file stays while a file is left out, for the pieces it shares with chosen files: a later
// add of the torrent (its piece record gone with it) checks them with it, and a file chosen again,
// in the torrent held or in a new add of it, takes its bytes from it. Once the torrent is whole
// with every file chosen, it goes with the torrent.
TEST(LeftOutFiles, ThePartFileStaysWhileAFileIsLeftOutAndGoesOnceNothingNeedsIt) {
  const Trio trio;
  const auto& hash = trio.created.info_hash;
  const torrent_test::Folder seed_home, home, target;
  const auto folder = target.path() / "trio";
  const auto part_file = folder / *part_file_name(trio.created.bytes);
  {
    auto seeder = open_lab_session(at(seed_home.path()), {});
    ASSERT_TRUE(seeder);
    ASSERT_TRUE((*seeder)->add(trio.created.bytes, {.folder = trio.root()}));
    ASSERT_TRUE(reaches(**seeder, hash, TorrentPhase::Finished));
    auto getter = open_lab_session(at(home.path()), {.peers = {"127.0.0.1:" + std::to_string((*seeder)->port())}});
    ASSERT_TRUE(getter);
    ASSERT_TRUE((*getter)->add(trio.created.bytes, {.folder = folder, .files = trio.without_b}));
    ASSERT_TRUE(reaches(**getter, hash, TorrentPhase::Finished));
    ASSERT_TRUE((*getter)->forget(hash, false));
    (*getter)->stop();
    (*seeder)->stop();
  }
  ASSERT_TRUE(std::filesystem::exists(part_file));

  // No seeder any more: whatever comes, comes from the disk. Every piece of b.bin is shared.
  auto alone = open_lab_session(at(home.path()), {});
  ASSERT_TRUE(alone);
  ASSERT_TRUE((*alone)->add(trio.created.bytes, {.folder = folder, .files = trio.without_b}));
  ASSERT_TRUE(reaches(**alone, hash, TorrentPhase::Finished)) << "the shared pieces did not check";
  ASSERT_TRUE((*alone)->forget(hash, false));
  ASSERT_TRUE(std::filesystem::exists(part_file));
  ASSERT_TRUE((*alone)->add(trio.created.bytes, {.folder = folder}));
  EXPECT_TRUE(reaches(**alone, hash, TorrentPhase::Finished)) << "b.bin did not come from the part file";
  EXPECT_TRUE(fixture::file_matches_pattern(folder / "b.bin", Trio::kB));
  ASSERT_TRUE((*alone)->forget(hash, false));
  EXPECT_TRUE(within(10s, [&] { return !std::filesystem::exists(part_file); })) << "the part file was kept";
  EXPECT_TRUE(fixture::file_matches_pattern(folder / "a.bin", Trio::kA));
  EXPECT_TRUE(fixture::file_matches_pattern(folder / "b.bin", Trio::kB));
  EXPECT_TRUE(fixture::file_matches_pattern(folder / "c.bin", Trio::kC));
  (*alone)->stop();
}

// A file left out once it is whole is the user's: it stays as it is.
TEST(LeftOutFiles, AWholeFileLeftOutStays) {
  const Trio trio;
  const torrent_test::Folder seed_home, home, target;
  auto seeder = open_lab_session(at(seed_home.path()), {});
  ASSERT_TRUE(seeder);
  const auto& hash = trio.created.info_hash;
  ASSERT_TRUE((*seeder)->add(trio.created.bytes, {.folder = trio.root()}));
  ASSERT_TRUE(reaches(**seeder, hash, TorrentPhase::Finished));
  auto getter = open_lab_session(at(home.path()), {.peers = {"127.0.0.1:" + std::to_string((*seeder)->port())}});
  ASSERT_TRUE(getter);
  const auto folder = target.path() / "trio";
  ASSERT_TRUE((*getter)->add(trio.created.bytes, {.folder = folder}));
  ASSERT_TRUE(reaches(**getter, hash, TorrentPhase::Finished));
  ASSERT_TRUE((*getter)->choose_files(hash, trio.without_b));
  ASSERT_TRUE(reaches(**getter, hash, TorrentPhase::Finished));
  EXPECT_TRUE(fixture::file_matches_pattern(folder / "b.bin", Trio::kB));
  EXPECT_EQ((*getter)->contents(hash)->chosen, trio.without_b);
  (*getter)->stop();
}

}  // namespace
}  // namespace torrent
