// The rules of the add-torrent window that need no window: the file tree built from a listing
// (folders first, letter case ignored but kept apart, padding files left out, a lone file standing
// for the torrent), its check marks and open folders, and the lines of a magnet link's peer search.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testing/temp_folder.h"
#include "testing/window_test.h"
#include "torrent/lab_session.h"
#include "torrent/torrent_session.h"
#include "app/torrent/torrent_file_tree.h"
#include "app/torrent/share_ratio.h"
#include "app/torrent/tracker_list_check.h"
#include "windows/torrent/peer_search_lines.h"

namespace {

using namespace std::chrono_literals;
using torrents::CheckState;
using torrents::TorrentFileTree;

// Names the torrent "Set", so a row of that name is the torrent itself and not one of its files.
// The hash is 40 characters, the length of a SHA-1 info hash in hex; the tests need its form, not
// its value.
torrent::ListedTorrent listing(std::vector<torrent::TorrentFile> files) {
  return torrent::ListedTorrent{.name = "Set", .info_hash = std::string(40, 'a'), .files = std::move(files)};
}

// The visible rows as "depth:name".
std::vector<std::string> rows(const TorrentFileTree& tree) {
  std::vector<std::string> out;
  // visible_rows yields indexes into nodes, in display order, so one string list checks order,
  // depth and open folders together.
  for (const std::size_t n : tree.visible_rows()) out.push_back(std::to_string(tree.nodes[n].depth) + ":" + tree.nodes[n].name);
  return out;
}

TEST(TorrentFileTree, BuildsRowsFromTheListing) {
  struct Case {
    const char* what;
    std::vector<torrent::TorrentFile> files;
    std::vector<std::string> want;
  };
  // Each case gives paths in listing order and the rows expected from a freshly built tree. Depth
  // is not always the parent's plus one: "sub/file" alone gives "0:sub" and then "2:file". With
  // "a\b" and "a//c" both files land in one folder "a", the empty part between the two slashes
  // making no row. With "a/b/c" the folder "a" starts open and "b" closed, so "c" has no row.
  const std::vector<Case> cases{
      {"a lone file stands for the torrent", {{"movie.mkv", 10}}, {"0:movie.mkv"}},
      {"a lone file in a folder: the folder first", {{"sub/file", 10}}, {"0:sub", "2:file"}},
      {"folders before files, letter case ignored", {{"b/x", 1}, {"A/y", 2}, {"c", 3}},
       {"0:Set", "1:A", "2:y", "1:b", "2:x", "1:c"}},
      {"folder names match exactly", {{"Docs/a", 1}, {"docs/b", 2}}, {"0:Set", "1:Docs", "2:a", "1:docs", "2:b"}},
      {"a file and a folder of one name", {{"x", 1}, {"x/y", 2}, {"w", 3}}, {"0:Set", "1:x", "2:y", "1:w", "1:x"}},
      {"equal keys keep the listing's order", {{"b", 1}, {"A", 2}, {"a", 3}}, {"0:Set", "1:A", "1:a", "1:b"}},
      {"padding files are never rows", {{"a", 1}, {".pad/5", 5, true}, {"b", 2}}, {"0:Set", "1:a", "1:b"}},
      {"deeper folders start closed", {{"a/b/c", 1}, {"d", 1}}, {"0:Set", "1:a", "2:b", "1:d"}},
      {"both slashes separate", {{"a\\b", 1}, {"a//c", 1}}, {"0:Set", "1:a", "2:b", "2:c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // EXPECT, not ASSERT, lets the remaining cases run after a mismatch; the trace above names the
    // case that failed.
    EXPECT_EQ(rows(TorrentFileTree::build(listing(c.files))), c.want);
  }
}

TEST(TorrentFileTree, ChecksSizesAndTheChosenFiles) {
  // Positions in this listing matter below: 0 and 1 are in folder "a", 2 is the padding file and 3
  // is "three".
  const auto listed = listing({{"a/one", 10}, {"a/two", 20}, {".pad/1", 3, true}, {"three", 40}});
  TorrentFileTree tree = TorrentFileTree::build(listed);
  // 10 + 20 + 40; the 3 bytes of padding are not counted.
  EXPECT_EQ(tree.nodes[0].size, 70u);
  EXPECT_EQ(tree.check_state(0), CheckState::checked);
  // Having no list at all means the whole torrent, which differs from an empty list, where nothing
  // is chosen.
  EXPECT_EQ(tree.chosen_files(listed), std::nullopt) << "all chosen";
  // Folders sort before files, so the root's first child is "a" although "three" is its sibling.
  // The index is used to the end of the test, since checking and folding leave the nodes in place.
  const std::size_t folder = tree.nodes[0].children[0];
  ASSERT_EQ(tree.nodes[folder].name, "a");
  EXPECT_EQ(tree.nodes[folder].size, 30u);
  tree.toggle_check(tree.nodes[folder].children[1]);  // "two"
  EXPECT_EQ(tree.check_state(folder), CheckState::mixed);
  EXPECT_EQ(tree.check_state(0), CheckState::mixed);
  // The numbers are positions in the listing, not in the tree's nodes: the padding file keeps its
  // place 2, so "three" stays 3.
  EXPECT_EQ(tree.chosen_files(listed), (std::vector<std::uint64_t>{0, 3}));
  // 10 for "one" and 40 for "three".
  EXPECT_EQ(tree.chosen_size(listed), 50u);
  // This step must come before the root is toggled: it makes the whole tree checked again, and a
  // root still mixed would be filled by the next toggle, not cleared.
  tree.toggle_check(folder);  // a mixed folder: all of it
  EXPECT_EQ(tree.check_state(folder), CheckState::checked);
  tree.toggle_check(0);  // all checked: none
  EXPECT_EQ(tree.chosen_count(), 0u);
  tree.select_all(listed);
  EXPECT_EQ(tree.chosen_count(), 3u) << "padding stays unchosen";
  tree.toggle_expanded(folder);
  EXPECT_EQ(rows(tree), (std::vector<std::string>{"0:Set", "1:a", "1:three"}));

  // With nothing but padding there is no lone file to stand for the torrent, so the root row
  // remains, without children. Toggling it finds nothing to choose and it stays unchecked.
  const auto padding = listing({{".pad/1", 3, true}});
  TorrentFileTree empty = TorrentFileTree::build(padding);
  EXPECT_EQ(rows(empty), (std::vector<std::string>{"0:Set"}));
  empty.toggle_check(0);
  EXPECT_EQ(empty.check_state(0), CheckState::unchecked);
}

TEST(PeerSearchLines, TellWhereTheSearchStands) {
  // The expected texts are English, so the language is set here and not left to whatever ran
  // before.
  fixture::use_language("en");
  struct Case {
    const char* what;
    torrent::ListingProgress p;
    // How long the search has run; nullopt when its start is not known.
    std::optional<std::uint64_t> seconds;
    std::string main, sources;
    std::optional<std::string> hint;
  };
  // Fields left out of a case keep their defaults. Hints depend on time and on what was found: an
  // enabled DHT with 0 nodes gives none at 0 seconds and one at 30, while a connected peer gives
  // none even at 90. Peers found outrank a DHT that is off, as at 31 seconds. The local network's
  // peer appears among the sources, yet with found still 0 the main line keeps looking.
  const std::vector<Case> cases{
      {"the start", {.trackers = 2, .dht = true}, 0, "Looking for peers...", "2 trackers: 0 peers   \u00b7   DHT, 0 nodes: 0 peers", {}},
      {"one connected of three", {.trackers = 1, .from_trackers = 3, .found = 3, .connected = 1, .dht = false}, 90,
       "Connected to 1 peer, getting the file list...", "1 tracker: 3 peers   \u00b7   DHT off", {}},
      {"found, none answering", {.found = 2, .dht = false}, 31, "Found 2 peers, connecting...", "No trackers   \u00b7   DHT off",
       "Peers were found, but none answered yet. A firewall or a VPN may be blocking the connections."},
      {"the DHT reached no one", {.dht = true}, 30, "Looking for peers...", "No trackers   \u00b7   DHT, 0 nodes: 0 peers",
       "The DHT reached no one. A firewall, a VPN or the network may be blocking UDP, which the DHT and most trackers use."},
      {"nodes but no peers", {.dht_nodes = 1, .from_local_network = 1, .dht = true}, 40, "Looking for peers...",
       "No trackers   \u00b7   DHT, 1 node: 0 peers   \u00b7   Local network: 1 peer",
       "No peers yet. Few people may share this torrent, or a firewall, a VPN or the network may be blocking BitTorrent."},
      {"nowhere to look", {}, 30, "Looking for peers...", "No trackers   \u00b7   DHT off",
       "This magnet link names no trackers and the DHT is off, so no peer can be found."},
      {"no start time: no hint", {}, std::nullopt, "Looking for peers...", "No trackers   \u00b7   DHT off", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto lines = torrentdlg::peer_search_lines(c.p, c.seconds);
    EXPECT_EQ(lines.main, c.main);
    EXPECT_EQ(lines.sources, c.sources);
    EXPECT_EQ(lines.hint, c.hint);
  }
}

// A magnet link that names its peer (x.pe) has that peer to ask, trackers and DHT or not: its
// search counts the peer as found from the start, and a peer that never answers is told as such,
// not as a link with nowhere to look. The peer here is a port that refuses every connection.
TEST(PeerSearchLines, AMagnetThatNamesAPeerHasThatPeerToAsk) {
  fixture::use_language("en");
  const fixture::TempFolder home("peer-search");
  torrent::SessionConfig config;
  config.home = home.path();
  auto session = torrent::open_lab_session(config, {});
  ASSERT_TRUE(session);
  // The socket is bound but never listens, so connections to its port are refused. It stays open
  // until the look-up returns, which keeps another program from taking the port meanwhile.
  const int refusing = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(refusing, 0);
  sockaddr_in address{};
  // The port is left at 0, so bind picks a free one and getsockname then reads back which. A fixed
  // number could already be in use.
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(refusing, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::getsockname(refusing, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const std::string peer = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));

  // Shared with the look-up, which fills it in; the test holds its own reference so the counts can
  // be read after the look-up has failed.
  const auto progress = std::make_shared<torrent::ListingRecord>();
  const auto listed = (*session)->list(
      {torrent::TorrentSource::Kind::Magnet, "magnet:?xt=urn:btih:" + std::string(40, 'c') + "&x.pe=" + peer}, 1s,
      progress);
  ::close(refusing);
  // The refused peer is the sole source, so no file list can arrive within the second allowed.
  ASSERT_FALSE(listed);
  const auto search = torrent::listing_progress(*progress);
  EXPECT_EQ(search.trackers, 0u);
  EXPECT_FALSE(search.dht);
  // Named in the link is enough to count as found, even though the connection was refused.
  EXPECT_EQ(search.found, 1u);
  // The 30 seconds are passed in as a number, so the late hint is tested without waiting for it.
  const auto lines = torrentdlg::peer_search_lines(search, 30);
  EXPECT_EQ(lines.main, "Found 1 peer, connecting...");
  EXPECT_EQ(lines.hint, "Peers were found, but none answered yet. A firewall or a VPN may be blocking the connections.");
}

}  // namespace

namespace {

TEST(TrackerListCheck, TakesTrackersOneALineOrNamesTheFirstBadLine) {
  fixture::use_language("en");
  // In an English sentence the isolated line comes out bare.
  const auto isolated = [](std::string_view line) { return std::string(line); };
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> list;  // empty: `error` is the answer
    std::string error;
  };
  // The first case has four lines: the "\r" and the outer spaces are dropped, the second line then
  // equals the first and is left out, and the blank third is skipped, leaving two trackers in
  // their order. One bad line refuses the whole text, even after a good one, and the message
  // quotes that line.
  const std::vector<Case> cases{
      {"a repeat with spaces around is one tracker",
       "udp://tracker.example.org:1337/announce\r\n  udp://tracker.example.org:1337/announce  \n\nhttps://t.example.net/a",
       {"udp://tracker.example.org:1337/announce", "https://t.example.net/a"}, ""},
      {"wss is no tracker", "https://ok.example.org/a\nwss://t.example.org/a", {},
       "Not a tracker address: " + isolated("wss://t.example.org/a")},
      {"a host without a scheme", "tracker.example.org", {}, "Not a tracker address: " + isolated("tracker.example.org")},
      {"loopback after a good one", "http://good.example.org/a\nhttp://127.0.0.1:6969/announce", {},
       "A tracker on this computer or the local network is never contacted: " + isolated("http://127.0.0.1:6969/announce")},
      {"a private address", "udp://192.168.1.5:80", {},
       "A tracker on this computer or the local network is never contacted: " + isolated("udp://192.168.1.5:80")},
      {"blank lines only", " \n\t\n", {}, "Enter a tracker's address, one a line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto got = torrents::check_tracker_list(c.text);
    if (c.list.empty()) {
      // Must stop the test here: error() may be read only when there is no list. In the other
      // branch the streamed error() is evaluated only if the assertion fails.
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error(), c.error);
    } else {
      ASSERT_TRUE(got) << got.error();
      EXPECT_EQ(*got, c.list);
    }
  }
}

}  // namespace

namespace {

TEST(ShareRatio, ReadsHundredths) {
  // Wanted values are the ratio times 100: "1.234" gives 123. A positive ratio too small for that
  // becomes 1, as "0.001" does, and "12345.67" is held at 1'000'000, a ratio of 10000. A comma
  // serves as the decimal sign in " 1,5 ", but "1,000.5" with both signs is refused. Zero,
  // negative, infinite and non-numeric input gives nullopt.
  const std::vector<std::pair<std::string, std::optional<std::uint32_t>>> cases{
      {"2", 200},       {" 1,5 ", 150},    {"1.234", 123}, {"0.005", 1},        {"0.001", 1},
      {"12345.67", 1'000'000}, {"1e3", 100'000}, {"0", std::nullopt}, {"-1", std::nullopt}, {"", std::nullopt},
      {"abc", std::nullopt}, {"inf", std::nullopt}, {"1,000.5", std::nullopt}, {"nan", std::nullopt},
  };
  // The quotes make the empty text and outer spaces visible in a failure message.
  for (const auto& [text, want] : cases) EXPECT_EQ(torrents::parse_share_ratio(text), want) << "'" << text << "'";
}

}  // namespace
