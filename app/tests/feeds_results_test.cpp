// Followed feeds driven through the App's feed results against a local nginx: the first read marks
// articles seen, later reads hand new ones to the rules, rule torrents are listed and added once
// (the torrent side is a stand-in here), failures and oversized feeds are recorded, and refreshes
// wait for the check interval.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

#include "app/app.h"
#include "app/slots/window_slots.h"
#include "app/feeds/feed_results.h"
#include "app/feeds/feed_side.h"
#include "app/actions/action_window.h"
#include "app/options/options_open.h"
#include "app/intake/net_choices.h"
#include "app/step/logic_step.h"
#include "app/tests/manual_proxy.h"
#include "core/runtime.h"
#include "core/version.h"
#include "feeds/rss/feeds_file.h"
#include "testing/child_process.h"
#include "testing/nginx.h"
#include "testing/proxy_servers.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string rss_with(const std::vector<std::pair<std::string, std::string>>& items) {  // title, link
  std::string text = "<rss version=\"2.0\"><channel><title>Shows</title>";
  for (const auto& [title, link] : items) {
    text += "<item><title>" + title + "</title><guid>" + title + "</guid><enclosure type=\"application/x-bittorrent\" url=\"" +
            link + "\"/></item>";
  }
  return text + "</channel></rss>";
}

class FeedResults : public ::testing::Test {
 protected:
  void SetUp() override {
    app::AppStart start;
    start.runtime = &runtime_;
    auto ahead = ahead_s_;
    start.clocks.wall = [ahead] { return std::chrono::system_clock::now() + std::chrono::seconds(ahead->load()); };
    app_ = app::create_app(std::move(start));
    app_->headless = true;
    app_->default_folder = folder_ / "downloads";
    app::open_feeds_at(*app_, folder_ / "rss.json");
    app_->feeds->torrents.prepare = nullptr;
    // The torrent side: magnet links and .torrent bytes list as a torrent whose info hash is the
    // link's last word; adding puts a torrent download into the list.
    app_->feeds->torrents.list = [](const torrent::TorrentSource& source) -> std::expected<torrent::ListedTorrent, std::string> {
      const std::string key = source.data.substr(source.data.rfind(':') + 1);
      if (key == "broken") return std::unexpected(std::string("not a torrent"));
      return torrent::ListedTorrent{.name = key, .info_hash = key, .files = {{.path = key + ".mkv", .length = 10}}};
    };
    app_->feeds->torrents.existing_files = [](const torrent::ListedTorrent& t, const fs::path& folder) {
      std::vector<fs::path> found;
      for (const auto& file : t.files) {
        if (fs::exists(folder / file.path)) found.push_back(folder / file.path);
      }
      return found;
    };
    app_->feeds->torrents.add = [this](app::App& app, const app::RuleTorrent& t) -> std::expected<std::uint64_t, std::string> {
      added_.push_back(t);
      store::Item item;
      item.id = app.next_id++;
      item.file_name = t.listed.name;
      item.torrent = store::TorrentSpec{.hash = t.listed.info_hash, .folder = t.folder};
      app.items.push_back(app::ListEntry{.item = std::move(item)});
      return app.items.back().item.id;
    };
  }
  void TearDown() override {
    app_.reset();
    fs::remove_all(folder_);
  }

  void serve(const std::string& name, const std::string& text) { fixture::write_text_file(nginx_.root() / name, text); }

  // Frames until nothing is being fetched and the rule tasks have reported.
  void settle(std::size_t rule_results = 0) {
    for (int frame = 0; frame < 2000; ++frame) {
      app::handle_feed_results(*app_);
      if (app_->feeds->refreshing.empty() && app_->feeds->store.log.size() >= rule_results) return;
      std::this_thread::sleep_for(5ms);
    }
    FAIL() << "feeds did not settle";
  }
  void later(std::chrono::seconds by) { *ahead_s_ += by.count(); }
  rss::Store& store() { return app_->feeds->store; }

