/*
 * Checks what a torrent session keeps on disk: the JSON list of torrents and, beside it, .torrent
 * files, piece maps and block maps that take an info hash as their file name. Tests that touch the
 * disk use temporary folders of their own, so none depends on another. The repair tests write raw
 * bytes, run the repair and compare what is left; the last test writes through the library and
 * reads back. Whole texts are compared, so a change of key order or spacing in the written list
 * fails here.
 */
#include "torrent/session_file.h"

#include "torrent/tests/test_folder.h"
#include "torrent/torrent_key.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace torrent {
namespace {

// A bencoded info section of one file, "a", of 1 byte. The 20 x's stand where the single piece's
// SHA-1 would be, which is enough for tests that never check data.
const std::string kInfo = "d6:lengthi1e4:name1:a12:piece lengthi16384e6:pieces20:xxxxxxxxxxxxxxxxxxxxe";
// Differs from the section above in the name alone, a Windows device name, so a different outcome
// can only come from the name check.
const std::string kUnsafeInfo = "d6:lengthi1e4:name3:CON12:piece lengthi16384e6:pieces20:xxxxxxxxxxxxxxxxxxxxe";

// The stream is a temporary, closed at the end of the statement, so the bytes are on disk before
// the next call reads them.
void write(const std::filesystem::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// A missing file reads as an empty string, the same as an empty one, which is why removals are
// checked with exists() instead.
std::string read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST(SessionFile, KeysAreHexadecimalInfoHashes) {
  EXPECT_EQ(normal_key("0123456789ABCDEF0123456789abcdef01234567"), "0123456789abcdef0123456789abcdef01234567");
  EXPECT_TRUE(normal_key(std::string(64, 'a')));
  EXPECT_FALSE(normal_key(std::string(39, 'a')));
  // Exactly 40 characters, so the length check passes and only the check for hexadecimal digits
  // can refuse this path.
  EXPECT_FALSE(normal_key("../../../../../../../../etc/passwd/xxxxx"));
  EXPECT_FALSE(normal_key(std::string(40, 'g')));
}

TEST(SessionFile, LeavesUnreadableFilesAlone) {
  // Three ways to be unreadable: valid JSON whose "torrents" is a list, no JSON at all, and a good
  // object followed by a stray character.
  for (const std::string text : {"{\"torrents\":[1]}", "not json", "{\"torrents\":{}} x"}) {
    SCOPED_TRACE(text);
    const torrent_test::Folder dir;
    write(dir.path() / "session.json", text);
    repair_session_file(dir.path(), false);
    EXPECT_EQ(read(dir.path() / "session.json"), text);
    // One entry in the folder means that the repair left no backup or temporary file behind
    // either.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  }
}

// Seven entries, each with one condition of its own, go through a single repair, so that dropping
// one is also shown not to disturb its neighbours.
TEST(SessionFile, RepairDropsBadEntriesAndFiltersTrackers) {
  const torrent_test::Folder dir;
  const auto& d = dir.path();
  const std::string good_hash(40, 'a'), gone_hash(40, 'b'), unsafe_hash(40, 'c'), upper_hash(40, 'D'),
      locked_hash(40, 'e');
  // The announce-list holds one tracker on a private network address; the tracker in "announce" is
  // the one that may stay.
  write(d / (good_hash + ".torrent"),
        "d8:announce18:http://a.example/a13:announce-listll17:http://10.0.0.1/aee4:info" + kInfo + "e");
  write(d / (good_hash + ".bitv"), "keep");
  write(d / (gone_hash + ".bitv"), "stale");
  write(d / (gone_hash + ".blocks"), "stale");
  write(d / ("c" + std::string(39, 'c') + ".torrent"), "d4:info" + kUnsafeInfo + "e");
  write(d / (unsafe_hash + ".bitv"), "x");
  // The file name is in lower case while entry 4 writes its hash in capitals: the entry survives
  // only if the hash is normalised before its file is looked up.
  write(d / (std::string(40, 'd') + ".torrent"), "d4:info" + kInfo + "e");
  // A .torrent that can't be read as a file (here a folder) keeps its entry and piece map.
  std::filesystem::create_directory(d / (locked_hash + ".torrent"));
  write(d / (locked_hash + ".bitv"), "kept");
  write(d / "passwd.bitv", "not touched");
  const std::string text =
      R"({"torrents":{"1":{"info_hash":")" + good_hash + R"(","trackers":["http://a.example/a","http://192.168.1.1/",5],"x":1.5},)"
      R"("2":{"info_hash":")" + gone_hash + R"("},"3":{"info_hash":")" + unsafe_hash + R"("},)"
      R"("4":{"info_hash":")" + upper_hash + R"("},"5":{"info_hash":7},"6":{"info_hash":"../passwd"},)"
      R"("7":{"info_hash":")" + locked_hash + R"("}}})";
  write(d / "session.json", text);
  repair_session_file(d, false);

  // Entry 1 loses the local tracker and the number among its trackers but keeps the unknown key
  // "x". Entry 2 has no .torrent, 3 has an unsafe name, 5 and 6 have no valid hash, so all four
  // go. Entry 4 keeps its capitals as written.
  EXPECT_EQ(read(d / "session.json"),
            R"({"torrents":{"1":{"info_hash":")" + good_hash + R"(","trackers":["http://a.example/a"],"x":1.5},)"
            R"("4":{"info_hash":")" + upper_hash + R"("},"7":{"info_hash":")" + locked_hash + R"("}}})");
  // The emptied announce-list is gone as a key, while the info section is byte for byte the same;
  // any change there would give the torrent another info hash.
  EXPECT_EQ(read(d / (good_hash + ".torrent")), "d8:announce18:http://a.example/a4:info" + kInfo + "e");
  EXPECT_EQ(read(d / (good_hash + ".bitv")), "keep");
  EXPECT_FALSE(std::filesystem::exists(d / (gone_hash + ".bitv")));
  EXPECT_FALSE(std::filesystem::exists(d / (gone_hash + ".blocks")));
  EXPECT_FALSE(std::filesystem::exists(d / (unsafe_hash + ".torrent")));
  EXPECT_FALSE(std::filesystem::exists(d / (unsafe_hash + ".bitv")));
  EXPECT_EQ(read(d / (locked_hash + ".bitv")), "kept");
  EXPECT_EQ(read(d / "passwd.bitv"), "not touched");

  // Nothing left to change: the file is not written again.
  const auto before = std::filesystem::last_write_time(d / "session.json");
  // Set back an hour, the time shows any rewrite, however coarse the file system's clock is.
  std::filesystem::last_write_time(d / "session.json", before - std::chrono::hours(1));
  repair_session_file(d, false);
  EXPECT_EQ(std::filesystem::last_write_time(d / "session.json"), before - std::chrono::hours(1));
}

TEST(SessionFile, EntriesAndPieceMapsReadBack) {
  const torrent_test::Folder dir;
  SessionEntry entry{.info_hash = std::string(40, 'a'),
                     .trackers = {"http://a.example/"},
                     .save_path = "/data/x",
                     .files = std::vector<std::uint64_t>{0, 2},
                     .paused = true,
                     .download_limit = 16384,
                     .upload_limit = 0,
                     .piece_order = 1};
  ASSERT_TRUE(write_session_entries(dir.path(), {entry}));
  const auto entries = read_session_entries(dir.path());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].save_path, "/data/x");
  EXPECT_EQ(entries[0].files, entry.files);
  EXPECT_TRUE(entries[0].paused);
  EXPECT_EQ(entries[0].piece_order, 1);
  EXPECT_EQ(entries[0].trackers, entry.trackers);
  EXPECT_TRUE(entries[0].peers.empty());
  // Later versions keep the peers a torrent knew in a key of its own: an entry without it reads as
  // it did, and one with it still holds every key earlier versions read.
  entry.peers = {"10.1.2.3:6881", "[2001:db8::1]:51413"};
  ASSERT_TRUE(write_session_entries(dir.path(), {entry}));
  EXPECT_EQ(read_session_entries(dir.path())[0].peers, entry.peers);
  // The second write replaced the list rather than adding to it. The hash appears twice, as the
  // entry's key and as its "info_hash", and the keys come in alphabetical order.
  EXPECT_EQ(read(dir.path() / "session.json"),
            R"({"torrents":{"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa":{"download_limit":16384,"files":[0,2],)"
            R"("info_hash":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa","paused":true,"peers":["10.1.2.3:6881",)"
            R"("[2001:db8::1]:51413"],"piece_order":1,"save_path":"/data/x","trackers":["http://a.example/"],)"
            R"("upload_limit":0}}})");

  // Nine pieces don't fill whole bytes, so a reader that rounded the count up to 16 would return a
  // different vector.
  const std::vector<bool> pieces{true, false, true, true, false, false, false, false, true};
  ASSERT_TRUE(write_piece_map(dir.path() / "m.bitv", pieces));
  EXPECT_EQ(read_piece_map(dir.path() / "m.bitv"), pieces);
  // The explicit length 5 is needed because the text starts with zero bytes. Taken as a big-endian
  // count, the first four say 32 pieces, whose bits would fill four bytes, but one follows.
  write(dir.path() / "short.bitv", std::string("\0\0\0\x20\xff", 5));
  EXPECT_FALSE(read_piece_map(dir.path() / "short.bitv"));

  // Piece 70000 doesn't fit in 16 bits, and 3 blocks don't fill a byte while 128 fill 16 bytes
  // exactly.
  const PartialPieces partial{{3, {true, false, true}}, {70000, std::vector<bool>(128, true)}};
  const auto blocks = partial_pieces_path(dir.path(), std::string(40, 'a'));
  EXPECT_EQ(blocks.filename(), std::string(40, 'a') + ".blocks");
  ASSERT_TRUE(write_partial_pieces(blocks, partial));
  EXPECT_EQ(read_partial_pieces(blocks), partial);
  // Cut short anywhere, it reads as nothing.
  const auto whole = read(blocks);
  // The whole file must be longer than 16 bytes, or substr would return it uncut and the read
  // would succeed.
  for (const std::size_t size : {std::size_t{0}, std::size_t{3}, std::size_t{9}, std::size_t{16}, whole.size() - 1}) {
    write(dir.path() / "cut.blocks", whole.substr(0, size));
    EXPECT_FALSE(read_partial_pieces(dir.path() / "cut.blocks")) << size;
  }
}

}  // namespace
}  // namespace torrent
