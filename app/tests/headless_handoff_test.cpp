// Hand-offs to the App without a window: each goes through link intake like a windowed one, keeps
// its folder and file name, and gets a verdict its sender reads ("ok", or why it was refused);
// torrents (magnet links, .torrent addresses, a paired device's magnet) are read in the background
// and added once listed. With a window, a .torrent address goes to the torrent add window.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/app.h"
#include "app/slots/window_slots.h"
#include "app/intake/intake_links.h"
#include "app/jobs/jobs.h"
#include "app/intake/remote_add.h"
#include "app/intake/request_setup.h"
#include "app/requests/requests.h"
#include "app/step/logic_step.h"
#include "app/tests/test_env.h"
#include "app/torrent/torrent_intake.h"
#include "app/torrent/torrents_state.h"
#include "core/runtime.h"
#include "engine/transfer/connection_budget.h"
#include "testing/child_process.h"
#include "testing/nginx.h"
#include "testing/pattern.h"
#include "store/category_model.h"
#include "store/added_journal.h"
#include "store/store_file.h"
#include "torrent/lab_session.h"
#include "torrent/torrent_create.h"
#include "torrent/torrent_session.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Windowless {
  app::App a;
  fs::path downloads = zdtest::root() / "headless-handoffs";
  ipc::HandOffSender sender;
  Windowless() : sender(make_queue()) {
    fs::remove_all(downloads);
    fs::create_directories(downloads / "sub");
    a.default_folder = downloads;
    a.headless = true;
    a.settings.show_start_dialog = false;
    a.queues = {store::Queue{.name = "Main download queue"}, store::Queue{.name = "Synchronization queue", .sync = true}};
    a.queue_running.assign(2, false);
  }
  ipc::HandOffSender make_queue() {
    auto [s, r] = ipc::handoff_queue();
    a.requests = std::move(r);
    return s;
  }
  // Sends the hand-off the way the headless channel does and gives the App's verdict.
  std::string hand_off(ipc::LaunchRequest request) {
    auto [answer, verdict] = ipc::answer_slot();
    EXPECT_TRUE(sender.send(ipc::HandOff{std::move(request), std::move(answer)}));
    app::handle_requests(a);
    return verdict.wait_for(0ms).value_or("(no answer)");
  }
};

ipc::LaunchRequest link(std::string address) {
  ipc::LaunchRequest r;
  r.url = std::move(address);
  return r;
}

