// The App's torrent side driven in-process: an accepted torrent becomes a download that a loopback
// seeder fills, a second accept of the same torrent is refused, removal forgets the torrent and
// its kept file, and a removal asked while no session runs is carried out by the next start.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "app/tests/manual_proxy.h"
#include "app/actions/download_actions.h"
#include "app/app.h"
#include "app/files/moves.h"
#include "app/slots/window_slots.h"
#include "app/feeds/feed_results.h"
#include "app/feeds/feed_side.h"
#include "app/files/removal.h"
#include "app/intake/torrent_adds.h"
#include "app/shutdown/shutdown.h"
#include "app/step/logic_step.h"
#include "app/torrent/adapter_bind.h"
#include "app/torrent/add_torrent_form.h"
#include "app/torrent/blocklist_refresh.h"
#include "app/torrent/kept_torrent.h"
#include "app/torrent/left_out_trackers.h"
#include "app/torrent/lab_peers.h"
#include "app/torrent/session_settings.h"
#include "app/torrent/small_fetch.h"
#include "app/torrent/torrent_details.h"
#include "app/torrent/torrent_files_removal.h"
#include "app/torrent/torrent_file_choice.h"
#include "app/torrent/torrent_read.h"
#include "app/torrent/torrent_share.h"
#include "app/torrent/torrent_actions.h"
#include "app/torrent/torrent_upkeep.h"
#include "app/torrent/torrent_intake.h"
#include "app/torrent/torrent_sharing.h"
#include "app/torrent/torrents_state.h"
#include "app/jobs/jobs.h"
#include "app/list/list_ops.h"
#include "app/list/rows_in_order.h"
#include "app/jobs/origin_mark.h"
#include "app/network/network_slots.h"
#include "app/tests/lab_torrents.h"
#include "app/tests/step_until.h"
#include "core/runtime.h"
#include "engine/files/state.h"
#include "engine/net/adapters.h"
#include "store/store_file.h"
#include "testing/child_process.h"
#include "testing/fixture_server.h"
#include "testing/nginx.h"
#include "testing/pattern.h"
#include "testing/proxy_servers.h"
#include "testing/small_disk.h"
#include "torrent/torrent_create.h"
#include "torrent/lab_session.h"
#include "torrent/torrent_session.h"
#include "torrent/trackers.h"
#include "torrent/tests/pattern_torrent.h"
#include "feeds/rss/feeds_file.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct TempFolder {
  fs::path path = fixture::make_temp_folder("app-torrent");
  ~TempFolder() { fs::remove_all(path); }
};

std::optional<std::string> origin_of(const fs::path& file) {
  char buffer[256];
  const auto n = ::getxattr(file.c_str(), "user.xdg.origin.url", buffer, sizeof buffer);
  if (n < 0) return std::nullopt;
  return std::string(buffer, static_cast<std::size_t>(n));
}

// A port held as a web server holds its own: TCP on every address, listening until it goes.
struct HeldPort {
  HeldPort() {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 || ::listen(fd, 4) != 0)
      return;
    port = ntohs(address.sin_port);
  }
  ~HeldPort() {
    if (fd >= 0) ::close(fd);
  }
  HeldPort(const HeldPort&) = delete;
  HeldPort& operator=(const HeldPort&) = delete;
  int fd = -1;
  std::uint16_t port = 0;  // 0: none could be held
};

using zdtest::lab_opener;
using zdtest::loopback;
using zdtest::peer_of;
using zdtest::request_for;
using zdtest::write_set;

class AppTorrents : public ::testing::Test {
 protected:
  void SetUp() override {
    app::AppStart start{.runtime = &runtime_};
    app_ = app::create_app(std::move(start));
    app_->headless = true;
    // Feeds held in memory only: a test's feeds and their log, saved into the data folder the test
    // program shares, would be the next test's (a repeat found its own log and stopped waiting).
    app::open_feeds_at(*app_, std::nullopt);
    fs::remove_all(*torrents::torrents_folder());
  }
  void TearDown() override {
    if (app_->torrents) app_->torrents->stop_session(true);
    app::drop_app(std::move(app_));
  }

  // The phase of the torrent in the App's running session; none while it holds no such torrent.
  std::optional<torrent::TorrentPhase> phase_of(const std::string& hash) {
    const auto session = app_->torrents->running();
    const auto status = session ? session->status(hash) : std::unexpected(torrent::TorrentError::not_in_list());
    return status ? std::optional(status->phase) : std::nullopt;
  }

  // Whether the App's running session comes to hold the torrent (`held`) or not to hold it.
  bool session_holds(const std::string& hash, bool held = true) {
    return step_until([&] {
      const auto session = app_->torrents->running();
      return session && session->has_torrent(hash) == held;
    });
  }

  // A stopped torrent download in the list keeps the torrent upkeep running.
  void keep_upkeep_running() {
    app::ListEntry entry;
    entry.item.id = 1;
    entry.item.status = store::DownloadStatus::stopped;
    entry.item.torrent = store::TorrentSpec{.hash = std::string(40, 'a')};
    app_->items.push_back(std::move(entry));
  }

  template <class Pred>
  bool step_until(Pred done, std::chrono::seconds limit = 60s) {
    return zdtest::step_until(*app_, done, limit, 20ms);
  }

  bool seeds(torrent::TorrentSession& session, const std::string& hash) { return zdtest::seeds(*app_, session, hash); }
  std::unique_ptr<torrent::TorrentSession> seeding(const fs::path& home, const torrent::CreatedTorrent& created,
                                                   const fs::path& folder) {
    return zdtest::seeding(*app_, home, created, folder);
  }

  // A torrent "duo" of a.bin (3 MiB) and b.bin (`b_size`), its seeder, and the App's torrents
  // calling it; null (with the step that failed) when one of them could not be made.
  struct Duo {
    TempFolder seed_home, data;
    torrent::CreatedTorrent created;
    std::uint64_t a = 0;  // a.bin's index in the torrent
    std::unique_ptr<torrent::TorrentSession> seeder;
  };
  std::unique_ptr<Duo> seeded_duo(std::uint64_t b_size) {
    auto duo = std::make_unique<Duo>();
    const auto root = duo->data.path / "duo";
    fs::create_directories(root);
    fixture::write_pattern_file(root / "a.bin", 3 * 1024 * 1024);
    fixture::write_pattern_file(root / "b.bin", b_size);
    auto created = torrent::create_torrent(root);
    if (!created) {
      ADD_FAILURE() << "the torrent of " << root << " was not made";
      return nullptr;
    }
    const auto listed = torrent::metadata_files(created->bytes);
    if (!listed) {
      ADD_FAILURE() << "the torrent of " << root << " lists no files";
      return nullptr;
    }
    duo->created = std::move(*created);
    duo->a = (*listed)[0].path == "a.bin" ? 0 : 1;
    duo->seeder = seeding(duo->seed_home.path, duo->created, root);
    if (!duo->seeder) return nullptr;
    open_torrents({peer_of(*duo->seeder)});
    return duo;
  }

  void open_torrents(std::vector<std::string> peers = {}) { zdtest::open_lab_torrents(*app_, std::move(peers)); }

  rt::Runtime runtime_;
  std::unique_ptr<app::App> app_;
};

