#include "torrent/torrent_source.h"

#include "torrent/tests/test_folder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace torrent {
namespace {

TEST(TorrentSource, RecognisesMagnetLinks) {
  const auto magnet = magnet_from_text("  \u3000MAGNET:?xt=urn:btih:abc \n");
  ASSERT_TRUE(magnet);
  EXPECT_EQ(magnet->kind, TorrentSource::Kind::Magnet);
  EXPECT_EQ(magnet->data, "magnet:?xt=urn:btih:abc");
  EXPECT_FALSE(magnet_from_text("magnet:"));
  EXPECT_FALSE(magnet_from_text("http://x/magnet:?"));
  EXPECT_TRUE(magnet_from_text("magnet:?"));
}

TEST(TorrentSource, ReadsTorrentFilesUpToTenMebibytes) {
  const torrent_test::Folder dir;
  const auto exact = dir.path() / "exact.torrent";
  const auto over = dir.path() / "over.torrent";
  std::ofstream(exact, std::ios::binary) << std::string(kMaxTorrentFileBytes, 'x');
  std::ofstream(over, std::ios::binary) << std::string(kMaxTorrentFileBytes + 1, 'x');
  const auto read = read_torrent_file(exact);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->size(), kMaxTorrentFileBytes);
  const auto too_big = read_torrent_file(over);
  ASSERT_FALSE(too_big);
  EXPECT_EQ(too_big.error().message, "larger than a .torrent file can be");
  const auto missing = read_torrent_file(dir.path() / "missing.torrent");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, std::errc::no_such_file_or_directory);
}

}  // namespace
}  // namespace torrent
