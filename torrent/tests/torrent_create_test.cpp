/*
 * Checks that a torrent made from a file or folder has the expected bytes, file list and info
 * hash, and that unusable paths give an error with a clear message. Pattern files are written to a
 * temporary folder, turned into a torrent, and the result is read back with libtorrent, so the
 * maker isn't judged by its own reader. One test also compares it with the external programs
 * mktorrent and transmission-show where they are installed.
 */
#include "torrent/torrent_create.h"

#include "testing/child_process.h"
#include "testing/pattern.h"
#include "torrent/tests/pattern_torrent.h"
#include "torrent/tests/test_folder.h"

#include <libtorrent/hex.hpp>
#include <libtorrent/torrent_info.hpp>

#include <gtest/gtest.h>

namespace torrent {
namespace {

// This constructor takes no error code, so libtorrent throws on malformed bytes and the test fails
// there.
lt::torrent_info parse(const std::string& bytes) {
  return lt::torrent_info(lt::span<char const>(bytes.data(), static_cast<std::ptrdiff_t>(bytes.size())), lt::from_span);
}

TEST(TorrentCreate, SingleFileHasTheExactKeys) {
  const torrent_test::Folder dir;
  const auto file = dir.path() / "data.bin";
  const auto created = torrent_test::pattern_torrent(file, 5 * 1024 * 1024 + 7);
  // The length is 5 * 1048576 + 7 = 5242887. Two pieces of 2097152 bytes leave a tail of 1048583,
  // so there are three hashes of 20 bytes, the 60 after "pieces".
  ASSERT_TRUE(created) << created.error().message;
  // No announce, no date, no creator: the dictionary begins with encoding and info only.
  EXPECT_TRUE(created->bytes.starts_with("d8:encoding5:utf-84:infod6:lengthi5242887e4:name8:data.bin12:piece lengthi2097152e6:pieces60:"));
  const auto info = parse(created->bytes);
  EXPECT_EQ(info.num_pieces(), 3);
  EXPECT_EQ(info.name(), "data.bin");
  EXPECT_EQ(info.total_size(), 5 * 1024 * 1024 + 7);
  EXPECT_EQ(info.info_hashes().get_best().to_string().size(), 20u);
  EXPECT_EQ(created->info_hash.size(), 40u);
  EXPECT_TRUE(info.trackers().empty());
}

TEST(TorrentCreate, FolderListsItsFilesBelowIt) {
  const torrent_test::Folder dir;
  const auto root = dir.path() / "album";
  std::filesystem::create_directories(root / "sub");
  fixture::write_pattern_file(root / "a.bin", 1000);
  fixture::write_pattern_file(root / "sub" / "b.bin", 3 * 1024 * 1024);
  // A link followed would show as a third file and 1000 more bytes in the total.
  std::filesystem::create_symlink(root / "a.bin", root / "link");
  const auto created = create_torrent(root);
  ASSERT_TRUE(created) << created.error().message;
  const auto info = parse(created->bytes);
  EXPECT_EQ(info.name(), "album");
  ASSERT_EQ(info.num_files(), 2);
  EXPECT_EQ(info.total_size(), 1000 + 3 * 1024 * 1024);
  // 3146728 bytes in all: pieces run across file borders, so the first holds all of a.bin and the
  // start of b.bin.
  EXPECT_EQ(info.num_pieces(), 2);
}

// Another maker given the same piece size must describe the same file with the same info
// section, so both name one torrent; and another client must read what we write.
TEST(TorrentCreate, SingleFileMatchesMktorrent) {
  const auto mktorrent = fixture::find_program("", "mktorrent");
  if (!mktorrent) GTEST_SKIP() << "mktorrent is not installed (scripts/setup.sh installs it)";
  const auto show = fixture::find_program("", "transmission-show");
  // Sizes around the piece border: a lone short piece, a full piece that must not be followed by
  // an empty one, and five full pieces with 7 bytes over.
  const std::pair<const char*, std::uint64_t> cases[] = {
      {"one byte", 1},
      {"exactly one piece", kCreatePieceLength},
      {"uneven tail", 5 * kCreatePieceLength + 7},
  };
  for (const auto& [name, size] : cases) {
    SCOPED_TRACE(name);
    const torrent_test::Folder dir;
    const auto file = dir.path() / "data file.bin";
    const auto created = torrent_test::pattern_torrent(file, size);
    ASSERT_TRUE(created) << created.error().message;
    const auto theirs = dir.path() / "theirs.torrent";
    const auto log = dir.path() / "mktorrent.log";
    // The piece size is given as a power of two: 2^21 is 2097152 and must equal
    // kCreatePieceLength, or the info sections and so the hashes differ.
    ASSERT_EQ(fixture::run_child({mktorrent->string(), "-l", "21", "-o", theirs.string(), file.string()}, log, ""), 0)
        << fixture::read_text_file(log);
    const auto their_info = parse(fixture::read_text_file(theirs));
    EXPECT_EQ(lt::aux::to_hex(their_info.info_hashes().v1), created->info_hash);
    // Without transmission-show the comparison of hashes above still runs for each size; a skip
    // here would end the whole test at the first.
    if (!show) continue;
    const auto ours = dir.path() / "ours.torrent";
    fixture::write_text_file(ours, created->bytes);
    const auto shown = dir.path() / "show.log";
    ASSERT_EQ(fixture::run_child({show->string(), ours.string()}, shown, ""), 0) << fixture::read_text_file(shown);
    EXPECT_NE(fixture::read_text_file(shown).find(created->info_hash), std::string::npos) << fixture::read_text_file(shown);
  }
}

TEST(TorrentCreate, ReportsMissingAndNamelessInput) {
  const torrent_test::Folder dir;
  const auto missing = create_torrent(dir.path() / "nope");
  // Must hold before error() is called, which is undefined on a result that has a value.
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "path \"" + (dir.path() / "nope").string() + "\" doesn't exist");
  // The folder exists, but the path's last part is ".", which gives no name to put in the torrent.
  const auto dot = create_torrent(dir.path() / ".");
  ASSERT_FALSE(dot);
  EXPECT_TRUE(dot.error().message.starts_with("cannot determine basename of \"")) << dot.error().message;
}

}  // namespace
}  // namespace torrent