TEST_F(AppTorrents, AcceptedTorrentDownloadsOnceAndLeavesWithItsKeptFile) {
  const TempFolder seed_home, data, target;
  constexpr std::uint64_t kSize = 3 * 1024 * 1024 + 17;
  const auto created = torrent_test::pattern_torrent(data.path / "film.bin", kSize);
  ASSERT_TRUE(created);
  const auto seeder = seeding(seed_home.path, *created, data.path);
  ASSERT_TRUE(seeder);

  open_torrents({peer_of(*seeder)});
  const auto request = request_for(*created, "film.bin", target.path, kSize);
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
  // Its file carries the mark of a download from the Internet (where the file system keeps one).
  ASSERT_TRUE(step_until([&] { return origin_of(target.path / "film.bin") || errno == ENOTSUP; }, 10s));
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

// What the add-torrent window hands over: "Later" puts the download into a queue (the request's,
// else the first or the one the "Download later" picker is asked for), "Download Now" opens its
// progress window unless the request says not to; a queued torrent downloads when its queue starts.
TEST_F(AppTorrents, AcceptedTorrentJoinsAQueueOrOpensItsProgressWindow) {
  const TempFolder seed_home, data, target;
  auto seeder = torrent::open_lab_session(loopback(seed_home.path), {});
  ASSERT_TRUE(seeder);
  open_torrents({peer_of(**seeder)});
  ASSERT_GE(app_->queues.size(), 2u);

  enum class Press { later, later_to_queue, later_picker, now, now_no_window };
  int made = 0;
  for (const Press press : {Press::later, Press::later_to_queue, Press::later_picker, Press::now, Press::now_no_window}) {
    SCOPED_TRACE(static_cast<int>(press));
    const auto file = data.path / ("part" + std::to_string(++made) + ".bin");
    const auto created = torrent_test::pattern_torrent(file, 300'000 + static_cast<std::uint64_t>(made));
    ASSERT_TRUE(created);
    ASSERT_TRUE((*seeder)->add(created->bytes, {.folder = data.path}));
    ASSERT_TRUE(seeds(**seeder, created->info_hash));
    for (auto& queue : app_->queues) queue.items.clear();
    app_->slots->queue_pick.reset();
    app_->slots->progress_windows.clear();
    app_->settings.queue_panel_later = press == Press::later_picker;
    app_->headless = press != Press::later_picker;

    const bool now = press == Press::now || press == Press::now_no_window;
    std::uint64_t id = 0;
    if (press == Press::later_to_queue || press == Press::now_no_window) {
      auto request = request_for(*created, file.filename().string(), target.path);
      request.start_now = now;
      request.queue = 1;
      request.no_progress_window = press == Press::now_no_window;
      ASSERT_EQ(torrents::add_accepted_torrent(*app_, request), torrents::AddTorrentOutcome::Added);
    } else {
      // As the window accepts: its listing and the tree's choice.
      torrents::AddTorrentForm form;
      auto files = torrent::metadata_files(created->bytes);
      ASSERT_TRUE(files);
      form.listing = torrent::ListedTorrent{.name = file.filename().string(),
                                            .info_hash = created->info_hash,
                                            .files = std::move(*files),
                                            .torrent_bytes = created->bytes};
      form.tree = torrents::TorrentFileTree::build(*form.listing);
      form.folder = target.path.string();
      ASSERT_TRUE(torrents::accept_torrent(*app_, form, now));
    }
    ASSERT_FALSE(app_->items.empty());
    id = app_->items.back().item.id;
    const auto in_queue = [&](std::size_t index) {
      const auto& items = app_->queues[index].items;
      return std::count(items.begin(), items.end(), id);
    };
    const auto windows = std::count_if(app_->slots->progress_windows.begin(), app_->slots->progress_windows.end(),
                                       [id](const app::ProgressWindow& w) { return w.id == id; });
    EXPECT_EQ(in_queue(0), press == Press::later ? 1 : 0);
    EXPECT_EQ(in_queue(1), press == Press::later_to_queue ? 1 : 0);
    EXPECT_EQ(app_->slots->queue_pick.has_value(), press == Press::later_picker);
    if (app_->slots->queue_pick) EXPECT_EQ(app_->slots->queue_pick->ids, std::vector<std::uint64_t>{id});
    EXPECT_EQ(app_->items.back().job.has_value(), now);
    EXPECT_EQ(windows, press == Press::now ? 1 : 0);
    // The new download is the one selected, as every download added is.
    EXPECT_EQ(app_->selection.ids(), std::vector<std::uint64_t>{id});
    EXPECT_EQ(app_->selection_cursor, id);

    if (press == Press::later) {
      app::start_queue(*app_, 0);
      ASSERT_TRUE(step_until([&] {
        const auto* entry = app::find_entry(*app_, id);
        return entry && entry->item.status == store::DownloadStatus::complete;
      })) << app::find_entry(*app_, id)->item.error.value_or("");
      EXPECT_TRUE(fixture::file_matches_pattern(target.path / file.filename(), 300'000 + static_cast<std::uint64_t>(made)));
    }
  }
  app_->headless = true;
}

// A torrent whose trackers are on this computer or the local network is added without them, and
// the download's log and its Trackers tab say which tracker was left out and why.
TEST_F(AppTorrents, ATrackerOnTheLocalNetworkIsLeftOutAndTheDownloadSaysSo) {
  const TempFolder data, target;
  const auto created = torrent_test::pattern_torrent(data.path / "pack.bin", 5000);
  ASSERT_TRUE(created);
  const auto bytes = trackers::add_trackers(created->bytes, {"http://127.0.0.1:6969/announce", "udp://192.168.1.5:6969/announce"});
  ASSERT_TRUE(bytes);
  fixture::FixtureServer server;
  server.serve("/local.torrent", {.body = *bytes, .content_type = "application/x-bittorrent"});
  open_torrents();

  auto form = torrents::open_add_torrent(*app_, server.url("/local.torrent"), nullptr, "");
  ASSERT_TRUE(step_until([&] { return torrents::take_answer(*app_, form); }, 30s));
  ASSERT_TRUE(form.listing) << form.error.value_or("");
  form.folder = target.path.string();
  form.folder_chosen = true;
  ASSERT_TRUE(torrents::accept_torrent(*app_, form, false));
  ASSERT_EQ(app_->items.size(), 1U);
  const store::Item& item = app_->items[0].item;
  ASSERT_TRUE(item.torrent);
  const std::vector<store::LeftOutTracker> want{{"http://127.0.0.1:6969/announce", "local"},
                                                {"udp://192.168.1.5:6969/announce", "local"}};
  EXPECT_EQ(item.torrent->left_out, want);
  const std::string said =
      "Left out the tracker udp://192.168.1.5:6969/announce: it is on this computer or the local network, "
      "which torrents never contact";
  EXPECT_TRUE(std::ranges::any_of(item.log, [&](const store::LogEntry& e) { return e.text == said; }))
      << "the download's log names the tracker and why";
  EXPECT_EQ(torrents::tracker_lines({}, item.torrent->left_out),
            (std::vector<std::string>{"None: peers come from the DHT and other peers",
                                      "Left out the tracker http://127.0.0.1:6969/announce: it is on this "
                                      "computer or the local network, which torrents never contact",
                                      said}));
  EXPECT_EQ(torrents::tracker_lines({"https://tracker.example/announce"}, {}),
            std::vector<std::string>{"https://tracker.example/announce"});
  // A list from the time trackers past the first fifty were left out keeps one entry for them,
  // which says how many there were.
  const std::vector<store::LeftOutTracker> beyond{{"950", "too-many"}};
  EXPECT_EQ(torrents::tracker_lines({"https://tracker.example/announce"}, beyond),
            (std::vector<std::string>{"https://tracker.example/announce", "Trackers left out beyond the first 50: 950"}));
}

// A .torrent address typed into the window, or handed over without request settings, is fetched
// through the user's proxy like every other request.
TEST_F(AppTorrents, TorrentAddressesWithoutRequestSettingsAreFetchedThroughTheUsersProxy) {
  const TempFolder data;
  const auto created = torrent_test::pattern_torrent(data.path / "pack.bin", 5000);
  ASSERT_TRUE(created);
  fixture::FixtureServer server;
  server.serve("/typed.torrent", {.body = created->bytes, .content_type = "application/x-bittorrent"});
  server.serve("/handed.torrent", {.body = created->bytes, .content_type = "application/x-bittorrent"});
  const fixture::SquidServer squid;
  zdtest::use_manual_proxy(app_->settings, "127.0.0.1", squid.port());
  app::logic_step(*app_);
  open_torrents();
  const auto proxied = [&](std::string_view path) { return squid.access_log().find(path) != std::string::npos; };

  auto form = torrents::open_add_torrent(*app_, server.url("/typed.torrent"), nullptr, "");
  ASSERT_TRUE(step_until([&] { return torrents::take_answer(*app_, form); }, 30s));
  ASSERT_TRUE(form.listing) << form.error.value_or("");
  EXPECT_EQ(form.listing->info_hash, created->info_hash);
  EXPECT_TRUE(step_until([&] { return proxied("/typed.torrent"); }, 10s)) << squid.access_log();

  ASSERT_TRUE(app::start_torrent_add(*app_, {.web = *url::Url::parse(server.url("/handed.torrent"))}, {.later = true}));
  ASSERT_TRUE(step_until([&] { return !app_->items.empty(); }, 30s));
  EXPECT_EQ(app_->items[0].item.torrent->hash, created->info_hash);
  EXPECT_TRUE(step_until([&] { return proxied("/handed.torrent"); }, 10s)) << squid.access_log();
}

TEST_F(AppTorrents, StartedTorrentOpensItsWindowShowsItsPeersAndFollowsSpeedLimits) {
  const TempFolder seed_home, data, target;
  constexpr std::uint64_t kSize = 4 * 1024 * 1024;
  const auto created = torrent_test::pattern_torrent(data.path / "clip.bin", kSize);
  ASSERT_TRUE(created);
  const auto seeder = seeding(seed_home.path, *created, data.path);
  ASSERT_TRUE(seeder);
  open_torrents({peer_of(*seeder)});
  auto request = request_for(*created, "clip.bin", target.path, kSize);
  request.start_now = false;
  ASSERT_EQ(torrents::add_accepted_torrent(*app_, request), torrents::AddTorrentOutcome::Added);
  const auto id = app_->items[0].item.id;
  ASSERT_FALSE(app_->items[0].job);
  EXPECT_EQ(app::sort_key(app_->items[0], app::ListColumn::peers, false).first, 0.0);
  // Slow enough that the download still runs while the test looks at it.
  app_->items[0].item.own_limit = 16384;

  app::start_download(*app_, id, true);
  ASSERT_TRUE(app_->items[0].job);
  EXPECT_TRUE(app_->items[0].item.last_try.has_value());
  EXPECT_EQ(std::count_if(app_->slots->progress_windows.begin(), app_->slots->progress_windows.end(),
                          [id](const app::ProgressWindow& w) { return w.id == id; }),
            1);

  // The seeder shows in the Peers column and its sort key.
  ASSERT_TRUE(step_until([&] { return app::sort_key(app_->items[0], app::ListColumn::peers, false).first == 1.0; }));
  EXPECT_EQ(app::list_row_texts(*app_, {}, app_->items[0]).peers, "1");

  // A new limit reaches the torrent in the session, and taking it away lifts it.
  const auto limits = [&] {
    const auto session = app_->torrents->running();
    return session ? session->limits(created->info_hash) : std::nullopt;
  };
  ASSERT_TRUE(step_until([&] { return limits().has_value(); }));
  app_->items[0].job->job->set_speed_limit(40000);
  ASSERT_TRUE(step_until([&] { return limits() && limits()->download_on && limits()->download_rate == 40000; }, 10s));
  // Read at once: unlimited, the download may finish and leave the session soon after.
  app_->items[0].job->job->set_speed_limit(std::nullopt);
  const auto lifted = limits();
  ASSERT_TRUE(lifted);
  EXPECT_FALSE(lifted->download_on);
}

// The listening port asked for is held by another program and the disk fills up on the way: the
// download's log says the port is in use and which one the torrents took, the row reads "the disk
// is full" as a web download's would, and Start, once there is room, finishes it.
TEST_F(AppTorrents, ATakenPortIsLoggedAndAFullDiskFailsTheRowUntilStartGoesOn) {
  fixture::SmallDisk disk(2 * 1024 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  const TempFolder seed_home, data;
  constexpr std::uint64_t kSize = 5 * 1024 * 1024;
  const auto created = torrent_test::pattern_torrent(data.path / "big.bin", kSize);
  ASSERT_TRUE(created);
  const auto seeder = seeding(seed_home.path, *created, data.path);
  ASSERT_TRUE(seeder);
  const HeldPort held;
  ASSERT_NE(held.port, 0);
  const std::uint16_t port = held.port;
  app_->settings.torrent_port = port;

  open_torrents({peer_of(*seeder)});
  ASSERT_EQ(torrents::add_accepted_torrent(*app_, request_for(*created, "big.bin", disk.path(), kSize)),
            torrents::AddTorrentOutcome::Added);
  auto& item = app_->items[0].item;
  ASSERT_TRUE(step_until([&] { return item.status == store::DownloadStatus::error; })) << item.error.value_or("");
  EXPECT_EQ(item.error, "the disk is full");
  const auto session = app_->torrents->running();
  ASSERT_TRUE(session);
  const std::string told = "Port " + std::to_string(port) + " is in use by another program; torrents listen on port " +
                           std::to_string(session->port()) + " instead";
  EXPECT_TRUE(std::any_of(item.log.begin(), item.log.end(), [&](const store::LogEntry& l) { return l.text == told; }))
      << told;
  EXPECT_NE(session->port(), port);

  ASSERT_TRUE(disk.grow(16 * 1024 * 1024));
  app::start_download(*app_, item.id, false);
  // While it runs, its row says so too.
  bool row_told = false;
  ASSERT_TRUE(step_until([&] {
    if (app_->items[0].job && app::list_row_texts(*app_, {}, app_->items[0]).description == told) row_told = true;
    return item.status == store::DownloadStatus::complete;
  })) << item.error.value_or("");
  EXPECT_TRUE(row_told) << "the row never named the taken port";
  EXPECT_TRUE(fixture::file_matches_pattern(disk.path() / "big.bin", kSize));
}

// A torrent download that starts while the session already runs on another port than the one
// asked for (held by another program) has that note in its log as well, not only in its row
// while it runs: the log is what the list keeps of it.
TEST_F(AppTorrents, ATorrentStartedLaterOnATakenPortHasTheNoteInItsLog) {
  const TempFolder data, target;
  const HeldPort held;
  ASSERT_NE(held.port, 0);
  const std::uint16_t port = held.port;
  app_->settings.torrent_port = port;
  open_torrents();
  std::string told;
  const auto has_note = [&](const store::Item& item) {
    return !told.empty() && std::ranges::any_of(item.log, [&](const store::LogEntry& l) { return l.text == told; });
  };
  for (const char* name : {"first.bin", "second.bin"}) {
    SCOPED_TRACE(name);
    const auto created = torrent_test::pattern_torrent(data.path / name, 40000);
    ASSERT_TRUE(created);
    ASSERT_EQ(torrents::add_accepted_torrent(*app_, request_for(*created, name, target.path, 40000)),
              torrents::AddTorrentOutcome::Added);
    const auto id = app_->items.back().item.id;
    ASSERT_TRUE(step_until([&] {
      // The port is read once the session says it moved: before that it may listen for a moment on
      // one the engine found by itself, next to the one asked for.
      const auto session = app_->torrents->running();
      if (session && told.empty() && session->port_in_use() == port) {
        told = "Port " + std::to_string(port) + " is in use by another program; torrents listen on port " +
               std::to_string(session->port()) + " instead";
      }
      const auto* entry = app::find_entry(*app_, id);
      return entry != nullptr && has_note(entry->item);
    })) << told;
  }
  EXPECT_EQ(std::ranges::count_if(app_->items[0].item.log, [&](const store::LogEntry& l) { return l.text == told; }), 1)
      << "told once";
  app_->items.clear();
}

TEST_F(AppTorrents, RemovalAskedWithoutASessionIsCarriedOutAtTheNextStart) {
  struct Case {
    const char* name;
    std::optional<torrents::TorrentFilesOnDisk> files;  // none: files kept
  };
  // With files but an empty list: only the session's own deletion can take them.
  const Case cases[] = {{"files kept", std::nullopt}, {"with files", torrents::TorrentFilesOnDisk{}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TempFolder home, data;
    const auto created = torrent_test::pattern_torrent(data.path / "a.bin", 40000);
    ASSERT_TRUE(created);
    torrents::TorrentsState state;
    state.set_config(loopback(home.path));
    {
      auto session = state.start_session({});
      ASSERT_TRUE(session) << session.error();
      ASSERT_TRUE((*session)->add(created->bytes, {.folder = data.path}));
    }
    state.stop_session(true);
    state.remove_torrent(created->info_hash, c.files);
    // The download left the list: the next start keeps nothing.
    const auto again = state.start_session({});
    ASSERT_TRUE(again) << again.error();
    EXPECT_FALSE((*again)->has_torrent(created->info_hash));
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (c.files && fs::exists(data.path / "a.bin") && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(fs::exists(data.path / "a.bin"), !c.files);
    state.stop_session(true);
  }
}

// A finished download the session has let go of is deleted with its files from the kept file
// list: its files, its part file and the folders it made, never the folder the user chose.
TEST_F(AppTorrents, FinishedTorrentDeletedWithItsFilesLeavesNone) {
  const TempFolder seed_home, data, target;
  const auto root = write_set(data.path);
  const auto created = torrent::create_torrent(root);
  ASSERT_TRUE(created);
  const auto seeder = seeding(seed_home.path, *created, root);
  ASSERT_TRUE(seeder);
  open_torrents({peer_of(*seeder)});
  const auto request = request_for(*created, "set", target.path, 250000);
  ASSERT_EQ(torrents::add_accepted_torrent(*app_, request), torrents::AddTorrentOutcome::Added);
  const auto id = app_->items[0].item.id;
  ASSERT_TRUE(step_until([&] { return app_->items[0].item.status == store::DownloadStatus::complete && !app_->items[0].job; }))
      << app_->items[0].item.error.value_or("");
  ASSERT_TRUE(fixture::file_matches_pattern(target.path / "set" / "sub" / "two.bin", 50000));
  ASSERT_TRUE(step_until([&] {
    const auto session = app_->torrents->running();
    return session && !session->has_torrent(created->info_hash);
  }));
  std::ofstream(target.path / "set" / ("." + created->info_hash + ".parts")) << "parked";
  std::ofstream(target.path / "mine.txt") << "the user's";

  app::delete_download(*app_, id, true);
  EXPECT_TRUE(app_->items.empty());
  ASSERT_TRUE(step_until([&] { return !fs::exists(target.path / "set"); }, 10s));
  EXPECT_TRUE(fs::exists(target.path / "mine.txt"));
  EXPECT_TRUE(app_->slots->queued_notices.empty() && !app_->slots->notice);
}

// A finished torrent moved or renamed with Move/Rename takes its torrent along, whether the
// session let it go or still shares it: its files are in the new place only, a recheck finds all
// of them there and leaves it finished (so that Resume has nothing to fetch), and a deletion with
// its files leaves nothing at either place.
TEST_F(AppTorrents, AMovedFinishedTorrentIsCheckedSharedAndDeletedWhereItWent) {
  const TempFolder seed_home, data;
  const auto root = write_set(data.path);
  const auto created = torrent::create_torrent(root);
  ASSERT_TRUE(created);
  const auto& hash = created->info_hash;
  const auto seeder = seeding(seed_home.path, *created, root);
  ASSERT_TRUE(seeder);
  open_torrents({peer_of(*seeder)});
  struct Case {
    const char* name;
    bool sharing;
    const char* new_name;
    bool other_disk;  // to a file system of its own, where the files are copied
  };
  for (const Case& c : {Case{"let go, same name", false, "set", false}, Case{"let go, renamed", false, "Renamed set", false},
                        Case{"shared on, same name", true, "set", false}, Case{"shared on, renamed", true, "Renamed set", false},
                        Case{"let go, to another disk", false, "Renamed set", true},
                        Case{"shared on, to another disk", true, "set", true}}) {
    SCOPED_TRACE(c.name);
    const TempFolder target, folder;
    std::optional<fixture::SmallDisk> disk;
    if (c.other_disk) disk.emplace(16 * 1024 * 1024);
    if (disk && !disk->mounted()) {
      std::cerr << "skipped \"" << c.name << "\": no file system could be mounted\n";
      continue;
    }
    const fs::path& other = disk ? disk->path() : folder.path;
    app_->settings.torrent_keep_sharing = c.sharing;
    ASSERT_EQ(torrents::add_accepted_torrent(*app_, request_for(*created, "set", target.path, 250000)),
              torrents::AddTorrentOutcome::Added);
    const auto id = app_->items[0].item.id;
    const store::Item& item = app_->items[0].item;
    ASSERT_TRUE(step_until([&] { return item.status == store::DownloadStatus::complete && !app_->items[0].job; }))
        << item.error.value_or("");
    ASSERT_TRUE(session_holds(hash, c.sharing));

    const auto moved = other / c.new_name;
    app::start_move(*app_, id, moved);
    ASSERT_TRUE(step_until([&] { return app_->moves.empty(); }));
    ASSERT_FALSE(app_->slots->notice) << app_->slots->notice->text;
    EXPECT_EQ(item.dest, moved);
    EXPECT_EQ(item.file_name, c.new_name);
    EXPECT_EQ(item.torrent->folder, moved);
    EXPECT_TRUE(fixture::file_matches_pattern(moved / "one.bin", 200000));
    EXPECT_TRUE(fixture::file_matches_pattern(moved / "sub" / "two.bin", 50000));
    EXPECT_FALSE(fs::exists(target.path / "set"));
    // Shared on, it seeds from the new folder.
    if (c.sharing) EXPECT_TRUE(step_until([&] { return phase_of(hash) == torrent::TorrentPhase::Finished; }, 10s));

    const auto checks = std::ranges::count_if(item.log, [](const store::LogEntry& line) { return line.text.starts_with("Checked: "); });
    ASSERT_TRUE(torrents::run_torrent_action(*app_, id, {.kind = torrents::TorrentAction::Kind::Recheck}));
    ASSERT_TRUE(step_until([&] {
      return std::ranges::count_if(item.log, [](const store::LogEntry& line) { return line.text.starts_with("Checked: "); }) > checks;
    }));
    EXPECT_EQ(item.status, store::DownloadStatus::complete) << item.log.back().text;
    EXPECT_EQ(item.downloaded, 250000u);
    ASSERT_TRUE(session_holds(hash, c.sharing));
    const std::vector<std::uint64_t> ids{id};
    app::resume_downloads(*app_, ids);
    EXPECT_FALSE(app_->items[0].job);
    EXPECT_EQ(item.status, store::DownloadStatus::complete);
    EXPECT_FALSE(fs::exists(target.path / "set"));

    app::delete_download(*app_, id, true);
    EXPECT_TRUE(app_->items.empty());
    EXPECT_TRUE(step_until([&] { return !fs::exists(moved); }, 10s)) << "the moved files stayed";
    EXPECT_FALSE(fs::exists(target.path / "set"));
    EXPECT_TRUE(fs::exists(other));
    EXPECT_TRUE(app_->slots->queued_notices.empty());
    ASSERT_TRUE(step_until([&] {
      const auto session = app_->torrents->running();
      return !session || !session->has_torrent(hash);
    }));
  }
}

// A finished torrent moved to a disk too small for it stays whole where it was, whether the
// session let it go (the files moved before the one that did not fit come back) or shares it on.
TEST_F(AppTorrents, AMoveThatDoesNotFitLeavesTheTorrentWholeWhereItWas) {
  const TempFolder seed_home, data;
  const auto root = write_set(data.path);
  const auto created = torrent::create_torrent(root);
  ASSERT_TRUE(created);
  const auto seeder = seeding(seed_home.path, *created, root);
  ASSERT_TRUE(seeder);
  open_torrents({peer_of(*seeder)});
  for (const bool sharing : {false, true}) {
    SCOPED_TRACE(sharing ? "shared on" : "let go");
    const TempFolder target;
    // Room for one.bin, not for sub/two.bin after it.
    const fixture::SmallDisk disk(220 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
    app_->settings.torrent_keep_sharing = sharing;
    ASSERT_EQ(torrents::add_accepted_torrent(*app_, request_for(*created, "set", target.path, 250000)),
              torrents::AddTorrentOutcome::Added);
    const auto id = app_->items[0].item.id;
    const store::Item& item = app_->items[0].item;
    ASSERT_TRUE(step_until([&] { return item.status == store::DownloadStatus::complete && !app_->items[0].job; }))
        << item.error.value_or("");
    ASSERT_TRUE(session_holds(created->info_hash, sharing));

    app::start_move(*app_, id, disk.path() / "set");
    ASSERT_TRUE(step_until([&] { return app_->moves.empty(); }));
    ASSERT_TRUE(app_->slots->notice);
    EXPECT_TRUE(app_->slots->notice->text.starts_with("The file could not be moved: ")) << app_->slots->notice->text;
    app_->slots->notice.reset();
    EXPECT_EQ(item.dest, target.path / "set");
    EXPECT_EQ(item.torrent->folder, target.path / "set");
    EXPECT_TRUE(fixture::file_matches_pattern(target.path / "set" / "one.bin", 200000));
    EXPECT_TRUE(fixture::file_matches_pattern(target.path / "set" / "sub" / "two.bin", 50000));
    EXPECT_TRUE(fs::is_empty(disk.path()));
    if (sharing) EXPECT_TRUE(step_until([&] { return phase_of(created->info_hash) == torrent::TorrentPhase::Finished; }, 10s));

    app::delete_download(*app_, id, true);
    EXPECT_TRUE(step_until([&] { return !fs::exists(target.path / "set"); }, 10s));
    ASSERT_TRUE(step_until([&] {
      const auto session = app_->torrents->running();
      return !session || !session->has_torrent(created->info_hash);
    }));
  }
}

// A torrent of one file moves into another folder under its name, with its part file; a new name
// it cannot take, a move while an action works on it and a move of a running one are refused with
// their reasons, and nothing moves.
TEST_F(AppTorrents, ATorrentOfOneFileMovesUnderItsNameAndABusyOneStays) {
  const TempFolder seed_home, data, target, other;
  constexpr std::uint64_t kSize = 100000;
  const auto created = torrent_test::pattern_torrent(data.path / "film.bin", kSize);
  ASSERT_TRUE(created);
  const auto seeder = seeding(seed_home.path, *created, data.path);
  ASSERT_TRUE(seeder);
  open_torrents({peer_of(*seeder)});
  ASSERT_EQ(torrents::add_accepted_torrent(*app_, request_for(*created, "film.bin", target.path, kSize)),
            torrents::AddTorrentOutcome::Added);
  const auto id = app_->items[0].item.id;
  const store::Item& item = app_->items[0].item;
  ASSERT_TRUE(step_until([&] { return item.status == store::DownloadStatus::complete && !app_->items[0].job; }))
      << item.error.value_or("");
  ASSERT_TRUE(step_until([&] {
    const auto session = app_->torrents->running();
    return session && !session->has_torrent(created->info_hash);
  }));
  const auto part_file = target.path / *torrent::part_file_name(created->bytes);
  std::ofstream(part_file) << "parked";

  const auto refused = [&](std::string_view reason) {
    const bool told = app_->slots->notice && app_->slots->notice->text == reason && app_->moves.empty() &&
                      item.dest == target.path / "film.bin" && fs::exists(target.path / "film.bin");
    app_->slots->notice.reset();
    return told;
  };
  app::start_move(*app_, id, other.path / "renamed.bin");
  EXPECT_TRUE(refused("The file of a torrent keeps the name and place the torrent gives it: it can be moved to "
                      "another folder, but not renamed."));
  app_->torrents->mark_pending(created->info_hash, true);
  app::start_move(*app_, id, other.path / "film.bin");
  EXPECT_TRUE(refused("The torrent is being checked or changed. Move it once that has ended."));
  app_->torrents->mark_pending(created->info_hash, false);

  app::start_move(*app_, id, other.path / "film.bin");
  ASSERT_TRUE(step_until([&] { return app_->moves.empty(); }));
  EXPECT_FALSE(app_->slots->notice);
  EXPECT_EQ(item.dest, other.path / "film.bin");
  EXPECT_EQ(item.torrent->folder, other.path);
  EXPECT_TRUE(fixture::file_matches_pattern(other.path / "film.bin", kSize));
  EXPECT_TRUE(fs::exists(other.path / part_file.filename()));
  EXPECT_TRUE(fs::is_empty(target.path));
  ASSERT_TRUE(torrents::run_torrent_action(*app_, id, {.kind = torrents::TorrentAction::Kind::Recheck}));
  ASSERT_TRUE(step_until([&] {
    return std::ranges::any_of(item.log, [](const store::LogEntry& line) { return line.text.starts_with("Checked: "); });
  }));
  EXPECT_EQ(item.status, store::DownloadStatus::complete) << item.log.back().text;
  EXPECT_EQ(item.downloaded, kSize);
  app::delete_download(*app_, id, true);
  EXPECT_TRUE(step_until([&] { return fs::is_empty(other.path); }, 10s));
  EXPECT_TRUE(fs::is_empty(target.path));

  // A running torrent (no peer has it) is refused at the menu's command and at the picker's answer.
  const TempFolder lone_data;
  const auto lone = torrent_test::pattern_torrent(lone_data.path / "lone.bin", kSize);
  ASSERT_TRUE(lone);
  ASSERT_EQ(torrents::add_accepted_torrent(*app_, request_for(*lone, "lone.bin", target.path, kSize)),
            torrents::AddTorrentOutcome::Added);
  ASSERT_TRUE(app_->items[0].job);
  const auto running = app_->items[0].item.id;
  app_->slots->picker_asks.clear();
  app::start_move_rename(*app_, running);
  ASSERT_TRUE(app_->slots->notice);
  EXPECT_EQ(app_->slots->notice->text, "Only a finished download, or one not started yet, can be moved. Stop it and finish it first.");
  EXPECT_TRUE(app_->slots->picker_asks.empty());
  app::start_move(*app_, running, other.path / "lone.bin");
  EXPECT_TRUE(app_->moves.empty());
  EXPECT_EQ(app_->items[0].item.dest, target.path / "lone.bin");
  EXPECT_EQ(app_->items[0].item.torrent->folder, target.path);
}

// A torrent download stopped before anything came, which the session keeps paused, takes its new
// folder when moved: started again, it downloads there and nothing comes to the old one.
TEST_F(AppTorrents, ATorrentMovedBeforeAnythingCameDownloadsIntoItsNewFolder) {
  const TempFolder seed_home, data, target, other;
  constexpr std::uint64_t kSize = 100000;
  const auto created = torrent_test::pattern_torrent(data.path / "film.bin", kSize);
  ASSERT_TRUE(created);
  // The seeder listens from the start but takes the torrent only after the move.
  auto seeder = torrent::open_lab_session(loopback(seed_home.path), {});
  ASSERT_TRUE(seeder);
  open_torrents({peer_of(**seeder)});
  ASSERT_EQ(torrents::add_accepted_torrent(*app_, request_for(*created, "film.bin", target.path, kSize)),
            torrents::AddTorrentOutcome::Added);
  const auto id = app_->items[0].item.id;
  const store::Item& item = app_->items[0].item;
  ASSERT_TRUE(session_holds(created->info_hash));
  const std::vector<std::uint64_t> ids{id};
  app::stop_downloads(*app_, ids);
  ASSERT_TRUE(step_until([&] { return !app_->items[0].job && phase_of(created->info_hash) == torrent::TorrentPhase::Paused; }));
  ASSERT_EQ(item.downloaded, 0u);

  app::start_move(*app_, id, other.path / "film.bin");
  EXPECT_EQ(item.dest, other.path / "film.bin");
  EXPECT_EQ(item.torrent->folder, other.path);
  ASSERT_TRUE((*seeder)->add(created->bytes, {.folder = data.path}));
  ASSERT_TRUE(seeds(**seeder, created->info_hash));
  app::resume_downloads(*app_, ids);
  ASSERT_TRUE(step_until([&] { return item.status == store::DownloadStatus::complete && !app_->items[0].job; }))
      << item.error.value_or("");
  EXPECT_TRUE(fixture::file_matches_pattern(other.path / "film.bin", kSize));
  EXPECT_FALSE(fs::exists(target.path / "film.bin"));
}

// A download the session still holds, deleted with its files: the engine takes the files and the
// folders inside the torrent's own, and the torrent's own folder goes too (it stayed, empty).
TEST_F(AppTorrents, ATorrentTheSessionHoldsDeletedWithItsFilesLeavesNoFolder) {
  const TempFolder seed_home, data, target, home;
  const auto root = write_set(data.path);
  const auto created = torrent::create_torrent(root);
  ASSERT_TRUE(created);
  const auto seeder = seeding(seed_home.path, *created, root);
  ASSERT_TRUE(seeder);
  torrents::TorrentsState state;
  state.set_config(loopback(home.path));
  const store::TorrentSpec spec{.hash = created->info_hash, .folder = target.path / "set"};
  {
    auto session = state.start_session({});
    ASSERT_TRUE(session) << session.error();
    ASSERT_TRUE((*session)->add(created->bytes, {.folder = spec.folder, .peers = {peer_of(*seeder)}}));
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (!fixture::file_matches_pattern(spec.folder / "sub" / "two.bin", 50000) && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(fixture::file_matches_pattern(spec.folder / "sub" / "two.bin", 50000));
    ASSERT_TRUE((*session)->pause(created->info_hash));
  }
  std::ofstream(target.path / "mine.txt") << "the user's";
  state.remove_torrent(created->info_hash, torrents::torrent_files_on_disk(spec, created->bytes));
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (fs::exists(spec.folder) && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(fs::exists(spec.folder));
  EXPECT_TRUE(fs::exists(target.path / "mine.txt"));
  state.stop_session(true);
}

// A download with a file left out, deleted from the list with its files kept: the engine's hidden
// part file (the left-out file's share of the pieces it has in common with chosen files) goes
// with it, whether the session still holds the torrent (sharing on) or let it go when it finished.
TEST_F(AppTorrents, ADownloadDeletedWithoutItsFilesTakesItsPartFile) {
  // One 2 MiB piece holds the end of a.bin and all of b.bin.
  const auto duo = seeded_duo(512 * 1024);
  ASSERT_TRUE(duo);
  const auto& created = duo->created;
  const std::uint64_t a = duo->a;
  for (const bool sharing : {false, true}) {
    SCOPED_TRACE(sharing ? "still shared" : "let go when finished");
    const TempFolder target;
    app_->settings.torrent_keep_sharing = sharing;
    auto request = request_for(created, "duo", target.path, 3 * 1024 * 1024);
    request.files = std::vector<std::uint64_t>{a};
    ASSERT_EQ(torrents::add_accepted_torrent(*app_, request), torrents::AddTorrentOutcome::Added);
    const auto id = app_->items[0].item.id;
    ASSERT_TRUE(step_until([&] { return app_->items[0].item.status == store::DownloadStatus::complete; }))
        << app_->items[0].item.error.value_or("");
    ASSERT_TRUE(session_holds(created.info_hash, sharing));
    const auto part_file = target.path / "duo" / *torrent::part_file_name(created.bytes);
    ASSERT_TRUE(fs::exists(part_file));
    EXPECT_FALSE(fs::exists(target.path / "duo" / "b.bin"));

    app::delete_download(*app_, id, false);
    ASSERT_TRUE(app_->items.empty());
    EXPECT_TRUE(step_until([&] { return !fs::exists(part_file); }, 10s)) << "the part file stayed";
    EXPECT_TRUE(fixture::file_matches_pattern(target.path / "duo" / "a.bin", 3 * 1024 * 1024));
    ASSERT_TRUE(step_until([&] {
      const auto session = app_->torrents->running();
      return !session || !session->has_torrent(created.info_hash);
    }));
  }
}

// A file unticked while the download runs, after its first piece came (the one it shares with the
// file before it): once the download is finished the folder holds the chosen files and the part
// file only, and deleting the download from the list takes the part file too. The unticked file
// stayed, with the shared bytes and holes.
TEST_F(AppTorrents, AFileUntickedWhileItDownloadsLeavesNoFileOfItsOwn) {
  const TempFolder seed_home, data, target;
  const auto root = data.path / "trio";
  fs::create_directories(root);
  constexpr std::uint64_t kA = 3 * 1024 * 1024, kB = 3 * 512 * 1024, kC = 3 * 1024 * 1024;  // 2 MiB pieces
  fixture::write_pattern_file(root / "a.bin", kA);
  fixture::write_pattern_file(root / "b.bin", kB);
  fixture::write_pattern_file(root / "c.bin", kC);
  const auto created = torrent::create_torrent(root);
  ASSERT_TRUE(created);
  const auto listed = torrent::metadata_files(created->bytes);
  ASSERT_TRUE(listed);
  std::vector<std::uint64_t> without_b;
  for (std::uint64_t i = 0; i < listed->size(); ++i) {
    if ((*listed)[i].path != "b.bin") without_b.push_back(i);
  }
  const auto seeder = seeding(seed_home.path, *created, root);
  ASSERT_TRUE(seeder);
  ASSERT_TRUE(seeder->set_limits(created->info_hash, false, 0, true, 256 * 1024));
  open_torrents({peer_of(*seeder)});
  auto request = request_for(*created, "trio", target.path, kA + kB + kC);
  request.start_now = false;
  ASSERT_EQ(torrents::add_accepted_torrent(*app_, request), torrents::AddTorrentOutcome::Added);
  const auto id = app_->items[0].item.id;
  // In order: b.bin begins with the second piece and ends with the third.
  app_->items[0].item.torrent->in_order = true;
  app_->items[0].item.torrent->ends_first = false;
  app::start_download(*app_, id, false);
  const auto folder = target.path / "trio";
  const auto pieces = [&] {
    const auto session = app_->torrents->running();
    return session ? session->piece_map(created->info_hash) : std::vector<bool>{};
  };
  ASSERT_TRUE(step_until([&] {
    const auto have = pieces();
    return have.size() == 4 && have[1];
  }, 120s));
  ASSERT_TRUE(fs::exists(folder / "b.bin"));
  ASSERT_FALSE(pieces()[2]) << "b.bin came whole before it was unticked";

  app::apply_torrent_file_choice(*app_, id, {.files = without_b, .all = false, .size = kA + kC});
  ASSERT_TRUE(seeder->set_limits(created->info_hash, false, 0, false, 0));
  ASSERT_TRUE(step_until([&] { return app_->items[0].item.status == store::DownloadStatus::complete && !app_->items[0].job; }))
      << app_->items[0].item.error.value_or("");
  EXPECT_FALSE(fs::exists(folder / "b.bin")) << "the unticked file is on disk";
  EXPECT_TRUE(fixture::file_matches_pattern(folder / "a.bin", kA));
  EXPECT_TRUE(fixture::file_matches_pattern(folder / "c.bin", kC));
  const auto part_file = folder / *torrent::part_file_name(created->bytes);
  EXPECT_TRUE(fs::exists(part_file));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{part_file.filename().string(), "a.bin", "c.bin"}));

  app::delete_download(*app_, id, false);
  EXPECT_TRUE(step_until([&] { return !fs::exists(part_file); }, 10s)) << "the part file stayed";
  EXPECT_TRUE(fixture::file_matches_pattern(folder / "a.bin", kA));
}

// A finished download whose left-out file is chosen again in its files window is finished no more:
// the list says how much of it is there, and its next start fetches the file. It stayed finished,
// the file never came. Whether the session still held the torrent (sharing on) or had stopped.
TEST_F(AppTorrents, AFileChosenAgainInAFinishedDownloadIsFetchedAtItsNextStart) {
  const auto duo = seeded_duo(3 * 1024 * 1024);  // b.bin in pieces of its own
  ASSERT_TRUE(duo);
  const auto& created = duo->created;
  const std::uint64_t a = duo->a;
  for (const bool sharing : {false, true}) {
    SCOPED_TRACE(sharing ? "still shared" : "its session stopped");
    const TempFolder target;
    app_->settings.torrent_keep_sharing = sharing;
    auto request = request_for(created, "duo", target.path, 3 * 1024 * 1024);
    request.files = std::vector<std::uint64_t>{a};
    ASSERT_EQ(torrents::add_accepted_torrent(*app_, request), torrents::AddTorrentOutcome::Added);
    const auto id = app_->items[0].item.id;
    ASSERT_TRUE(step_until([&] { return app_->items[0].item.status == store::DownloadStatus::complete && !app_->items[0].job; }))
        << app_->items[0].item.error.value_or("");
    if (!sharing) {
      ASSERT_TRUE(step_until([&] {
        const auto session = app_->torrents->running();
        return session && !session->has_torrent(created.info_hash);
      }));
      app_->torrents->stop_session(true);  // as an idle session is
    }

    app::apply_torrent_file_choice(*app_, id, {.files = {0, 1}, .all = true, .size = 6 * 1024 * 1024});
    ASSERT_TRUE(step_until([&] { return app_->items[0].item.status != store::DownloadStatus::complete; }))
        << "the download stayed finished";
    EXPECT_EQ(app_->items[0].item.size, 6u * 1024 * 1024);
    EXPECT_LT(app_->items[0].item.downloaded, app_->items[0].item.size);
    app::start_download(*app_, id, false);
    ASSERT_TRUE(step_until([&] { return app_->items[0].item.status == store::DownloadStatus::complete && !app_->items[0].job; }))
        << app_->items[0].item.error.value_or("");
    EXPECT_TRUE(fixture::file_matches_pattern(target.path / "duo" / "b.bin", 3 * 1024 * 1024));
    EXPECT_TRUE(fixture::file_matches_pattern(target.path / "duo" / "a.bin", 3 * 1024 * 1024));
    app::delete_download(*app_, id, false);
    ASSERT_TRUE(step_until([&] {
      const auto session = app_->torrents->running();
      return !session || !session->has_torrent(created.info_hash);
    }));
  }
}

// A file a deletion can't take (no file system lets procfs entries go) is told to the user.
TEST_F(AppTorrents, FilesADeletionCannotTakeAreReported) {
  keep_upkeep_running();
  torrents::ensure_torrents(*app_);
  app_->torrents->remove_torrent(std::string(40, 'c'), torrents::TorrentFilesOnDisk{.files = {"/proc/version"}});
  ASSERT_TRUE(step_until([&] { return app_->slots->notice.has_value(); }, 10s));
  EXPECT_EQ(app_->slots->notice->title, "Delete");
  EXPECT_NE(app_->slots->notice->text.find("/proc/version"), std::string::npos) << app_->slots->notice->text;
  EXPECT_NE(app_->slots->notice->text.find(" could not be deleted from the disk: "), std::string::npos) << app_->slots->notice->text;
  EXPECT_TRUE(fs::exists("/proc/version"));
  app_->items.clear();
}

TEST_F(AppTorrents, BlockListIsFetchedConvertedAndBacksOffAfterAFailure) {
  fixture::NginxServer nginx;
  std::ofstream(nginx.root() / "list.txt") << "Some Org:1.2.3.0-1.2.3.255\n# note\nbroken line\n";
  std::ofstream(nginx.root() / "page.html") << "<html><body>no list</body></html>";
  const auto folder = *torrents::torrents_folder();
  keep_upkeep_running();

  // Unicode white space around a pasted address (a no-break and an ideographic space) is not part of it.
  app_->settings.torrent_blocklist = "\u00A0" + nginx.url("/list.txt") + " \u3000";
  ASSERT_TRUE(step_until(
      [&] { return fs::exists(folder / "blocklist.source") && !app_->torrent_upkeep->blocklist->busy; }, 20s));
  std::ifstream stored(folder / "blocklist.p2p");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(stored), {}), "vorq:1.2.3.0-1.2.3.255\n");
  EXPECT_EQ(fixture::read_text_file(folder / "blocklist.source"), nginx.url("/list.txt"));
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

  // The back-off is the failed address's: a corrected one is fetched at once.
  std::ofstream(nginx.root() / "fixed.txt") << "Other Org:5.6.7.0-5.6.7.255\n";
  app_->settings.torrent_blocklist = nginx.url("/fixed.txt");
  ASSERT_TRUE(step_until([&] {
    return fixture::read_text_file(folder / "blocklist.source") == nginx.url("/fixed.txt") &&
           !app_->torrent_upkeep->blocklist->busy;
  }, 20s));
  EXPECT_EQ(fixture::read_text_file(folder / "blocklist.p2p"), "vorq:5.6.7.0-5.6.7.255\n");
  EXPECT_FALSE(backed_off().has_value());
  app_->items.clear();
}

TEST_F(AppTorrents, FeedRuleAddsItsTorrentFileOnceWithItsKeptCopy) {
  fixture::NginxServer nginx;
  const TempFolder data, target;
  const auto created = torrent_test::pattern_torrent(data.path / "episode.mkv", 50000);
  ASSERT_TRUE(created);
  std::ofstream(nginx.root() / "e1.torrent", std::ios::binary) << created->bytes;
  std::ofstream(nginx.root() / "shows.xml")
      << "<rss version=\"2.0\"><channel><title>Shows</title><item><title>Show S01E01</title><guid>e1</guid>"
         "<enclosure type=\"application/x-bittorrent\" url=\"" + nginx.url("/e1.torrent") + "\"/></item></channel></rss>";
  open_torrents();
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

TEST_F(AppTorrents, FinishedTorrentsShareOnWhileKeepSharingIsOnAndLeaveWhenItGoesOff) {
  const TempFolder data;
  const auto created = torrent_test::pattern_torrent(data.path / "show.bin", 60000);
  ASSERT_TRUE(created);
  const auto& hash = created->info_hash;
  // A torrent downloaded in an earlier run: in the saved session, its file complete on disk.
  open_torrents();
  torrents::hand_session_config(*app_);
  {
    auto session = app_->torrents->start_session({});
    ASSERT_TRUE(session) << session.error();
    ASSERT_TRUE((*session)->add(created->bytes, {.folder = data.path}));
  }
  app_->torrents->stop_session(true);

  app::ListEntry entry;
  entry.item.id = 1;
  entry.item.status = store::DownloadStatus::complete;
  entry.item.size = 60000;
  entry.item.downloaded = 60000;
  entry.item.torrent = store::TorrentSpec{.hash = hash, .folder = data.path};
  app_->items.push_back(std::move(entry));
  app_->settings.torrent_keep_sharing = true;
  const auto phase = [&]() -> std::optional<torrent::TorrentPhase> {
    const auto session = app_->torrents->running();
    if (!session || !session->has_torrent(hash)) return std::nullopt;
    const auto status = session->status(hash);
    return status ? std::optional(status->phase) : std::nullopt;
  };
  ASSERT_TRUE(step_until([&] { return phase() == torrent::TorrentPhase::Finished; }));

  app_->settings.torrent_keep_sharing = false;
  ASSERT_TRUE(step_until([&] { return app_->torrents->running() && !app_->torrents->running()->has_torrent(hash); }));
  EXPECT_TRUE(fs::exists(data.path / "show.bin"));
  app_->items.clear();
}

// An idle session is stopped after a minute, but not while a torrent action is still on its way,
// a check is followed or a torrent job runs: the action's result still finds the session.
TEST_F(AppTorrents, IdleSessionStaysWhileAnActionIsPendingACheckIsFollowedAJobRunsOrTheAddWindowIsOpen) {
  enum class Busy { action, check, job, add_window, nothing };
  for (const Busy busy : {Busy::action, Busy::check, Busy::job, Busy::add_window, Busy::nothing}) {
    SCOPED_TRACE(static_cast<int>(busy));
    app_->items.clear();
    keep_upkeep_running();
    const std::string hash = app_->items[0].item.torrent->hash;
    app_->settings.torrent_stop_idle = true;
    torrents::ensure_torrents(*app_);
    auto& state = *app_->torrents;
    state.open_session = lab_opener();
    torrents::hand_session_config(*app_);
    ASSERT_TRUE(state.start_session({}));
    *app_->torrent_upkeep = torrents::Upkeep{};
    // The work handed off the UI thread waits here until the test runs it.
    std::vector<std::function<void()>> posted;
    state.post = [&](std::function<void()> work) { posted.push_back(std::move(work)); };
    auto now = std::chrono::steady_clock::now();
    app_->clocks.steady = [&] { return now; };

    if (busy == Busy::action) {
      ASSERT_TRUE(torrents::run_torrent_action(*app_, 1, {.kind = torrents::TorrentAction::Kind::Reannounce}));
    }
    if (busy == Busy::check) app_->torrent_upkeep->checking[hash] = true;
    if (busy == Busy::job) app_->items[0].job.emplace();
    // A magnet look-up in the add window may take minutes with the session idle all the while.
    if (busy == Busy::add_window) app_->slots->torrent_add_dialog.emplace();
    const std::size_t before = posted.size();
    torrents::handle_torrent_results(*app_);
    for (int minute = 0; minute < (busy == Busy::add_window ? 5 : 1); ++minute) {
      now += 61s;
      torrents::handle_torrent_results(*app_);
    }
    EXPECT_EQ(posted.size(), before + (busy == Busy::nothing ? 1 : 0)) << "a stop was asked while the session was busy";
    for (auto work : std::exchange(posted, {})) work();
    EXPECT_EQ(state.running() == nullptr, busy == Busy::nothing);
    if (busy == Busy::action) {
      torrents::handle_torrent_results(*app_);
      const auto& log = app_->items[0].item.log;
      EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                              [](const store::LogEntry& line) { return line.text == "Asked the trackers for peers again"; }));
      EXPECT_TRUE(state.running());
    }
    app_->items[0].job.reset();
    app_->slots->torrent_add_dialog.reset();
    state.post = [](std::function<void()> work) { work(); };
    app_->clocks = app::Clocks{};
    state.stop_session(true);
  }
  app_->items.clear();
}

// A magnet link handed over without a window, its only peer named in the link: the download keeps
// that peer and fetches the torrent from it (the session finds no other way to it).
TEST_F(AppTorrents, MagnetDownloadUsesThePeersOfItsLink) {
  const TempFolder seed_home, data, target;
  app_->default_folder = target.path;
  constexpr std::uint64_t kSize = 3 * 1024 * 1024 + 5;
  const auto created = torrent_test::pattern_torrent(data.path / "talk.bin", kSize);
  ASSERT_TRUE(created);
  const auto seeder = seeding(seed_home.path, *created, data.path);
  ASSERT_TRUE(seeder);
  const std::string peer = peer_of(*seeder);
  open_torrents();
  const std::string magnet = "magnet:?xt=urn:btih:" + created->info_hash + "&dn=talk.bin&x.pe=" + peer;
  ASSERT_TRUE(app::start_torrent_add(*app_, {.magnet = magnet}, {}));
  // The link's row gives way to the torrent once it is listed.
  ASSERT_TRUE(step_until([&] { return app_->items.size() == 1 && app_->items[0].item.torrent.has_value(); }));
  const auto& item = app_->items[0].item;
  EXPECT_NE(item.url.href().find("&x.pe=" + peer), std::string::npos) << item.url.href();
  ASSERT_TRUE(step_until([&] { return item.status == store::DownloadStatus::complete; }, 30s))
      << item.downloaded << " bytes; " << item.error.value_or("");
  EXPECT_TRUE(fixture::file_matches_pattern(item.torrent->folder / "talk.bin", kSize));
  EXPECT_TRUE(item.torrent->folder.string().starts_with(target.path.string()));
  app_->items.clear();
}

// A magnet link is in the list at once, getting the torrent's details. One whose file list no peer
// sends in time stays in the list with that error; starting it again lists the link anew and the
// torrent takes its place. A link whose row is removed while it is listed adds nothing.
TEST_F(AppTorrents, MagnetWithoutFileListStaysInTheListWithItsError) {
  const TempFolder seed_home, data, target;
  app_->default_folder = target.path;
  const auto created = torrent_test::pattern_torrent(data.path / "late.bin", 20000);
  ASSERT_TRUE(created);
  auto seeder = torrent::open_lab_session(loopback(seed_home.path), {});
  ASSERT_TRUE(seeder);
  open_torrents();
  app_->torrents->listing_limit = 500ms;
  const std::string magnet = "magnet:?xt=urn:btih:" + created->info_hash + "&dn=late.bin&x.pe=127.0.0.1:" +
                             std::to_string((*seeder)->port());
  ASSERT_TRUE(app::start_torrent_add(*app_, {.magnet = magnet}, {}));
  ASSERT_EQ(app_->items.size(), 1u);
  {
    const auto& entry = app_->items[0];
    EXPECT_EQ(entry.item.url.href(), magnet);
    EXPECT_EQ(entry.item.file_name, "late.bin");
    EXPECT_EQ(entry.item.status, store::DownloadStatus::downloading);
    EXPECT_EQ(app::list_row_texts(*app_, {}, entry).status, "Getting the torrent's details...");
  }
  ASSERT_TRUE(step_until([&] { return app_->items[0].item.status == store::DownloadStatus::error; }, 20s));
  {
    const auto& item = app_->items[0].item;
    EXPECT_EQ(item.status, store::DownloadStatus::error);
    EXPECT_EQ(item.error, "no peer sent the torrent's file list in time");
    EXPECT_EQ(item.url.href(), magnet);
    EXPECT_FALSE(item.torrent);
  }

  // The seeder has it now.
  ASSERT_TRUE((*seeder)->add(created->bytes, {.folder = data.path}));
  ASSERT_TRUE(seeds(**seeder, created->info_hash));
  app_->torrents->listing_limit = 30s;
  app::start_download(*app_, app_->items[0].item.id, false);
  ASSERT_TRUE(step_until([&] { return app_->items.size() == 1 && app_->items[0].item.torrent.has_value(); }, 40s));
  EXPECT_EQ(app_->items[0].item.torrent->hash, created->info_hash);
  ASSERT_TRUE(step_until([&] { return app_->items[0].item.status == store::DownloadStatus::complete; }, 30s));
  app_->items.clear();

  // Removed while it gets its details: nothing comes back when the listing ends.
  app_->torrents->listing_limit = 300ms;
  const std::string again = "magnet:?xt=urn:btih:" + std::string(40, 'e') + "&dn=again.bin";
  ASSERT_TRUE(app::start_torrent_add(*app_, {.magnet = again}, {}));
  ASSERT_EQ(app_->items.size(), 1u);
  app::delete_download(*app_, app_->items[0].item.id, false);
  ASSERT_TRUE(step_until([&] { return app::torrent_adds_waiting(*app_) == 0; }, 20s));
  EXPECT_TRUE(app_->items.empty());
}

// The row a magnet link gets at once is named by the link's name with the rules of a downloaded
// file's name: a direction control in it, which would show "photo_\u202egpj.exe" as
// "photo_exe.jpg", is left out of the row's name and of its path.
TEST_F(AppTorrents, MagnetRowNameLeavesOutDirectionControls) {
  const TempFolder target;
  app_->default_folder = target.path;
  open_torrents();
  app_->torrents->listing_limit = 300ms;
  const char* const controls[] = {"%E2%80%AA", "%E2%80%AB", "%E2%80%AC", "%E2%80%AD", "%E2%80%AE",
                                  "%E2%81%A6", "%E2%81%A7", "%E2%81%A8", "%E2%81%A9"};
  for (std::size_t i = 0; i < std::size(controls); ++i) {
    SCOPED_TRACE(controls[i]);
    const std::string magnet = "magnet:?xt=urn:btih:" + std::string(39, 'c') + std::to_string(i) +
                               "&dn=photo_" + controls[i] + "gpj.exe";
    ASSERT_TRUE(app::start_torrent_add(*app_, {.magnet = magnet}, {}));
    ASSERT_EQ(app_->items.size(), 1u);
    const auto& item = app_->items[0].item;
    EXPECT_EQ(item.file_name, "photo_gpj.exe");
    EXPECT_EQ(item.dest.filename(), "photo_gpj.exe");
    app::delete_download(*app_, item.id, false);
    ASSERT_TRUE(step_until([&] { return app::torrent_adds_waiting(*app_) == 0; }, 20s));
  }
}

// A torrent this program downloads stays to share while keep-sharing is on, until its sharing
// time runs out.
TEST_F(AppTorrents, DownloadedTorrentKeepsSharingUntilItsTimeLimit) {
  const TempFolder seed_home, data, target;
  constexpr std::uint64_t kSize = 300000;
  const auto created = torrent_test::pattern_torrent(data.path / "song.bin", kSize);
  ASSERT_TRUE(created);
  const auto& hash = created->info_hash;
  const auto seeder = seeding(seed_home.path, *created, data.path);
  ASSERT_TRUE(seeder);
  std::chrono::seconds ahead{0};
  app_->clocks.steady = [&ahead] { return std::chrono::steady_clock::now() + ahead; };
  app_->settings.torrent_keep_sharing = true;
  app_->settings.torrent_stop_minutes_on = true;
  app_->settings.torrent_stop_minutes = 1;
  open_torrents({peer_of(*seeder)});
  const auto request = request_for(*created, "song.bin", target.path, kSize);
  ASSERT_EQ(torrents::add_accepted_torrent(*app_, request), torrents::AddTorrentOutcome::Added);
  const auto& item = app_->items[0].item;
  ASSERT_TRUE(step_until([&] { return item.status == store::DownloadStatus::complete && !app_->items[0].job; }))
      << item.error.value_or("");
  const auto held = [&] {
    const auto session = app_->torrents->running();
    return session && session->has_torrent(hash);
  };
  ASSERT_TRUE(held()) << "the finished torrent left the session";

  ahead = 61s;
  const auto stopped = [&] {
    return std::any_of(item.log.begin(), item.log.end(),
                       [](const store::LogEntry& line) { return line.text.starts_with("Sharing stopped after sharing for"); });
  };
  ASSERT_TRUE(step_until(stopped, 20s));
  ASSERT_TRUE(step_until([&] { return !held(); }, 20s));
  EXPECT_TRUE(fixture::file_matches_pattern(target.path / "song.bin", kSize));
  app_->items.clear();
}

TEST_F(AppTorrents, SeedingPolicyKeepsUnfinishedAndSharingTorrents) {
  const auto add = [&](std::string hash, store::DownloadStatus status, std::uint64_t uploaded,
                       std::uint64_t downloaded = 100, std::uint64_t size = 100) {
    app::ListEntry entry;
    entry.item.id = app_->items.size() + 1;
    entry.item.status = status;
    entry.item.downloaded = downloaded;
    entry.item.size = size;
    entry.item.torrent = store::TorrentSpec{.hash = std::move(hash), .uploaded = uploaded};
    app_->items.push_back(std::move(entry));
  };
  add("a", store::DownloadStatus::stopped, 0);
  add("b", store::DownloadStatus::complete, 50);
  add("c", store::DownloadStatus::complete, 300);
  // The ratio is over the bytes downloaded, not the size: 150 of 50 is 3.0 although the size is 400.
  add("d", store::DownloadStatus::complete, 150, 50, 400);
  // Nothing downloaded: the ratio sets no limit.
  add("e", store::DownloadStatus::complete, 500, 0, 100);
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
  EXPECT_EQ(policy.active, (std::set<std::string>{"a", "e"}));
  app_->settings.torrent_stop_ratio = 200;
  policy = torrents::seeding_policy(*app_);
  EXPECT_EQ(policy.active, (std::set<std::string>{"a", "b", "e"}));
  app_->items.clear();
}

}  // namespace

namespace {

TEST_F(AppTorrents, KeptTorrentIsReplacedWholeAndReadBackAsAMagnetLink) {
  const TempFolder data;
  const auto created = torrent_test::pattern_torrent(data.path / "a.bin", 5000);
  ASSERT_TRUE(created);
  const auto files = *torrents::torrents_folder() / "files";
  ASSERT_TRUE(torrents::save_kept_torrent(created->info_hash, "first"));
  ASSERT_TRUE(torrents::save_kept_torrent(created->info_hash, created->bytes));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(files)) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{created->info_hash + ".torrent"});
  const auto magnet = torrents::magnet_from_kept_torrent(created->info_hash);
  ASSERT_TRUE(magnet);
  EXPECT_TRUE(magnet->starts_with("magnet:?xt=urn:btih:" + created->info_hash)) << *magnet;
  EXPECT_NE(magnet->find("dn=a.bin"), std::string::npos) << *magnet;
  fs::remove(files / (created->info_hash + ".torrent"));
  EXPECT_FALSE(torrents::magnet_from_kept_torrent(created->info_hash));
  EXPECT_FALSE(torrents::save_kept_torrent("../../escape", "x"));
}

TEST(TorrentSessionSettings, AdapterProxyAndLabPeers) {
  net::ResolvedAdapter both{.label = "eth0", .name = "eth0"};
  both.ipv4 = asio::ip::make_address_v4("192.168.1.5");
  both.ipv6 = asio::ip::make_address_v6("2001:db8::5");
  net::ResolvedAdapter v6 = both;
  v6.ipv4.reset();
  net::ResolvedAdapter bare{.label = "wlan0", .name = "wlan0"};
  struct AdapterCase {
    const char* name;
    net::AdapterChoice choice;
    std::optional<std::string> address;
    std::optional<std::string> error;
  };
  const AdapterCase adapters[] = {
      {"none", {}, std::nullopt, std::nullopt},
      {"both families: IPv4", net::AdapterChoice::resolved(both), "192.168.1.5", std::nullopt},
      {"IPv6 only", net::AdapterChoice::resolved(v6), "2001:db8::5", std::nullopt},
      {"no address", net::AdapterChoice::resolved(bare), std::nullopt, "the network adapter wlan0 is not connected"},
      {"unplugged", net::AdapterChoice::name_only("eth9"), std::nullopt, "the network adapter eth9 is not connected"},
  };
  for (const auto& c : adapters) {
    SCOPED_TRACE(c.name);
    const auto got = torrents::adapter_bind_address(c.choice);
    EXPECT_EQ(got ? std::optional<std::string>() : std::optional(got.error()), c.error);
    if (got) {
      EXPECT_EQ(*got, c.address);
    }
  }

  struct ProxyCase {
    std::uint8_t mode;
    const char* host;
    const char* port;
    std::optional<std::string> want;
  };
  const ProxyCase proxies[] = {
      {3, "socks5://proxy.lan", "1081", "proxy.lan:1081"},
      {3, " SOCKS5H://10.0.0.1:9050 ", "", "10.0.0.1:9050"},
      {3, "socks5://proxy.lan", "", "proxy.lan:1080"},
      {3, "http://proxy.lan", "8080", std::nullopt},
      {3, "socks4://proxy.lan", "1080", std::nullopt},
      {1, "socks5://proxy.lan", "1080", std::nullopt},
      // The port key replaces a port in the address when it reads as one, and only then.
      {3, "socks5://h:9050", "1080", "h:1080"},
      {3, "socks5://[::1]:9050", " +1081 ", "[::1]:1081"},
      {3, "socks5://h", "+1080", "h:1080"},
      {3, "socks5://h", "0", "h:0"},
      {3, "socks5://h", "-1", "h:1080"},
      {3, "socks5://h", "70000", "h:1080"},
      {3, "socks5://h:9050", "70000", "h:9050"},
      {3, "socks5://h:9050", "", "h:9050"},
      {3, "socks5://h:9050", "12a", "h:9050"},
  };
  for (const auto& c : proxies) {
    settings::Settings s;
    s.proxy_mode = c.mode;
    s.proxy_host = c.host;
    s.proxy_port = c.port;
    EXPECT_EQ(torrents::torrent_proxy_address(s), c.want) << c.host;
  }

  // A SOCKS5 proxy that asks for a login gets the proxy keys' user and password.
  settings::Settings socks;
  socks.torrent_proxy = true;
  socks.proxy_mode = 3;
  socks.proxy_host = "socks5://proxy.lan";
  socks.proxy_port = "1080";
  EXPECT_FALSE(torrents::session_settings(socks, fs::path("/t"), std::nullopt)->proxy_login);
  socks.proxy_user = "peer";
  socks.proxy_pass = "p@ss:word";
  EXPECT_EQ(torrents::session_settings(socks, fs::path("/t"), std::nullopt)->proxy_login,
            (std::pair<std::string, std::string>{"peer", "p@ss:word"}));

  // The torrent proxy without a SOCKS5 proxy, or no data folder: no configuration.
  settings::Settings s;
  s.torrent_proxy = true;
  EXPECT_FALSE(torrents::session_settings(s, fs::path("/t"), std::nullopt));
  s.torrent_proxy = false;
  EXPECT_FALSE(torrents::session_settings(s, std::nullopt, std::nullopt));
  s.torrent_port = 0;
  s.torrent_blocklist = " \u00A0\u2003 ";
  const auto config = torrents::session_settings(s, fs::path("/t"), "192.168.1.5");
  ASSERT_TRUE(config);
  EXPECT_EQ(config->adapter_address, "192.168.1.5");
  EXPECT_FALSE(config->block_list);
  EXPECT_FALSE(config->proxy);

  EXPECT_EQ(torrents::parse_lab_peers("127.0.0.1:6881, ,bad,[::1]:6882"),
            (std::vector<std::string>{"127.0.0.1:6881", "[::1]:6882"}));
  EXPECT_TRUE(torrents::parse_lab_peers("::1:80,1.2.3.4:99999,1.2.3.4:").empty());
  // Without the off-screen mode the variable is not read.
  ::setenv("VORQ_LAB_PEERS", "127.0.0.1:6881", 1);
  EXPECT_TRUE(torrents::lab_peers().empty());
  ::unsetenv("VORQ_LAB_PEERS");
}

TEST_F(AppTorrents, StartFailsForAnUnpluggedAdapterOrAMissingProxy) {
  torrents::TorrentsState state;
  settings::sync_adapter(net::AdapterChoice::name_only("eth9"));
  auto started = state.start_session({});
  settings::sync_adapter(net::AdapterChoice{});
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), "the network adapter eth9 is not connected");
  state.set_config(std::nullopt);
  started = state.start_session({});
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), "Torrent settings say to use the proxy, but Proxy / Socks has no SOCKS5 proxy");
  EXPECT_FALSE(state.running());
}

