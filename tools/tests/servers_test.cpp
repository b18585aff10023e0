/*
 * Checks how formats are moved away from media servers that can't be reached, from reading host
 * names out of error text to rewriting a look-up answer. The first test works on strings alone.
 * The second sends pinned host names to one local peer, so the peer tells servers apart by the
 * Host header. reroute_formats edits the answer in place and also returns what it did, so both are
 * checked.
 */
#include "tools/servers/reroute.h"

#include "testing/fixture_server.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

TEST(FormatRerouting, NamesAndHostsOutOfErrors) {
  // The label adds the height if there is one, or "audio" when vcodec is "none"; with neither, the
  // id stands alone.
  EXPECT_EQ(servers::describe_format({{"format_id", "137"}, {"height", 1080}}), "137 (1080p)");
  EXPECT_EQ(servers::describe_format({{"format_id", "140"}, {"vcodec", "none"}}), "140 (audio)");
  EXPECT_EQ(servers::describe_format({{"format_id", "18"}}), "18");

  // The result is a set, so rr3, named twice, comes once and sorts after rr1.
  EXPECT_EQ(servers::failed_media_hosts("ERROR: Unable to connect to rr3---sn-ab.googlevideo.com: timed out; "
                                        "rr1---sn-cd.googlevideo.com and rr3---sn-ab.googlevideo.com"),
            (std::set<std::string>{"rr1---sn-cd.googlevideo.com", "rr3---sn-ab.googlevideo.com"}));
  // A 403 is an answer from the server, so its host doesn't count as one that couldn't be reached.
  EXPECT_TRUE(servers::failed_media_hosts("HTTP Error 403 at rr3---sn-ab.googlevideo.com").empty());
  EXPECT_TRUE(servers::failed_media_hosts("timed out at www.googlevideo.com").empty());

  EXPECT_EQ(servers::cookie_error_line("shown", "ERROR: could not find the cookie database"),
            "could not find the cookie database");
  // The first argument is the text already shown. Prefixes are cut before comparing, so the same
  // message under WARNING gives no second line.
  EXPECT_EQ(servers::cookie_error_line("could not find the cookie database", "WARNING: could not find the cookie database"),
            std::nullopt);
  // %2C is a comma, so mn lists sn-a and sn-b. Each name replaces the part after "rr1---", and the
  // current host is among the results.
  EXPECT_EQ(servers::alternate_hosts("rr1---sn-a.googlevideo.com", "https://rr1---sn-a.googlevideo.com/v?mn=sn-a%2Csn-b"),
            (std::vector<std::string>{"rr1---sn-a.googlevideo.com", "rr1---sn-b.googlevideo.com"}));
  EXPECT_TRUE(servers::alternate_hosts("www.googlevideo.com", "https://www.googlevideo.com/v?mn=a").empty());
}

TEST(FormatRerouting, MovesFormatsToServersThatDeliverThem) {
  // Media servers pinned to a local peer. sn-a is down; sn-b, named by the first address seen on
  // sn-a, delivers its media; sn-c is named only by a later address, so it was never tested and
  // the format that only it could serve is left out.
  fixture::FixtureServer peer;
  // The body is 1024 bytes long to match the range asked for below: 0-1023 counts both ends.
  peer.reply("/videoplayback", {.status = 206, .headers = {}, .body = std::string(1024, 'v')});
  const std::string port = std::to_string(peer.port());
  const auto at = [&](const std::string& server, const std::string& query) {
    return "http://rr1---" + server + ".googlevideo.com:" + port + "/videoplayback?" + query;
  };
  // sn-c is up on purpose: its format is left out because the server was never tested, not because
  // it is down.
  const std::set<std::string> up = {"rr1---sn-b.googlevideo.com", "rr1---sn-c.googlevideo.com", "rr1---sn-d.googlevideo.com"};
  servers::CheckerHooks hooks;
  for (const char* s : {"sn-a", "sn-b", "sn-c", "sn-d"}) hooks.pinned.push_back({std::string("rr1---") + s + ".googlevideo.com", "127.0.0.1"});
  // The hook holds up by reference, so up must live as long as the checker is used.
  hooks.reachable = [&](const std::string& host) { return up.contains(host); };
  auto checker = servers::new_checker(hooks);

  nlohmann::json answer = {
      {"formats",
       {{{"format_id", "137"}, {"height", 1080}, {"url", at("sn-a", "mn=sn-a,sn-b&id=1")}},
        {{"format_id", "136"}, {"height", 720}, {"url", at("sn-a", "id=2&mn=sn-a,sn-b")}},
        {{"format_id", "140"}, {"vcodec", "none"}, {"url", at("sn-a", "mn=sn-c&id=3")}},
        {{"format_id", "18"}, {"url", at("sn-d", "mn=sn-d")}}}},
      {"requested_formats", nlohmann::json::array()}};
  const auto result = servers::reroute_formats(answer, {}, checker);
  // Formats 137 and 136 both move from sn-a to sn-b, yet the pair is reported once.
  EXPECT_EQ(result.replacements,
            (std::vector<std::pair<std::string, std::string>>{{"rr1---sn-a.googlevideo.com", "rr1---sn-b.googlevideo.com"}}));
  EXPECT_EQ(result.left_out, std::vector<std::string>{"140 (audio)"});
  ASSERT_EQ(answer["formats"].size(), 3u);
  // Only the host changes; the query, with its old mn list, stays as it was.
  EXPECT_EQ(answer["formats"][0]["url"], at("sn-b", "mn=sn-a,sn-b&id=1"));
  // With 140 taken out, 18 slides from index 3 to index 2, so the order of the rest is kept.
  EXPECT_EQ(answer["formats"][2]["url"], at("sn-d", "mn=sn-d")) << "a reachable server stays";
  // This list goes once formats have changed; the second call below changes nothing and keeps it.
  EXPECT_FALSE(answer.contains("requested_formats"));
  const auto requests = peer.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests.front().header("host"), "rr1---sn-b.googlevideo.com:" + port);
  EXPECT_TRUE(requests.front().target.ends_with("&range=0-1023")) << requests.front().target;

  // A server the caller knows to fail is never tried, so nothing can be moved to it.
  nlohmann::json again = {{"formats", {{{"format_id", "137"}, {"url", at("sn-a", "mn=sn-b")}}}},
                          {"requested_formats", nlohmann::json::array()}};
  // The same checker has already fetched media from sn-b, but the caller's list of failing servers
  // wins.
  EXPECT_EQ(servers::reroute_formats(again, {"rr1---sn-b.googlevideo.com"}, checker), servers::RerouteResult{});
  EXPECT_TRUE(again.contains("requested_formats"));
}

}  // namespace
