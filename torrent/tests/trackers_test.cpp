/*
 * Checks which trackers and web seeds are usable, and how torrents and magnet links are rewritten
 * to hold just those. Torrents are built as bencoded strings around one fixed info dictionary, so
 * expected output can be compared byte for byte and the info hash before and after. The boolean
 * passed to the filters says whether traffic goes through a proxy, which rules out UDP trackers.
 * The same rules are exercised through single addresses, whole files, links, saved lists and the
 * reasons given for refusals.
 */
#include "torrent/trackers.h"

#include "torrent/bencode_entries.h"
#include "torrent/torrent_session.h"

#include <gtest/gtest.h>

namespace trackers {
namespace {

// A one-byte file fits in one piece of 16384 bytes, so pieces holds a single 20-byte hash.
const std::string kInfo = "d6:lengthi1e4:name1:a12:piece lengthi16384e6:pieces20:xxxxxxxxxxxxxxxxxxxxe";

// Nothing is sorted here: bencoded keys must be in order, so before takes keys that sort ahead of
// "info" and after those that follow it.
std::string with_info(const std::string& before, const std::string& after = "") {
  return "d" + before + "4:info" + kInfo + after + "e";
}

TEST(Trackers, UsableTrackerCases) {
  const std::tuple<const char*, bool, bool> kCases[] = {
      {"http://tracker.example.org/announce", false, true},
      {"  https://tracker.example.org:8443/a  ", false, true},
      {"udp://tracker.example.org:6969", false, true},
      {"udp://tracker.example.org:6969", true, false},
      {"http://localhost/a", false, false},
      {"http://LOCALHOST./a", false, false},
      {"http://printer.local/a", false, false},
      {"http://a.localhost/a", false, false},
      {"http://local/a", false, true},
      {"http://10.1.2.3/a", false, false},
      {"http://192.168.0.10/a", false, false},
      {"http://[fe80::1]/a", false, false},
      {"http://[::1]/a", false, false},
      {"http://[::ffff:192.168.1.1]/a", false, false},
      {"http://100.128.0.1/a", false, true},
      {"http://172.32.0.1/a", false, true},
      {"http://[2001:db8::1]/a", false, true},
      {"udp://192.168.1.1:80", false, false},
      {"udp://127.0.0.1:80", false, false},
      {"udp://[::1]:80", false, false},
      {"udp://198.18.0.1:80", false, true},
      {"ftp://tracker.example.org/a", false, false},
      {"wss://tracker.example.org/a", false, false},
      {"not a url", false, false},
      {"http://0x7f.1/a", false, false},
  };
  for (const auto& [tracker, proxy, usable] : kCases) {
    SCOPED_TRACE(tracker);
    EXPECT_EQ(is_usable_tracker(tracker, proxy), usable);
  }
  EXPECT_TRUE(is_public_address("240.0.0.1"));
  EXPECT_TRUE(is_public_address("::1.2.3.4"));
  EXPECT_FALSE(is_public_address("255.255.255.255"));
  EXPECT_FALSE(is_public_address("ff02::1"));
  EXPECT_FALSE(is_usable_web_seed("http://127.0.0.1/file"));
  EXPECT_FALSE(is_usable_web_seed("udp://seed.example.org/file"));
  EXPECT_TRUE(is_usable_web_seed("https://seed.example.org/file"));
}

TEST(Trackers, FilteringKeepsTheInfoHash) {
  const std::string local_only = with_info("8:announce25:http://127.0.0.1/announce");
  const auto filtered = filter_torrent_trackers(local_only, false);
  ASSERT_TRUE(filtered);
  // The announce key goes altogether instead of staying with an empty value.
  EXPECT_EQ(*filtered, with_info(""));
  // The hash covers the info dictionary alone, so edits to keys outside it leave the torrent's
  // identity unchanged.
  EXPECT_EQ(torrent::info_hash_of(*filtered), torrent::info_hash_of(local_only));

  // Three tiers: the first loses one of its two trackers, the second loses its sole tracker and
  // disappears, the third stays.
  const std::string tiers = with_info(
      "13:announce-listll18:http://a.example/a17:http://10.0.0.1/ael17:http://10.0.0.2/ael18:http://b.example/bee");
  EXPECT_EQ(filter_torrent_trackers(tiers, false),
            with_info("13:announce-listll18:http://a.example/ael18:http://b.example/bee"));
  const std::string udp = with_info("13:announce-listll14:udp://a.ex:1/ael14:udp://b.ex:1/aee");
  EXPECT_EQ(filter_torrent_trackers(udp, true), with_info(""));
  // With nothing to remove, the bytes come back unchanged.
  EXPECT_EQ(filter_torrent_trackers(udp, false), udp);

  // Non-canonical key lengths are read and written back canonically.
  EXPECT_EQ(filter_torrent_trackers("d08:announce18:http://a.example/a" "4:info" + kInfo + "e", false),
            with_info("8:announce18:http://a.example/a"));
  // Refused in turn: a stray byte after the dictionary, an announce that is an integer, and a tier
  // that is a string instead of a list.
  EXPECT_FALSE(filter_torrent_trackers(with_info("") + "x", false));
  EXPECT_FALSE(filter_torrent_trackers(with_info("8:announcei5e"), false));
  EXPECT_FALSE(filter_torrent_trackers(with_info("13:announce-listl5:abcdee"), false));
  // All 70 lists are closed again and the last e closes the dictionary, so the refusal can't come
  // from unbalanced input.
  std::string deep = "d1:k";
  for (int i = 0; i < 70; ++i) deep += "l";
  for (int i = 0; i < 70; ++i) deep += "e";
  EXPECT_FALSE(filter_torrent_trackers(deep + "e", false));
}

TEST(Trackers, MagnetLinks) {
  // Values are percent-decoded before being judged and keys match in any case, yet the parts that
  // stay keep their exact spelling, including the empty one between the two ampersands.
  const std::string magnet =
      "magnet:?xt=urn:btih:abc&tr=http%3A%2F%2F127.0.0.1%2Fa&TR=udp://t.example:1&&dn=x+y&tr=http://10.0.0.1/"
      "&ws=http%3A%2F%2F192.168.1.2%2Ff&x.pe=1.2.3.4:5";
  EXPECT_EQ(filter_magnet_trackers(magnet, false), "magnet:?xt=urn:btih:abc&TR=udp://t.example:1&&dn=x+y&x.pe=1.2.3.4:5");
  EXPECT_EQ(filter_magnet_trackers("magnet:?tr=http://127.0.0.1/", false), "magnet:?");
  EXPECT_EQ(filter_magnet_trackers("no query", false), "no query");
  // The plus signs decode to spaces and are trimmed, which makes the first value equal to the
  // second, so it is listed once; the empty tr is skipped.
  EXPECT_EQ(magnet_trackers("magnet:?tr=+http%3A%2F%2Fa.example%2F+&tr=http://a.example/&Tr=udp://b:1&tr=&xt=1"),
            (std::vector<std::string>{"http://a.example/", "udp://b:1"}));

  // The list is edited in place and the result tells whether anything was removed, hence false on
  // the second call.
  std::vector<std::string> saved{"http://a.example/", "http://192.168.0.1/", "udp://b.example:1"};
  EXPECT_TRUE(keep_usable_saved_trackers(saved, true));
  EXPECT_EQ(saved, std::vector<std::string>{"http://a.example/"});
  EXPECT_FALSE(keep_usable_saved_trackers(saved, true));
}

TEST(Trackers, LeftOutTrackersSayWhy) {
  const std::vector<std::string> given{"http://127.0.0.1:6969/announce", "https://tracker.example/announce",
                                       "udp://192.168.1.5:6969/announce", "wss://tracker.example/",
                                       "udp://tracker.example:1337/announce", "http://nas.local/announce"};
  // Refusals keep the order given, and LocalHost also covers private network addresses and .local
  // names.
  EXPECT_EQ(left_out_trackers(given, false),
            (std::vector<LeftOutTracker>{{"http://127.0.0.1:6969/announce", TrackerRefusal::LocalHost},
                                         {"udp://192.168.1.5:6969/announce", TrackerRefusal::LocalHost},
                                         {"wss://tracker.example/", TrackerRefusal::NotHttpOrUdp},
                                         {"http://nas.local/announce", TrackerRefusal::LocalHost}}));
  // The proxy adds one refusal to the four above, the public UDP tracker, which lands at index 3
  // because order is kept.
  const auto proxied = left_out_trackers(given, true);
  ASSERT_EQ(proxied.size(), 5U);
  EXPECT_EQ(proxied[3], (LeftOutTracker{"udp://tracker.example:1337/announce", TrackerRefusal::UdpThroughProxy}));
  EXPECT_TRUE(left_out_trackers({"https://tracker.example/announce"}, false).empty());
}

// A link or a file that names thousands of trackers (here all on one outside host, each on its own
// port) keeps every usable one, each once: the one that answers may be the last. Its web seeds are
// kept up to the first 50, as the session would connect to each at once.
TEST(Trackers, EveryUsableTrackerIsKeptOnce) {
  std::string magnet = "magnet:?xt=urn:btih:" + std::string(40, 'a') + "&tr=http://127.0.0.1:1/a";
  std::string tier;
  std::vector<std::string> named;
  for (int port = 1; port <= 2000; ++port) {
    const std::string tracker = "http://tracker.example:" + std::to_string(port) + "/announce";
    named.push_back(tracker);
    magnet += "&tr=" + tracker + "&ws=http://seed.example:" + std::to_string(port) + "/f";
    tier += std::to_string(tracker.size()) + ":" + tracker;
    // Repeats one tracker in the link, so that the filter has a duplicate to drop.
    if (port == 1) magnet += "&tr=" + tracker;
  }
  const std::string kept_magnet = filter_magnet_trackers(magnet, false);
  EXPECT_EQ(magnet_trackers(kept_magnet), named);
  // magnet_trackers drops repeats itself, so the raw tr values are counted to show that the filter
  // removed the duplicate.
  EXPECT_EQ(magnet_values(kept_magnet, "tr").size(), named.size()) << "each once";
  EXPECT_EQ(magnet_values(kept_magnet, "ws").size(), kMaxWebSeeds);

  // Puts a refused tracker first for the next check; the comparison with the file's trackers
  // further down skips it with begin() + 1.
  named.insert(named.begin(), "http://127.0.0.1:1/a");
  EXPECT_EQ(left_out_trackers(named, false),
            (std::vector<LeftOutTracker>{{"http://127.0.0.1:1/a", TrackerRefusal::LocalHost}}));

  const std::string file = with_info("13:announce-listll" + tier + "ee");
  const auto filtered = filter_torrent_trackers(file, false);
  ASSERT_TRUE(filtered);
  EXPECT_EQ(torrent_trackers(*filtered), std::vector<std::string>(named.begin() + 1, named.end()));
  EXPECT_EQ(torrent::info_hash_of(*filtered), torrent::info_hash_of(file));
}

TEST(Trackers, ReadingAndAdding) {
  // An empty announce-list doesn't hide the announce key.
  EXPECT_EQ(torrent_trackers(with_info("8:announce18:http://a.example/a13:announce-listle")),
            std::vector<std::string>{"http://a.example/a"});
  // Repeats are dropped both within a tier and across tiers, keeping the first occurrence.
  EXPECT_EQ(torrent_trackers(with_info("13:announce-listll3:x/a3:x/ael3:x/a3:y/bee")),
            (std::vector<std::string>{"x/a", "y/b"}));
  EXPECT_TRUE(torrent_trackers("garbage").empty());

  const std::string bare = with_info("");
  // After trimming, the second entry repeats the first and the third is empty, so one tracker is
  // added. As the torrent had none, it becomes both the announce value and the sole tier.
  const auto added = add_trackers(bare, {"http://new.example/a", "  http://new.example/a ", ""});
  ASSERT_TRUE(added);
  EXPECT_EQ(*added, "d8:announce20:http://new.example/a13:announce-listll20:http://new.example/aee4:info" + kInfo + "e");
  EXPECT_EQ(torrent::info_hash_of(*added), torrent::info_hash_of(bare));
  EXPECT_EQ(add_trackers(*added, {"http://new.example/a"}), *added);

  const std::string one = with_info("8:announce3:x/a");
  // A lone announce is first copied into a tier of its own, so the new list still names the old
  // tracker ahead of the added one.
  EXPECT_EQ(add_trackers(one, {"y/b"}), with_info("8:announce3:x/a13:announce-listll3:x/ael3:y/bee"));
  EXPECT_FALSE(add_trackers("d4:info", {"y/b"}));
}

}  // namespace
}  // namespace trackers