// The details of a torrent with one file left out, and the marks its finished files get.
TEST_F(AppTorrents, DetailsListChosenFilesAndMarksSkipFilesNotThere) {
  const TempFolder home, data;
  const auto root = data.path / "set";
  fs::create_directories(root);
  fixture::write_pattern_file(root / "one.bin", 40000);
  fixture::write_pattern_file(root / "two.bin", 50000);
  const auto created = torrent::create_torrent(root);
  ASSERT_TRUE(created);
  auto session = torrent::open_lab_session(loopback(home.path), {});
  ASSERT_TRUE(session);
  ASSERT_TRUE((*session)->add(created->bytes, {.folder = root, .files = std::vector<std::uint64_t>{1}}));
  std::optional<torrents::TorrentDetails> details;
  ASSERT_TRUE(step_until([&] {
    details = torrents::torrent_details(**session, created->info_hash);
    return details && details->status.phase == torrent::TorrentPhase::Finished;
  }));
  const auto listed = *torrent::metadata_files(created->bytes);
  ASSERT_EQ(details->files.size(), 2u);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(details->files[0], (torrents::TorrentFileEntry{listed[0].path, listed[0].length, 0, false, details->files[0].done}));
  EXPECT_EQ(details->files[1], (torrents::TorrentFileEntry{listed[1].path, listed[1].length, 1, true, listed[1].length}));
  EXPECT_EQ(details->piece_length, 2u * 1024 * 1024);
  EXPECT_EQ(details->pieces.size(), 1u);
  EXPECT_FALSE(torrents::torrent_details(**session, std::string(40, 'b')));

  // A file that was never written (not chosen) is skipped; the others get the mark.
  fs::remove(root / listed[0].path);
  torrents::mark_files_from_internet(root, listed);
  const auto mark = origin_of(root / listed[1].path);
  if (!mark && errno == ENOTSUP) GTEST_SKIP() << "no user attributes on this file system";
  EXPECT_EQ(mark, "about:internet");
  EXPECT_FALSE(fs::exists(root / listed[0].path));
}

