// The App's torrent side driven in-process: an accepted torrent becomes a download that a loopback
// seeder fills, a second accept of the same torrent is refused, removal forgets the torrent and
// its kept file, and a removal asked while no session runs is carried out by the next start.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "app/app.h"
#include "app/feeds/feed_results.h"
#include "app/feeds/feed_side.h"
#include "app/files/removal.h"
#include "app/step/logic_step.h"
#include "app/torrent/blocklist_refresh.h"
#include "app/torrent/torrent_actions.h"
#include "app/torrent/torrent_upkeep.h"
#include "app/torrent/torrent_intake.h"
#include "app/torrent/torrents_state.h"
#include "core/runtime.h"
#include "store/store_file.h"
#include "testing/child_process.h"
#include "testing/nginx.h"
#include "testing/pattern.h"
#include "torrent/torrent_create.h"
#include "torrent/torrent_session.h"
#include "feeds/rss/feeds_file.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct TempFolder {
  fs::path path = fixture::make_temp_folder("app-torrent");
  ~TempFolder() { fs::remove_all(path); }
};

torrent::SessionConfig loopback(const fs::path& home) {
  torrent::SessionConfig config;
  config.home = home;
  config.loopback_only = true;
  return config;
}

class AppTorrents : public ::testing::Test {
 protected:
  void SetUp() override {
    app::AppStart start{.runtime = &runtime_};
    app_ = app::create_app(std::move(start));
    app_->headless = true;
    fs::remove_all(*torrents::torrents_folder());
  }
  void TearDown() override {
    if (app_->torrents) app_->torrents->stop_session(true);
    app::drop_app(std::move(app_));
  }