TEST(HeadlessHandOffs, RefusalsReachTheSenderAndAdditionsKeepFolderAndName) {
  struct Case {
    const char* name;
    std::function<void(ipc::LaunchRequest&, const fs::path&)> fill;
    std::string verdict;
  };
  const Case cases[] = {
      {"a screen", [](auto& r, auto&) { r.show = "about"; }, "refused: there is no window to show"},
      {"nothing at all", [](auto&, auto&) {}, "refused: there is no window to show"},
      {"a video page", [](auto& r, auto&) { r.video_page = "https://video.example/watch?v=1"; },
       "refused: video pages are chosen from in the window"},
      {"a link list", [](auto& r, auto&) { r.links = {"https://a.example/1.zip"}; },
       "refused: link lists are chosen from in the window's link grabber"},
      {"no address", [](auto& r, auto&) { r.url = "hello"; }, "refused: not an address ZARO downloads"},
      {"a folder elsewhere", [](auto& r, auto&) { r.url = "https://a.example/x.zip"; r.dir = "/tmp"; },
       "refused: the folder /tmp is no existing folder inside the download folders"},
      {"a relative folder", [](auto& r, auto&) { r.url = "https://a.example/x.zip"; r.dir = "sub"; },
       "refused: the folder sub is no existing folder inside the download folders"},
      {"a magnet without a runtime", [](auto& r, auto&) { r.url = "magnet:?xt=urn:btih:" + std::string(40, 'a'); },
       "refused: torrents can't be read at the moment"},
      {"the queue alone", [](auto& r, auto&) { r.start_queue = true; }, "ok"},
      {"an autostart", [](auto& r, auto&) { r.startup = true; r.url = "https://a.example/x.zip"; }, "ok"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Windowless w;
    ipc::LaunchRequest r;
    c.fill(r, w.downloads);
    EXPECT_EQ(w.hand_off(r), c.verdict);
    EXPECT_TRUE(w.a.items.empty());
    EXPECT_FALSE(w.a.slots->video_dialog);
    EXPECT_FALSE(w.a.slots->grabber);
  }

  Windowless w;
  auto named = link("https://a.example/get?id=7");
  named.name = "report.pdf";
  named.dir = (w.downloads / "sub").string();
  EXPECT_EQ(w.hand_off(named), "ok");
  ASSERT_EQ(w.a.items.size(), 1u);
  EXPECT_EQ(w.a.items[0].item.dest, fs::canonical(w.downloads / "sub") / "report.pdf");
  EXPECT_FALSE(w.a.items[0].item.name_from_url);
  EXPECT_TRUE(w.a.slots->progress_windows.empty());
  EXPECT_FALSE(w.a.slots->file_info);

  // The duplicate question can't be asked: a second download (named apart when it starts).
  EXPECT_EQ(w.hand_off(named), "ok");
  ASSERT_EQ(w.a.items.size(), 2u);
  EXPECT_FALSE(w.a.slots->duplicate_prompt);

  auto later = link("https://a.example/later.iso");
  later.later = true;
  EXPECT_EQ(w.hand_off(later), "ok");
  EXPECT_EQ(w.a.queues[0].items, std::vector<std::uint64_t>{w.a.items.back().item.id});
  EXPECT_EQ(w.a.items.back().item.status, store::DownloadStatus::queued);

  // Settings edits need no window.
  ipc::LaunchRequest exclude;
  exclude.exclude_site = "ads.example";
  EXPECT_EQ(w.hand_off(exclude), "ok");
  EXPECT_NE(w.a.settings.excluded_sites.find("ads.example"), std::string::npos);
}

// "ok" promises the download: the list read from disk holds it when the sender hears it (from the
// batch written for it until the list is saved), and it starts only after that write (here it fails at once without a runtime, so a later start shows as an
// error). A list that can't be saved takes nothing, and the sender learns why.
TEST(HeadlessHandOffs, AnOkComesOnlyOnceTheListOnDiskHoldsTheDownload) {
  Windowless w;
  // The list and whatever earlier tests handed over beside it.
  for (const auto& entry : fs::directory_iterator(store::downloads_path()->parent_path()))
    if (entry.path().filename().string().starts_with("downloads")) fs::remove(entry.path());
  // The batch file still open for more hand-offs is gone with them: later ones start a new file.
  (void)store::newest_added_batch(*store::downloads_path());
  EXPECT_EQ(w.hand_off(link("https://a.example/kept.zip")), "ok");
  const auto saved = store::load_downloads();
  ASSERT_EQ(saved.items.size(), 1u);
  EXPECT_EQ(saved.items[0].url.href(), "https://a.example/kept.zip");
  EXPECT_EQ(saved.items[0].status, store::DownloadStatus::queued) << "saved before it started";
  ASSERT_EQ(w.a.items.size(), 1u);
  EXPECT_EQ(w.a.items[0].item.status, store::DownloadStatus::error) << "started after the save";

  // A folder in the list file's place: no save can replace it.
  const fs::path data = zdtest::root() / "unsaveable-data";
  fs::remove_all(data);
  fs::create_directories(data / "downloads.json");
  const char* old = std::getenv("VORQ_DATA_DIR");
  const std::string kept_data = old ? old : "";
  ::setenv("VORQ_DATA_DIR", data.c_str(), 1);
  const auto verdict = w.hand_off(link("https://a.example/lost.zip"));
  ::setenv("VORQ_DATA_DIR", kept_data.c_str(), 1);
  EXPECT_TRUE(verdict.starts_with("refused: the download list can't be saved: ")) << verdict;
  ASSERT_EQ(w.a.items.size(), 1u);
  EXPECT_EQ(w.a.items[0].item.url.href(), "https://a.example/kept.zip");
}

// The crash monitor's test hand-off runs the test of its kind, window or not; without
// VORQ_CRASH_TEST=1 it does nothing.
TEST(HeadlessHandOffs, CrashTestHandOffRunsTheTest) {
  Windowless w;
  ipc::LaunchRequest crash;
  crash.show = "crash-test:abort";
  ::unsetenv("VORQ_CRASH_TEST");
  EXPECT_EQ(w.hand_off(crash), "ok");
  EXPECT_DEATH(
      {
        ::setenv("VORQ_CRASH_TEST", "1", 1);
        (void)app::intake_links(w.a, crash);
      },
      "");
}

// With a window, an address that names a .torrent file (by its path, its type or the address the
// browser ended at) opens the torrent add window with its request settings; `silent` skips the check.
TEST(HeadlessHandOffs, TorrentAddressesGoToTheTorrentWindow) {
  struct Case {
    const char* name;
    std::string url;
    std::optional<std::string> mime, final_url;
    bool silent;
    bool torrent;
  };
  const Case cases[] = {
      {"by its path", "https://a.example/linux.TORRENT?x=1", std::nullopt, std::nullopt, false, true},
      {"by its type", "https://a.example/get?id=3", "application/x-bittorrent; charset=binary", std::nullopt, false, true},
      {"by where it ended", "https://a.example/get?id=4", std::nullopt, "https://b.example/linux.torrent", false, true},
      {"silent", "https://a.example/linux.torrent", std::nullopt, std::nullopt, true, false},
      {"a plain file", "https://a.example/linux.iso", std::nullopt, std::nullopt, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app::App a;
    a.default_folder = zdtest::root() / "torrent-window";
    a.queues = {store::Queue{.name = "Main download queue"}};
    a.queue_running.assign(1, false);
    a.settings.show_start_dialog = false;
    auto r = link(c.url);
    r.mime = c.mime;
    r.final_url = c.final_url;
    r.silent = c.silent;
    r.referer = "https://a.example/page";
    EXPECT_FALSE(app::intake_links(a, r));
    EXPECT_EQ(a.slots->torrent_add_dialog.has_value(), c.torrent);
    EXPECT_EQ(a.items.empty(), c.torrent);
    if (c.torrent) {
      EXPECT_EQ(a.slots->torrent_add_dialog->source, url::Url::parse(c.url)->href());
      ASSERT_TRUE(a.slots->torrent_add_dialog->request);
      EXPECT_TRUE(a.slots->main_window_raise);
    }
  }
}

// Hand-offs of one file name set up at the same moment (in one pass over the channel, and in
// passes one after the other) each get a name of their own, reserved as it is chosen: none fails
// as already being downloaded, and a name cut to fit its folder still fits once it is numbered.
TEST(HeadlessHandOffs, DownloadsOfOneNameSetUpTogetherGetNamesOfTheirOwn) {
  const fs::path base = fixture::make_temp_folder("headless-names");
  fixture::NginxServer nginx;
  constexpr std::uint64_t kSize = 20000;
  fixture::write_pattern_file(nginx.root() / "small.bin", kSize);
  fixture::write_pattern_file(nginx.root() / "f3.bin", kSize);
  rt::Runtime runtime;
  auto [sender, receiver] = ipc::handoff_queue();
  auto app = app::create_app(app::AppStart{.runtime = &runtime, .requests = std::move(receiver)});
  app->headless = true;
  app->default_folder = base / "downloads";
  app->settings.show_start_dialog = false;
  // One connection at once: most of them wait for their turn.
  app->settings.max_connections = 1;
  app->connection_budget->set_connections(1);

  const std::string huge(100'000, 'h');
  std::vector<ipc::AnswerReceiver> verdicts;
  const auto send = [&](std::string address, std::optional<std::string> name) {
    auto request = link(std::move(address));
    request.name = std::move(name);
    auto [answer, verdict] = ipc::answer_slot();
    ASSERT_TRUE(sender.send(ipc::HandOff{std::move(request), std::move(answer)}));
    verdicts.push_back(std::move(verdict));
  };
  for (int pass = 0; pass < 3; ++pass) {
    for (int i = 0; i < 8; ++i) {
      const std::string n = std::to_string(pass * 8 + i);
      send(nginx.url("/small.bin?same=" + n), std::nullopt);
      send(nginx.url("/f3.bin?i=" + n), "f3.bin");
      if (i % 2 == 0) send(nginx.url("/small.bin?long=" + n), huge + ".bin");
    }
    app::logic_step(*app);
  }
  for (auto& verdict : verdicts) EXPECT_EQ(verdict.wait_for(0ms).value_or("(no answer)"), "ok");
  ASSERT_EQ(app->items.size(), 60u);
  // Names another program takes while their downloads wait for a connection: its files stay as
  // they are, and the downloads take names of their own.
  std::map<fs::path, std::string> outside;
  for (const auto& entry : app->items) {
    if (!app::waits_turn(entry) || outside.size() >= 4) continue;
    const std::string text = "another program's " + entry.item.dest.filename().string();
    std::ofstream(entry.item.dest, std::ios::binary) << text;
    outside.emplace(entry.item.dest, text);
  }
  ASSERT_FALSE(outside.empty());
  const auto ended = [&] {
    return std::ranges::all_of(app->items, [](const app::ListEntry& e) {
      return !e.job && (e.item.status == store::DownloadStatus::complete || e.item.status == store::DownloadStatus::error);
    });
  };
  const auto until = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < until && !ended()) {
    app::logic_step(*app);
    std::this_thread::sleep_for(10ms);
  }
  std::set<fs::path> files;
  for (const auto& entry : app->items) {
    SCOPED_TRACE(entry.item.url.href());
    EXPECT_EQ(entry.item.status, store::DownloadStatus::complete) << entry.item.error.value_or("");
    EXPECT_TRUE(files.insert(entry.item.dest).second) << entry.item.dest;
    EXPECT_TRUE(fixture::file_matches_pattern(entry.item.dest, kSize)) << entry.item.dest;
  }
  EXPECT_EQ(files.size(), 60u);
  for (const auto& [path, text] : outside) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text) << path;
    EXPECT_FALSE(files.contains(path)) << path;
  }
  app::drop_app(std::move(app));
  fs::remove_all(base);
}