// Small fetches through the engine: a size at the limit passes, one byte more is refused, a
// missing page gives the engine's text; nothing stays in the torrents folder.
TEST_F(AppTorrents, SmallFetchKeepsToItsLimitAndLeavesNoFiles) {
  fixture::NginxServer nginx;
  fixture::write_pattern_file(nginx.root() / "exact.torrent", torrents::kTorrentFetchLimit);
  fixture::write_pattern_file(nginx.root() / "over.torrent", torrents::kTorrentFetchLimit + 1);
  fixture::write_pattern_file(nginx.root() / "huge.torrent", 20 * 1024 * 1024);
  const auto fetch = [&](std::string_view path) {
    download::DownloadRequest request;
    request.address = *url::Url::parse(nginx.url(path));
    return rt::block_on(runtime_, torrents::fetch_torrent_file(runtime_, download::default_options(), std::move(request)))
        .value();
  };
  const auto exact = fetch("/exact.torrent");
  ASSERT_TRUE(exact) << exact.error();
  EXPECT_EQ(exact->size(), torrents::kTorrentFetchLimit);
  for (const auto* path : {"/over.torrent", "/huge.torrent"}) {
    const auto refused = fetch(path);
    ASSERT_FALSE(refused) << path;
    EXPECT_EQ(refused.error(), "this is not a magnet link or a .torrent file");
  }
  const auto missing = fetch("/missing.torrent");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("404"), std::string::npos) << missing.error();
  for (const auto& entry : fs::directory_iterator(*torrents::torrents_folder())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with("fetched-")) << entry.path();
  }
}