  template <class Pred>
  bool step_until(Pred done, std::chrono::seconds limit = 60s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      app::logic_step(*app_);
      if (done()) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  rt::Runtime runtime_;
  std::unique_ptr<app::App> app_;
};

TEST_F(AppTorrents, AcceptedTorrentDownloadsOnceAndLeavesWithItsKeptFile) {
  const TempFolder seed_home, data, target;
  constexpr std::uint64_t kSize = 3 * 1024 * 1024 + 17;
  fixture::write_pattern_file(data.path / "film.bin", kSize);
  const auto created = torrent::create_torrent(data.path / "film.bin");
  ASSERT_TRUE(created);
  auto seeder = torrent::TorrentSession::open(loopback(seed_home.path));
  ASSERT_TRUE(seeder);
  ASSERT_TRUE((*seeder)->add(created->bytes, {.folder = data.path}));

  torrents::ensure_torrents(*app_);
  app_->torrents->loopback_only = true;
  app_->torrents->lab_peers = {"127.0.0.1:" + std::to_string((*seeder)->port())};
  torrents::AddTorrentRequest request{.torrent_bytes = created->bytes,
                                      .info_hash = created->info_hash,
                                      .name = "film.bin",
                                      .folder = target.path,
                                      .size = kSize};
  ASSERT_EQ(torrents::add_accepted_torrent(*app_, request), torrents::AddTorrentOutcome::Added);
  EXPECT_EQ(torrents::add_accepted_torrent(*app_, request), torrents::AddTorrentOutcome::AlreadyInList);
  ASSERT_EQ(app_->items.size(), 1u);
  const auto id = app_->items[0].item.id;
  EXPECT_EQ(app_->items[0].item.url.href(), "magnet:?xt=urn:btih:" + created->info_hash + "&dn=film.bin");
  const auto kept = *torrents::kept_torrent_path(*torrents::torrents_folder(), created->info_hash);
  EXPECT_TRUE(fs::exists(kept));

  ASSERT_TRUE(step_until([&] { return app_->items[0].item.status == store::DownloadStatus::complete; }))
      << app_->items[0].item.error.value_or("");
  EXPECT_EQ(app_->items[0].item.downloaded, kSize);
  EXPECT_TRUE(fixture::file_matches_pattern(target.path / "film.bin", kSize));
  // A finished download leaves the session, its file kept.
  ASSERT_TRUE(step_until([&] {
    const auto session = app_->torrents->running();
    return session && !session->has_torrent(created->info_hash);
  }));

  // The actions report through the download's log.
  const auto logged = [&](std::string_view text) {
    const auto& log = app_->items[0].item.log;
    return std::any_of(log.begin(), log.end(), [&](const store::LogEntry& line) { return line.text == text; });
  };
  using Kind = torrents::TorrentAction::Kind;
  ASSERT_TRUE(torrents::run_torrent_action(*app_, id, {.kind = Kind::AddTrackers, .trackers = {"http://tracker.example/a"}}));
  ASSERT_TRUE(step_until([&] { return logged("1 tracker added"); }));
  ASSERT_TRUE(torrents::run_torrent_action(*app_, id, {.kind = Kind::AddTrackers, .trackers = {" http://tracker.example/a "}}));
  ASSERT_TRUE(step_until([&] { return logged("No tracker added: it has them already"); }));
  ASSERT_TRUE(torrents::run_torrent_action(*app_, id, {.kind = Kind::Reannounce}));
  ASSERT_TRUE(step_until([&] { return logged("Asked the trackers for peers again"); }));
  ASSERT_TRUE(torrents::run_torrent_action(*app_, id, {.kind = Kind::Recheck}));
  EXPECT_FALSE(torrents::run_torrent_action(*app_, id, {.kind = Kind::Recheck}));  // one at a time
  ASSERT_TRUE(step_until([&] { return logged("Checking every piece again"); }));
  ASSERT_TRUE(step_until([&] {
    const auto& log = app_->items[0].item.log;
    return std::any_of(log.begin(), log.end(), [](const store::LogEntry& line) { return line.text.starts_with("Checked: "); });
  }));
  EXPECT_EQ(app_->items[0].item.status, store::DownloadStatus::complete);

  app::delete_download(*app_, id, false);
  EXPECT_TRUE(app_->items.empty());
  EXPECT_FALSE(fs::exists(kept));
  EXPECT_TRUE(fs::exists(target.path / "film.bin"));
}

TEST_F(AppTorrents, RemovalAskedWithoutASessionIsCarriedOutAtTheNextStart) {
  const TempFolder home, data;
  fixture::write_pattern_file(data.path / "a.bin", 40000);
  const auto created = torrent::create_torrent(data.path / "a.bin");
  ASSERT_TRUE(created);
  torrents::TorrentsState state;
  state.set_config(loopback(home.path));
  {
    auto session = state.start_session({});
    ASSERT_TRUE(session) << session.error();
    ASSERT_TRUE((*session)->add(created->bytes, {.folder = data.path}));
  }
  state.stop_session(true);
  state.remove_torrent(created->info_hash, false);
  const auto again = state.start_session({created->info_hash});
  ASSERT_TRUE(again) << again.error();
  EXPECT_FALSE((*again)->has_torrent(created->info_hash));
  EXPECT_TRUE(fs::exists(data.path / "a.bin"));
  state.stop_session(true);
}

TEST_F(AppTorrents, BlockListIsFetchedConvertedAndBacksOffAfterAFailure) {
  fixture::NginxServer nginx;
  std::ofstream(nginx.root() / "list.txt") << "Some Org:1.2.3.0-1.2.3.255\n# note\nbroken line\n";
  std::ofstream(nginx.root() / "page.html") << "<html><body>no list</body></html>";
  const auto folder = *torrents::torrents_folder();
  // A torrent download in the list keeps the torrent upkeep running.
  app::ListEntry entry;
  entry.item.id = 1;
  entry.item.status = store::DownloadStatus::stopped;
  entry.item.torrent = store::TorrentSpec{.hash = std::string(40, 'a')};
  app_->items.push_back(std::move(entry));

  app_->settings.torrent_blocklist = " " + nginx.url("/list.txt") + " ";
  ASSERT_TRUE(step_until(
      [&] { return fs::exists(folder / "blocklist.source") && !app_->torrent_upkeep->blocklist->busy; }, 20s));
  std::ifstream stored(folder / "blocklist.p2p");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(stored), {}), "vorq:1.2.3.0-1.2.3.255\n");
  EXPECT_FALSE(torrents::blocklist_needs_refresh(folder, nginx.url("/list.txt"), fs::file_time_type::clock::now()));
  EXPECT_TRUE(torrents::blocklist_needs_refresh(folder, nginx.url("/list.txt"),
                                                fs::file_time_type::clock::now() + std::chrono::hours(24 * 7)));
  EXPECT_FALSE(fs::exists(folder / "blocklist.download"));

  // A page that is no list keeps the old one and is not fetched again on every frame.
  app_->settings.torrent_blocklist = nginx.url("/page.html");
  const auto backed_off = [&]() -> std::optional<std::chrono::steady_clock::time_point> {
    const std::lock_guard lock(app_->torrent_upkeep->blocklist->mutex);
    return app_->torrent_upkeep->blocklist->retry_at;
  };
  ASSERT_TRUE(step_until([&] { return backed_off().has_value(); }, 20s));
  EXPECT_GE(*backed_off() - std::chrono::steady_clock::now(), std::chrono::minutes(59));
  for (int i = 0; i < 20; ++i) app::logic_step(*app_);
  EXPECT_FALSE(app_->torrent_upkeep->blocklist->busy);
  EXPECT_EQ(app_->torrent_upkeep->blocklist->failures, 1u);
  EXPECT_EQ(torrents::blocklist_backoff(2), std::chrono::hours(2));
  EXPECT_EQ(torrents::blocklist_backoff(9), std::chrono::hours(24));
  std::ifstream kept(folder / "blocklist.p2p");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "vorq:1.2.3.0-1.2.3.255\n");
  app_->items.clear();
}