  // The access log (nginx's combined form, with each request's user agent) beside the served folder.
  fixture::NginxServer nginx_{
      {.server_extra = "access_log access.log; location = /gone { return 410; } location = /busy { return 503; }"}};
  std::string access_log() const { return fixture::read_text_file(nginx_.root().parent_path() / "access.log"); }
  rt::Runtime runtime_;
  fs::path folder_ = fixture::make_temp_folder("app-feeds");
  std::shared_ptr<std::atomic<std::int64_t>> ahead_s_ = std::make_shared<std::atomic<std::int64_t>>(0);
  std::unique_ptr<app::App> app_;
  std::vector<app::RuleTorrent> added_;
};

TEST_F(FeedResults, RulesAddTheRightTorrentsOnce) {
  serve("shows.xml", rss_with({{"Show S01E01", "magnet:?xt=urn:btih:e1"}, {"Other S05E05", "magnet:?xt=urn:btih:o5"}}));
  ASSERT_TRUE(rss::add_feed(store(), nginx_.url("/shows.xml")).has_value());
  store().rules = {
      rss::Rule{.id = 90, .name = "Show", .enabled = true, .must = "show", .episodes = "1x2-"},
      rss::Rule{.id = 91, .name = "Expr", .enabled = true, .must = "^film\\.\\d{4}", .regex = true,
                .folder = (folder_ / "films").string(), .later = true},
  };
  settle();
  EXPECT_EQ(store().feeds[0].title, "Shows");
  EXPECT_EQ(store().feeds[0].seen.size(), 2u);
  EXPECT_TRUE(added_.empty());  // the first read only marks its articles seen

  serve("film.torrent", "torrent bytes:f2024");
  serve("shows.xml", rss_with({{"Show S01E02 720p", "magnet:?xt=urn:btih:e2"},
                               {"Show.S01E02.REPACK", "magnet:?xt=urn:btih:e2r"},
                               {"Film.2024.1080p", nginx_.url("/film.torrent")},
                               {"Show S01E03", "magnet:?xt=urn:btih:broken"},
                               {"Show S01E01", "magnet:?xt=urn:btih:e1"},
                               {"Other S05E05", "magnet:?xt=urn:btih:o5"}}));
  later(30min);
  settle(3);
  ASSERT_EQ(added_.size(), 2u);
  // The rule tasks run side by side: the torrents come in the order their tasks end.
  if (added_[0].listed.info_hash != "e2") std::swap(added_[0], added_[1]);
  EXPECT_EQ(added_[0].listed.info_hash, "e2");
  EXPECT_TRUE(added_[0].start);
  EXPECT_EQ(added_[0].folder, app_->default_folder / "Torrents") << added_[0].folder;
  EXPECT_EQ(added_[1].listed.info_hash, "f2024");
  EXPECT_FALSE(added_[1].start);
  EXPECT_EQ(added_[1].folder, folder_ / "films");
  EXPECT_EQ(store().rules[0].done, (std::vector<std::string>{"S1E2", "S1E3"}));
  // Messages come in the order the rule tasks end.
  std::multiset<std::string> texts;
  for (const auto& entry : store().log) texts.insert(entry.text);
  EXPECT_EQ(texts, (std::multiset<std::string>{"Show S01E02 720p: added by Show", "Film.2024.1080p: added by Expr",
                                               "Show S01E03: not added: not a torrent"}));
  const auto shown = std::ranges::find_if(
      app_->items, [](const app::ListEntry& e) { return e.item.torrent && e.item.torrent->hash == "e2"; });
  ASSERT_NE(shown, app_->items.end());
  ASSERT_FALSE(shown->item.log.empty());
  EXPECT_EQ(shown->item.log.back().text, "Added by the RSS rule Show from Shows");

  // Saved after the results: a restart reads the same store (its counter repaired past the rules).
  rss::Store saved = store();
  saved.next_id = 92;
  EXPECT_EQ(rss::load_feeds(folder_ / "rss.json").store, saved);
}