// Reading a torrent for the add window: each way in gives one outcome; a text that names no file
// and a failed fetch never start the session.
TEST_F(AppTorrents, ReadingATorrentDeliversOneOutcome) {
  const TempFolder seed_home, data, files;
  const auto created = torrent_test::pattern_torrent(data.path / "a.bin", 70000);
  ASSERT_TRUE(created);
  const auto seeder = seeding(seed_home.path, *created, data.path);
  ASSERT_TRUE(seeder);
  const std::string peer = peer_of(*seeder);
  fixture::NginxServer nginx;
  std::ofstream(files.path / "good.torrent", std::ios::binary) << created->bytes;
  std::ofstream(files.path / "plain.txt") << "not a torrent";
  fixture::write_pattern_file(files.path / "big.torrent", torrent::kMaxTorrentFileBytes + 1);

  const auto read = [&](torrents::ReadRequest request) {
    auto manager = std::make_shared<torrents::TorrentsState>();
    manager->open_session = lab_opener();
    manager->set_config(loopback(files.path / "home"));
    request.manager = manager;
    request.slot = std::make_shared<torrents::ReadSlot>();
    request.failure_text = "Enter a magnet link or choose a .torrent file";
    int repaints = 0;
    request.repaint = [&repaints] { ++repaints; };
    auto slot = request.slot;
    EXPECT_TRUE(rt::block_on(runtime_, torrents::read_torrent(runtime_, std::move(request))));
    EXPECT_EQ(repaints, 1);
    const bool started = manager->running() != nullptr;
    manager->stop_session(true);
    return std::pair{std::move(*slot->outcome), started};
  };
  const auto failed = [](const torrents::ReadOutcome& outcome) {
    const auto* text = std::get_if<std::string>(&outcome);
    return text ? *text : std::string("(listed)");
  };

  torrents::ReadRequest magnet;
  magnet.magnet = torrent::TorrentSource{torrent::TorrentSource::Kind::Magnet,
                                         "magnet:?xt=urn:btih:" + created->info_hash + "&x.pe=" + peer};
  auto [listed, started] = read(std::move(magnet));
  ASSERT_TRUE(std::holds_alternative<torrent::ListedTorrent>(listed)) << failed(listed);
  EXPECT_EQ(std::get<torrent::ListedTorrent>(listed).name, "a.bin");
  EXPECT_TRUE(started);

  struct Case {
    const char* name;
    std::string path;
    std::optional<std::string> web;
    std::string want;  // "(listed)" for a listing
    bool starts_session;
  };
  const Case cases[] = {
      {"a .torrent file", (files.path / "good.torrent").string(), std::nullopt, "(listed)", true},
      {"no such file", (files.path / "nothing").string(), std::nullopt, "Enter a magnet link or choose a .torrent file", false},
      {"a folder", files.path.string(), std::nullopt, "Enter a magnet link or choose a .torrent file", false},
      {"larger than a .torrent", (files.path / "big.torrent").string(), std::nullopt,
       "this is not a magnet link or a .torrent file", false},
      {"not a .torrent", (files.path / "plain.txt").string(), std::nullopt, "this is not a magnet link or a .torrent file", true},
      {"a fetch that fails", "", nginx.url("/missing.torrent"), "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    torrents::ReadRequest request;
    request.path = c.path;
    if (c.web) request.web = torrents::WebTorrent{.options = download::default_options(), .request = {}};
    if (c.web) request.web->request.address = *url::Url::parse(*c.web);
    const auto [outcome, session] = read(std::move(request));
    if (c.web) {
      EXPECT_NE(failed(outcome).find("404"), std::string::npos) << failed(outcome);
    } else {
      EXPECT_EQ(failed(outcome), c.want);
    }
    EXPECT_EQ(session, c.starts_session);
  }
}

// The torrent side's share of the global speed limit: all the engine leaves, at once when it
// falls, 3 s after the last change when it rises.
TEST_F(AppTorrents, TorrentShareOfTheGlobalLimitRisesSlowlyAndFallsAtOnce) {
  auto now = std::chrono::steady_clock::now();
  app_->clocks.steady = [&now] { return now; };
  app_->settings.global_limit_on = true;
  app_->settings.global_limit_kb = 1000;
  torrents::share_global_limit(*app_);
  EXPECT_TRUE(app_->torrent_share.on);
  EXPECT_EQ(app_->torrent_share.bytes_per_second, 1000u * 1024);
  app_->engine_speed.bytes_per_second = 900.0 * 1024;  // busy engine: half each
  now += 1s;
  torrents::share_global_limit(*app_);
  EXPECT_EQ(app_->torrent_share.bytes_per_second, 512000u);
  app_->engine_speed.bytes_per_second = 0;
  now += 1s;
  torrents::share_global_limit(*app_);
  EXPECT_EQ(app_->torrent_share.bytes_per_second, 512000u);
  now += 2s;
  torrents::share_global_limit(*app_);
  EXPECT_EQ(app_->torrent_share.bytes_per_second, 1000u * 1024);
  app_->settings.global_limit_on = false;
  torrents::share_global_limit(*app_);
  EXPECT_FALSE(app_->torrent_share.on);
}

// A block-list fetch cut short (the program closed meanwhile) reads on from where it stopped.
TEST_F(AppTorrents, InterruptedBlockListFetchResumes) {
  const TempFolder logs;
  const auto log = logs.path / "access.log";
  std::ofstream{log};
  fixture::NginxServer nginx(fixture::NginxServer::Options{.server_extra = "access_log " + log.string() + " sent;",
                                                           .http_extra = "log_format sent '$http_user_agent|$http_range';"});
  {
    std::ofstream list(nginx.root() / "list.txt");
    for (int i = 0; i < 65000; ++i) list << "Org " << i << ":10." << i / 256 << "." << i % 256 << ".0-10." << i / 256 << "." << i % 256 << ".255\n";
  }
  const auto folder = *torrents::torrents_folder();
  fs::create_directories(folder);
  const auto target = folder / "blocklist.download";
  download::DownloadRequest request;
  request.target = download::TargetFile{target};
  request.address = *url::Url::parse(nginx.url("/list.txt"));
  auto options = download::default_options();
  options.speed_limit = 256 * 1024;
  options.user_agent = "first attempt";
  const auto first = download::start(runtime_, std::move(request), std::move(options));
  const auto until = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < until &&
         (download::snapshot(first).downloaded == 0 || !fs::exists(state::state_file_path(target)))) {
    std::this_thread::sleep_for(20ms);
  }
  download::cancel(first);
  (void)download::join_blocking(first);
  ASSERT_TRUE(fs::exists(state::state_file_path(target)));

  keep_upkeep_running();
  app_->settings.torrent_blocklist = nginx.url("/list.txt");
  ASSERT_TRUE(step_until(
      [&] { return fs::exists(folder / "blocklist.source") && !app_->torrent_upkeep->blocklist->busy; }, 30s));
  std::ifstream stored(folder / "blocklist.p2p");
  const std::string text{std::istreambuf_iterator<char>(stored), {}};
  EXPECT_TRUE(text.starts_with("vorq:10.0.0.0-")) << text.substr(0, 40);
  std::ifstream in(log);
  // Read on: every request of the second fetch asks for a range past the bytes already there.
  std::string line;
  std::vector<std::string> second;
  while (std::getline(in, line)) {
    if (!line.starts_with("first attempt|")) second.push_back(line.substr(line.rfind('|') + 1));
  }
  ASSERT_FALSE(second.empty());
  for (const auto& range : second) {
    EXPECT_TRUE(range.starts_with("bytes=") && !range.starts_with("bytes=0-")) << "the second fetch started over: " << range;
  }
  EXPECT_FALSE(fs::exists(target));
  EXPECT_FALSE(fs::exists(state::state_file_path(target)));
  app_->items.clear();
}