TEST_F(AppTorrents, FeedRuleAddsItsTorrentFileOnceWithItsKeptCopy) {
  fixture::NginxServer nginx;
  const TempFolder data, target;
  fixture::write_pattern_file(data.path / "episode.mkv", 50000);
  const auto created = torrent::create_torrent(data.path / "episode.mkv");
  ASSERT_TRUE(created);
  std::ofstream(nginx.root() / "e1.torrent", std::ios::binary) << created->bytes;
  std::ofstream(nginx.root() / "shows.xml")
      << "<rss version=\"2.0\"><channel><title>Shows</title><item><title>Show S01E01</title><guid>e1</guid>"
         "<enclosure type=\"application/x-bittorrent\" url=\"" + nginx.url("/e1.torrent") + "\"/></item></channel></rss>";
  torrents::ensure_torrents(*app_);
  app_->torrents->loopback_only = true;
  auto& store = app_->feeds->store;
  ASSERT_TRUE(rss::add_feed(store, nginx.url("/shows.xml")).has_value());
  store.feeds[0].fetched_ok = 1;  // read before: its articles are new
  store.rules = {rss::Rule{.id = 7, .name = "Show", .enabled = true, .must = "show", .folder = target.path.string(),
                           .later = true}};

  app::refresh_feed(*app_, store.feeds[0].id);
  ASSERT_TRUE(step_until([&] {
    app::handle_feed_results(*app_);
    return !app_->feeds->store.log.empty();
  }));
  ASSERT_EQ(app_->items.size(), 1u);
  const auto& item = app_->items[0].item;
  ASSERT_TRUE(item.torrent.has_value());
  EXPECT_EQ(item.torrent->hash, created->info_hash);
  EXPECT_EQ(item.torrent->folder, target.path);
  EXPECT_NE(item.status, store::DownloadStatus::downloading);  // the rule says later
  EXPECT_TRUE(fs::exists(*torrents::kept_torrent_path(*torrents::torrents_folder(), created->info_hash)));

  // The same torrent from the rule again is not added a second time.
  EXPECT_FALSE(app_->feeds->torrents.add(*app_, app::RuleTorrent{.listed = {.info_hash = created->info_hash}}));
  EXPECT_EQ(app_->items.size(), 1u);
  app_->items.clear();
}

TEST_F(AppTorrents, SeedingPolicyKeepsUnfinishedAndSharingTorrents) {
  const auto add = [&](std::string hash, store::DownloadStatus status, std::uint64_t uploaded) {
    app::ListEntry entry;
    entry.item.id = app_->items.size() + 1;
    entry.item.status = status;
    entry.item.downloaded = 100;
    entry.item.torrent = store::TorrentSpec{.hash = std::move(hash), .uploaded = uploaded};
    app_->items.push_back(std::move(entry));
  };
  add("a", store::DownloadStatus::stopped, 0);
  add("b", store::DownloadStatus::complete, 50);
  add("c", store::DownloadStatus::complete, 300);
  auto policy = torrents::seeding_policy(*app_);
  EXPECT_EQ(policy.active, (std::set<std::string>{"a"}));
  app_->settings.torrent_keep_sharing = true;
  app_->settings.torrent_stop_ratio_on = true;
  app_->settings.torrent_stop_ratio = 0;
  app_->settings.torrent_stop_minutes_on = true;
  app_->settings.torrent_stop_minutes = 0;
  policy = torrents::seeding_policy(*app_);
  EXPECT_EQ(policy.stop_ratio, 0.01);
  EXPECT_EQ(policy.stop_secs, 60u);
  EXPECT_EQ(policy.active, (std::set<std::string>{"a"}));
  app_->settings.torrent_stop_ratio = 200;
  policy = torrents::seeding_policy(*app_);
  EXPECT_EQ(policy.active, (std::set<std::string>{"a", "b"}));
  app_->items.clear();
}

}  // namespace
