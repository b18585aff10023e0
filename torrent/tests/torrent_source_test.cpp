/*
 * Feeds magnet text and .torrent files to the readers and checks what comes back. Magnet text goes
 * through magnet_from_text, whose normalised data is then handed to libtorrent's own parser, so
 * the tests judge a link by what the engine makes of it. File reading is tested on real files in a
 * temporary folder, on both sides of the size limit and for a path that doesn't exist.
 */
#include "torrent/torrent_source.h"

#include "torrent/tests/test_folder.h"

#include <libtorrent/magnet_uri.hpp>

#include <gtest/gtest.h>

#include <fstream>

namespace torrent {
namespace {

TEST(TorrentSource, RecognisesMagnetLinks) {
  // The text is padded with ASCII blanks, a newline and U+3000, a space that takes several bytes
  // in UTF-8; all of it is trimmed and the scheme lowered.
  const auto magnet = magnet_from_text("  \u3000MAGNET:?xt=urn:btih:abc \n");
  ASSERT_TRUE(magnet);
  EXPECT_EQ(magnet->kind, TorrentSource::Kind::Magnet);
  EXPECT_EQ(magnet->data, "magnet:?xt=urn:btih:abc");
  // The question mark is part of the required prefix, though nothing need follow it.
  EXPECT_FALSE(magnet_from_text("magnet:"));
  EXPECT_FALSE(magnet_from_text("http://x/magnet:?"));
  EXPECT_TRUE(magnet_from_text("magnet:?"));
}

// Links written in any letter case (QR codes often carry capitals) name the same torrent, its name
// and its peer, as the engine reads them.
TEST(TorrentSource, MagnetLinksReadTheSameInAnyLetterCase) {
  // The first three spell the hash as 40 hexadecimal digits, the other four as 32 base32
  // characters; the last also reorders the parameters.
  const std::string texts[] = {
      "magnet:?xt=urn:btih:cb01fbf8af6de480f7c798dee7bddf6983faacc5&dn=Quad&x.pe=127.0.0.1:6881",
      "MAGNET:?XT=URN:BTIH:CB01FBF8AF6DE480F7C798DEE7BDDF6983FAACC5&DN=Quad&X.PE=127.0.0.1:6881",
      "Magnet:?Xt=Urn:BtIh:Cb01fbF8af6de480f7c798dee7bddf6983faacc5&Dn=Quad&X.pe=127.0.0.1:6881",
      "magnet:?xt=urn:btih:ZMA7X6FPNXSIB56HTDPOPPO7NGB7VLGF&dn=Quad&x.pe=127.0.0.1:6881",
      "MAGNET:?XT=URN:BTIH:ZMA7X6FPNXSIB56HTDPOPPO7NGB7VLGF&DN=Quad&X.PE=127.0.0.1:6881",
      "magnet:?xt=urn:btih:zma7x6fpnxsib56htdpoppo7ngb7vlgf&dn=Quad&x.pe=127.0.0.1:6881",
      " magnet:?DN=Quad&X.PE=127.0.0.1:6881&xT=urn:BTIH:zMa7X6FPNXSIB56HTDPOPPO7NGB7VLGF\n",
  };
  lt::error_code plain_error;
  // Parsed without magnet_from_text to give an independent reference, so the first text must
  // already be in lower case.
  const auto plain = lt::parse_magnet_uri(texts[0], plain_error);
  ASSERT_FALSE(plain_error);
  for (const auto& text : texts) {
    SCOPED_TRACE(text);
    const auto magnet = magnet_from_text(text);
    ASSERT_TRUE(magnet);
    lt::error_code ec;
    const auto params = lt::parse_magnet_uri(magnet->data, ec);
    ASSERT_FALSE(ec) << ec.message();
    ASSERT_TRUE(params.info_hashes.has_v1());
    EXPECT_EQ(params.info_hashes.v1, plain.info_hashes.v1);
    EXPECT_EQ(params.name, "Quad");
    EXPECT_EQ(params.peers.size(), 1u);
  }
  // The name keeps its own letters; only what the engine looks up by name is lowered.
  EXPECT_EQ(magnet_from_text("MAGNET:?DN=Big%20Film&TR=http://T.example/A")->data,
            "magnet:?dn=Big%20Film&tr=http://T.example/A");
}

TEST(TorrentSource, ReadsTorrentFilesUpToTenMebibytes) {
  const torrent_test::Folder dir;
  const auto exact = dir.path() / "exact.torrent";
  const auto over = dir.path() / "over.torrent";
  // Each temporary stream closes at the end of its statement, so the bytes are on disk before the
  // file is read.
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