TEST_F(FeedResults, KnownTorrentsAndExistingFilesAreNotAddedAgain) {
  serve("a.xml", rss_with({{"Seed", "magnet:?xt=urn:btih:seed"}}));
  ASSERT_TRUE(rss::add_feed(store(), nginx_.url("/a.xml")).has_value());
  store().rules = {rss::Rule{.id = 50, .name = "All", .enabled = true, .folder = (folder_ / "t").string()}};
  settle();
  fs::create_directories(folder_ / "t");
  fixture::write_text_file(folder_ / "t" / "there.mkv", "x");
  serve("a.xml", rss_with({{"First", "magnet:?xt=urn:btih:dup"}, {"Again", "magnet:?xt=urn:btih:dup"},
                           {"On disk", "magnet:?xt=urn:btih:there"}}));
  later(30min);
  settle(3);
  ASSERT_EQ(added_.size(), 1u);
  // "First" and "Again" name one torrent: whichever task ends first adds it.
  std::vector<std::string> texts;
  for (const auto& entry : store().log) texts.push_back(entry.text);
  const auto ending = [&](std::string_view end) {
    return std::count_if(texts.begin(), texts.end(), [&](const std::string& t) { return t.ends_with(end); });
  };
  EXPECT_EQ(texts.size(), 3u);
  EXPECT_EQ(ending(": added by All"), 1);
  EXPECT_EQ(ending(": already in the list"), 1);
  EXPECT_EQ(ending("On disk: not added: files of its names are already in " + (folder_ / "t").string()), 1);
}

TEST_F(FeedResults, FailuresAreRecordedAndRefreshesWaitForTheInterval) {
  serve("big.xml", std::string(5'242'881, ' '));
  serve("ok.xml", rss_with({{"Seed", "magnet:?xt=urn:btih:seed"}}));
  const auto big = *rss::add_feed(store(), nginx_.url("/big.xml"));
  const auto gone = *rss::add_feed(store(), nginx_.url("/gone"));
  const auto busy = *rss::add_feed(store(), nginx_.url("/busy"));
  const auto ok = *rss::add_feed(store(), nginx_.url("/ok.xml"));
  store().minutes = 2;  // counts as 5
  store().rules = {rss::Rule{.id = 60, .name = "All", .enabled = true}};
  settle();
  const auto feed = [&](std::uint64_t id) -> const rss::Feed& {
    return *std::find_if(store().feeds.begin(), store().feeds.end(), [&](const rss::Feed& f) { return f.id == id; });
  };
  EXPECT_EQ(feed(big).error, "larger than a feed can be");
  EXPECT_NE(feed(gone).error.value_or("").find("410"), std::string::npos) << feed(gone).error.value_or("");
  EXPECT_NE(feed(busy).error.value_or("").find("503"), std::string::npos) << feed(busy).error.value_or("");
  EXPECT_TRUE(feed(big).fetched);
  EXPECT_FALSE(feed(ok).error);

  // Nothing is fetched again before five minutes have passed.
  later(4min + 50s);
  app::handle_feed_results(*app_);
  EXPECT_TRUE(app_->feeds->refreshing.empty());

  // A feed whose first attempts failed: its first good read takes nothing either.
  serve("busy-now.xml", "");
  fixture::write_text_file(nginx_.root() / "big.xml", rss_with({{"Old 1", "magnet:?xt=urn:btih:old1"}, {"Old 2", "magnet:?xt=urn:btih:old2"}}));
  later(15s);
  app::handle_feed_results(*app_);
  EXPECT_EQ(app_->feeds->refreshing.size(), 4u);
  settle();
  EXPECT_FALSE(feed(big).error);
  EXPECT_EQ(feed(big).seen.size(), 2u);
  EXPECT_TRUE(added_.empty());
}