torrent::SessionConfig seeder_config(const fs::path& home) {
  torrent::SessionConfig config;
  config.home = home;
  return config;
}

// Torrents without a window: a magnet link and a .torrent address handed off, and a paired
// device's magnet link, are listed in the background and added with all their files.
TEST(HeadlessHandOffs, TorrentsAreReadAndAddedWithoutAWindow) {
  const fs::path base = fixture::make_temp_folder("headless-torrents");
  fixture::NginxServer nginx;
  std::vector<torrent::CreatedTorrent> made;
  for (const char* name : {"a.bin", "b.bin", "c.bin"}) {
    fs::create_directories(base / "data");
    fixture::write_pattern_file(base / "data" / name, 70000);
    auto created = torrent::create_torrent(base / "data" / name);
    ASSERT_TRUE(created);
    made.push_back(std::move(*created));
  }
  std::ofstream(nginx.root() / "b.torrent", std::ios::binary) << made[1].bytes;
  auto seeder = torrent::open_lab_session(seeder_config(base / "seed"), {});
  ASSERT_TRUE(seeder);
  for (const auto& created : made) ASSERT_TRUE((*seeder)->add(created.bytes, {.folder = base / "data"}));
  const std::string peer = "127.0.0.1:" + std::to_string((*seeder)->port());

  fs::remove_all(*torrents::torrents_folder());
  rt::Runtime runtime;
  auto [sender, receiver] = ipc::handoff_queue();
  auto app = app::create_app(app::AppStart{.runtime = &runtime, .requests = std::move(receiver)});
  app->headless = true;
  app->default_folder = base / "downloads";
  torrents::ensure_torrents(*app);
  app->torrents->open_session = [peer](const torrent::SessionConfig& config) {
    return torrent::open_lab_session(config, {.peers = {peer}});
  };

  const auto hand_off = [&](ipc::LaunchRequest request) {
    auto [answer, verdict] = ipc::answer_slot();
    sender.send(ipc::HandOff{std::move(request), std::move(answer)});
    app::logic_step(*app);
    return verdict.wait_for(0ms).value_or("(no answer)");
  };
  EXPECT_EQ(hand_off(link("magnet:?xt=urn:btih:" + made[0].info_hash + "&x.pe=" + peer)), "ok");
  auto web = link(nginx.url("/b.torrent"));
  web.later = true;
  EXPECT_EQ(hand_off(web), "ok");
  auto device = link("magnet:?xt=urn:btih:" + made[2].info_hash + "&x.pe=" + peer);
  device.category = "Video";
  const auto pending = app::remote_add(*app, device);
  EXPECT_EQ(pending, (app::RemoteAddAnswer{.id = std::nullopt, .pending = true}));

  const auto entry_of = [&](const std::string& hash) -> const app::ListEntry* {
    for (const auto& e : app->items)
      if (e.item.torrent && e.item.torrent->hash == hash) return &e;
    return nullptr;
  };
  // Each magnet link is listed at once, and its row gives way to the torrent once listed.
  const auto torrents_listed = [&] {
    return app->items.size() == 3 &&
           std::ranges::all_of(app->items, [](const app::ListEntry& e) { return e.item.torrent.has_value(); });
  };
  const auto until = std::chrono::steady_clock::now() + 90s;
  while (std::chrono::steady_clock::now() < until && !torrents_listed()) {
    app::logic_step(*app);
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_TRUE(torrents_listed());
  const auto torrents_folder = model::category_folder_with_edits(settings::BuiltinCategory::torrents,
                                                                 app->default_folder, app->settings.category_dirs);
  const auto* magnet = entry_of(made[0].info_hash);
  ASSERT_TRUE(magnet);
  EXPECT_EQ(magnet->item.dest, torrents_folder / "a.bin");
  EXPECT_EQ(magnet->item.size, 70000u);
  const auto* queued = entry_of(made[1].info_hash);
  ASSERT_TRUE(queued);
  EXPECT_EQ(app->queues[0].items, std::vector<std::uint64_t>{queued->item.id});
  EXPECT_FALSE(queued->job);
  const auto* from_device = entry_of(made[2].info_hash);
  ASSERT_TRUE(from_device);
  EXPECT_EQ(from_device->item.category, settings::Category{settings::BuiltinCategory::video});
  EXPECT_TRUE(app->slots->progress_windows.empty());
  EXPECT_FALSE(app->slots->torrent_add_dialog);

  app->torrents->stop_session(true);
  app::drop_app(std::move(app));
  (*seeder).reset();
  fs::remove_all(base);
}

// An automation action is answered once the list holding its outcome is on disk, and says so when
// it cannot be; one whose client gave up waiting (and heard "timeout") is not carried out later.
TEST(HeadlessHandOffs, AutomationActionsAnswerOnceSavedAndNotAfterTheirClientGaveUp) {
  Windowless w;
  w.a.settings.automation_api = true;
  auto add = [&](std::uint64_t id) {
    app::ListEntry entry;
    entry.item.id = id;
    entry.item.url = *url::Url::parse("https://a.example/f" + std::to_string(id) + ".bin");
    entry.item.file_name = "f" + std::to_string(id) + ".bin";
    entry.item.dest = w.downloads / entry.item.file_name;
    entry.item.status = store::DownloadStatus::stopped;
    w.a.items.push_back(std::move(entry));
  };
  add(1);
  add(2);
  w.a.next_id = 3;
  auto action = [](std::string what, std::uint64_t id) {
    ipc::LaunchRequest r;
    r.action = std::move(what);
    r.ids = {id};
    return r;
  };

  // The client stopped waiting before the program came to it.
  {
    auto [answer, verdict] = ipc::answer_slot();
    ASSERT_TRUE(w.sender.send(ipc::HandOff{action("remove", 1), std::move(answer)}));
    ASSERT_TRUE(verdict.give_up());
    app::handle_requests(w.a);
    EXPECT_NE(app::find_entry(w.a, 1), nullptr) << "carried out after its client heard \"timeout\"";
  }
  EXPECT_EQ(w.hand_off(action("remove", 1)), R"({"done":[1],"skipped":[]})");
  EXPECT_EQ(app::find_entry(w.a, 1), nullptr);
  EXPECT_FALSE(store::load_downloads().items.empty()) << "answered before the list was saved";
  for (const auto& item : store::load_downloads().items) EXPECT_NE(item.id, 1u);

  // A folder in the list file's place: no save can replace it.
  const fs::path data = zdtest::root() / "unsaveable-automation";
  fs::remove_all(data);
  fs::create_directories(data / "downloads.json");
  const char* old = std::getenv("VORQ_DATA_DIR");
  const std::string kept_data = old ? old : "";
  ::setenv("VORQ_DATA_DIR", data.c_str(), 1);
  const auto refused = w.hand_off(action("remove", 2));
  ::setenv("VORQ_DATA_DIR", kept_data.c_str(), 1);
  const auto answer = nlohmann::json::parse(refused);
  EXPECT_EQ(answer.value("code", ""), "not-saved") << refused;
  EXPECT_TRUE(answer.value("error", "").starts_with("done, but the download list can't be saved: ")) << refused;
}

}  // namespace
