// The add-trackers window on a private X server over a torrent download whose .torrent the App
// keeps: the command opens it, a tracker on the local network is refused with its line named and
// the window kept, a good list closes it and the kept torrent gets the trackers.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/actions/run_action.h"
#include "app/torrent/kept_torrent.h"
#include "app/torrent/torrents_state.h"
#include "testing/app_host.h"
#include "testing/child_process.h"
#include "testing/ui_driver.h"
#include "torrent/torrent_create.h"
#include "torrent/trackers.h"
#include "ui/tests/x_window_test.h"
#include "windows/torrent/add_trackers_window.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using fixture::AppHost;
using fixture::UiDriver;
using fixture::UiNode;
using widgets::NodeRole;

class AddTrackersWindow : public zdtest::XWindowTest<> {
 protected:
  AddTrackersWindow() : XWindowTest("add-trackers-window", true) {}
};

TEST_F(AddTrackersWindow, ChecksTheListAndHandsItToTheTorrent) {
  const fs::path content = dir_ / "Album";
  fs::create_directories(content);
  fixture::write_text_file(content / "track.flac", std::string(5000, 't'));
  auto made = torrent::create_torrent(content);
  ASSERT_TRUE(made);
  ASSERT_TRUE(torrents::save_kept_torrent(made->info_hash, made->bytes));
  const auto kept = torrents::kept_torrent_path(*torrents::torrents_folder(), made->info_hash);
  ASSERT_TRUE(kept);
  fixture::run_app_host([](app::App& a) { torrentdlg::run_add_trackers_window(a); }, [&](AppHost& host) {
    UiDriver driver;
    host.on_ui([&] {
      app::ListEntry e;
      e.item.id = 3;
      e.item.file_name = "Album";
      e.item.dest = content;
      e.item.status = store::DownloadStatus::stopped;
      e.item.torrent = store::TorrentSpec{.hash = made->info_hash, .files = std::nullopt, .folder = content};
      host.app.items.push_back(std::move(e));
      app::NoWindow none;
      app::run_action(host.app, {.kind = app::ActionKind::TorrentAddTrackers}, app::ActionSubject{3}, none);
    });
    const auto w = driver.wait_for_window("Add trackers");
    ASSERT_TRUE(w);
    std::optional<UiNode> box;
    ASSERT_TRUE(fixture::wait_until([&] {
      for (const UiNode& n : driver.nodes(*w))
        if (n.role == NodeRole::edit) box = n;
      return box.has_value();
    }, 20s));
    ASSERT_TRUE(driver.set_value(*w, *box, "udp://tracker.example.org:1337/announce\nhttp://10.0.0.2/announce"));
    ASSERT_TRUE(driver.press(*w, *driver.wait_for_node(*w, NodeRole::button, "OK")));
    EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::text,
                                     "A tracker on this computer or the local network is never contacted: http://10.0.0.2/announce"));
    EXPECT_TRUE(host.on_ui([&] { return host.app.add_trackers.has_value(); })) << "the window stays";
    fs::create_directories(ZD_TORRENT_ARTEFACTS);
    const std::uint64_t seen = w->frames;
    fixture::wait_until([&] {
      for (const auto& o : driver.windows())
        if (o.title == w->title && o.frames >= seen + 2) return true;
      return false;
    }, 20s);
    EXPECT_TRUE(driver.screenshot(*w, fs::path(ZD_TORRENT_ARTEFACTS) / "add-trackers-en.png"));

    ASSERT_TRUE(driver.set_value(*w, *box, "udp://tracker.example.org:1337/announce\n https://t.example.net/announce \n"));
    ASSERT_TRUE(driver.press(*w, *driver.wait_for_node(*w, NodeRole::button, "OK")));
    ASSERT_TRUE(fixture::wait_until([&] { return !host.on_ui([&] { return host.app.add_trackers.has_value(); }); }, 20s));
    const std::vector<std::string> want{"udp://tracker.example.org:1337/announce", "https://t.example.net/announce"};
    std::vector<std::string> got;
    EXPECT_TRUE(fixture::wait_until([&] { return (got = trackers::torrent_trackers(fixture::read_text_file(*kept))) == want; }, 20s))
        << ::testing::PrintToString(got);
  });
}

}  // namespace