// A proxy chosen in the options carries the feed's reads and a rule's .torrent fetch, which name
// the program rather than the browser name downloads send.
TEST_F(FeedResults, FeedsAndRuleTorrentsGoThroughTheProxyUnderTheProgramsOwnName) {
  const fixture::SquidServer squid;
  zdtest::use_manual_proxy(app_->settings, "127.0.0.1", squid.port());
  app::logic_step(*app_);
  serve("p.xml", rss_with({{"Seed", "magnet:?xt=urn:btih:seed"}}));
  ASSERT_TRUE(rss::add_feed(store(), nginx_.url("/p.xml")).has_value());
  store().rules = {rss::Rule{.id = 80, .name = "All", .enabled = true}};
  settle();
  serve("p.torrent", "torrent bytes:p1");
  serve("p.xml", rss_with({{"Next", nginx_.url("/p.torrent")}}));
  later(30min);
  settle(1);
  ASSERT_EQ(added_.size(), 1u) << store().log.back().text;
  EXPECT_EQ(added_[0].listed.info_hash, "p1");
  for (const char* path : {"/p.xml", "/p.torrent"}) {
    SCOPED_TRACE(path);
    EXPECT_NE(squid.access_log().find(nginx_.url(path)), std::string::npos) << squid.access_log();
  }
  const std::string served = access_log();
  const std::string own = "\"GET /p.torrent HTTP/1.1\" 200 16 \"-\" \"ZaroDownload/" + std::string(build::kVersion) + "\"";
  EXPECT_NE(served.find(own), std::string::npos) << served;
  EXPECT_EQ(served.find("Mozilla"), std::string::npos) << served;
}

TEST_F(FeedResults, MessageListKeepsTheNewestFifty) {
  std::vector<std::pair<std::string, std::string>> items;
  serve("many.xml", rss_with({}));
  ASSERT_TRUE(rss::add_feed(store(), nginx_.url("/many.xml")).has_value());
  store().rules = {rss::Rule{.id = 70, .name = "All", .enabled = true}};
  settle();
  for (int i = 0; i < 60; ++i) items.push_back({"Item " + std::to_string(i), "magnet:?xt=urn:btih:h" + std::to_string(i)});
  serve("many.xml", rss_with(items));
  later(30min);
  for (int frame = 0; frame < 4000 && added_.size() < 60; ++frame) {
    app::handle_feed_results(*app_);
    std::this_thread::sleep_for(2ms);
  }
  EXPECT_EQ(added_.size(), 60u);
  EXPECT_EQ(store().log.size(), 50u);
}

}  // namespace

namespace {

// The script cached for `address` once the background fetch stored it; none after 30 s.
std::optional<std::string> fetched_script(const std::string& address) {
  const auto until = std::chrono::steady_clock::now() + 30s;
  std::optional<std::string> script;
  while (!(script = settings::cached_proxy_script(address)) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(5ms);
  return script;
}

// With "automatic configuration script" chosen, building the App fetches the script into the cache
// every download's proxy choice reads.
TEST(ProxyScriptStart, FetchesTheScriptOfTheSettings) {
  fixture::NginxServer nginx;
  fixture::write_text_file(nginx.root() / "wpad.dat", "function FindProxyForURL(u, h) { return \"DIRECT\"; }");
  rt::Runtime runtime;
  app::AppStart start;
  start.runtime = &runtime;
  start.settings.proxy_mode = 2;
  start.settings.proxy_script = "  " + nginx.url("/wpad.dat") + " ";
  auto made = app::create_app(std::move(start));
  const auto script = fetched_script(nginx.url("/wpad.dat"));
  ASSERT_TRUE(script);
  EXPECT_NE(script->find("FindProxyForURL"), std::string::npos);
}

// Choosing the script in Options fetches it on OK, not only at the next start.
TEST(ProxyScriptStart, OkInOptionsFetchesTheChosenScript) {
  fixture::NginxServer nginx;
  fixture::write_text_file(nginx.root() / "chosen.pac", "function FindProxyForURL(u, h) { return \"DIRECT\"; }");
  rt::Runtime runtime;
  app::AppStart start;
  start.runtime = &runtime;
  auto made = app::create_app(std::move(start));
  app::NoWindow none;
  app::open_options(*made, none, "proxy");
  ASSERT_TRUE(made->slots->options_window);
  made->slots->options_window->working.proxy_mode = 2;
  made->slots->options_window->working.proxy_script = nginx.url("/chosen.pac");
  app::confirm_options(*made);
  const auto script = fetched_script(nginx.url("/chosen.pac"));
  ASSERT_TRUE(script);
  EXPECT_NE(script->find("FindProxyForURL"), std::string::npos);
}

}  // namespace