// Closing while the block list is still on its way does not wait for it.
TEST_F(AppTorrents, ClosingDuringABlockListFetchDoesNotWaitForIt) {
  fixture::FixtureServer srv;
  srv.serve("/slow.txt", fixture::Resource{.size = 1'000'000, .trickle_bytes = 1000, .trickle_interval = 100ms});
  keep_upkeep_running();
  app_->settings.torrent_blocklist = srv.url("/slow.txt");
  const auto state_file = state::state_file_path(*torrents::torrents_folder() / "blocklist.download");
  ASSERT_TRUE(step_until([&] { return fs::exists(state_file); }, 20s));
  app::shutdown_workers(*app_);
  const auto blocklist = app_->torrent_upkeep->blocklist;
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (blocklist->busy && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(blocklist->busy) << "the fetch was not stopped";
  // The next start reads on from what came.
  EXPECT_TRUE(fs::exists(state_file));
  // One fetch may ask over several connections; a closing program starts no other.
  const auto asked = srv.requests().size();
  app::logic_step(*app_);
  EXPECT_FALSE(blocklist->busy) << "a closing program starts no fetch";
  EXPECT_EQ(srv.requests().size(), asked);
  app_->items.clear();
}

}  // namespace

// The upkeep skips a list that held no torrent when it last looked, and looks again at what was
// added since: a torrent added after steps over plain downloads still starts the torrents'
// bookkeeping.
TEST_F(AppTorrents, UpkeepFindsATorrentAddedAfterStepsOverPlainDownloads) {
  ASSERT_FALSE(app_->torrents);
  for (int i = 0; i < 3; ++i) {
    (void)app::add_item(*app_, {.address = *url::Url::parse("http://127.0.0.1:9/plain.bin")});
    torrents::handle_torrent_results(*app_);
  }
  ASSERT_FALSE(app_->torrents) << "a list of plain downloads started the torrents' bookkeeping";
  const auto id = app::add_item(*app_, {.address = *url::Url::parse("http://127.0.0.1:9/shared.torrent")});
  app::find_entry(*app_, id)->item.torrent = store::TorrentSpec{.hash = std::string(40, 'b')};
  torrents::handle_torrent_results(*app_);
  EXPECT_TRUE(app_->torrents) << "the torrent added to the list was not seen";
}
