// The add-trackers window on a private X server over a torrent download whose .torrent the App
// keeps: the command opens it with the keyboard in the box and the hint under it, a tracker on the
// local network is refused with its line named (wrapped) and the window kept, an edit clears the
// message, a request for another torrent replaces the form, a good list closes it and the kept
// torrent gets the trackers.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "app/actions/run_action.h"
#include "app/slots/window_slots.h"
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

using namespace fixture::ui_names;
using fixture::AppHost;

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
    const auto open_for = [&](std::uint64_t id) {
      host.on_ui([&] {
        app::NoWindow none;
        app::run_action(host.app, {.kind = app::ActionKind::TorrentAddTrackers}, app::ActionSubject{id}, none);
      });
    };
    host.on_ui([&] {
      for (const auto& [id, name] : {std::pair<std::uint64_t, const char*>{3, "Album"}, {4, "Other album"}}) {
        app::ListEntry e;
        e.item.id = id;
        e.item.file_name = name;
        e.item.dest = content;
        e.item.status = store::DownloadStatus::stopped;
        e.item.torrent = store::TorrentSpec{.hash = made->info_hash, .files = std::nullopt, .folder = content};
        host.app.items.push_back(std::move(e));
      }
    });
    open_for(3);
    const std::string hint = "Kept with the torrent, after the trackers it has.";
    auto w = driver.wait_for_window("Add trackers");
    ASSERT_TRUE(w);
    const auto the_box = [&](const std::function<bool(const UiNode&)>& holds) {
      std::optional<UiNode> box;
      fixture::wait_until([&] {
        for (const UiNode& n : driver.nodes(*w))
          if (n.role == NodeRole::edit && holds(n)) box = n;
        return box.has_value();
      }, 20s);
      return box;
    };
    auto box = the_box([](const UiNode& n) { return n.focused; });
    ASSERT_TRUE(box) << "the box has the keyboard as the window opens";
    EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::text, hint));

    // A refused line: the message in place of the hint, whole on as many lines as it needs.
    const std::string local = "http://10.0.0.2/announce/a/rather/long/path/that/goes/on/and/on/beyond/the/window";
    ASSERT_TRUE(driver.set_value(*w, *box, "udp://tracker.example.org:1337/announce\n" + local));
    ASSERT_TRUE(driver.press(*w, *driver.wait_for_node(*w, NodeRole::button, "OK")));
    const auto error =
        driver.wait_for_node(*w, NodeRole::text, "A tracker on this computer or the local network is never contacted: " + local);
    ASSERT_TRUE(error);
    EXPECT_GT(error->rect.height, 20) << "the message wraps";
    EXPECT_FALSE(driver.find_node(*w, NodeRole::text, hint));
    EXPECT_TRUE(host.on_ui([&] { return host.app.slots->add_trackers.has_value(); })) << "the window stays";
    fs::create_directories(ZD_TORRENT_ARTEFACTS);
    const std::uint64_t seen = w->frames;
    fixture::wait_until([&] {
      for (const auto& o : driver.windows())
        if (o.title == w->title && o.frames >= seen + 2) return true;
      return false;
    }, 20s);
    EXPECT_TRUE(driver.screenshot(*w, fs::path(ZD_TORRENT_ARTEFACTS) / "add-trackers-en.png"));
    // An edit takes the message away.
    ASSERT_TRUE(driver.set_value(*w, *box, "udp://tracker.example.org:1337/announce"));
    EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::text, hint));
    EXPECT_TRUE(fixture::wait_until([&] { return !driver.find_node(*w, NodeRole::text, "A tracker on this computer or the local network is never contacted: " + local); }, 20s));

    // A request for another torrent replaces the form: its name, an empty box.
    open_for(4);
    EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::text, "Trackers to add to Other album, one address a line:"))
        << "the heading names the second torrent";
    EXPECT_TRUE(the_box([](const UiNode& n) { return n.value.empty() && n.focused; }));
    // Closed and opened again for the first: the box has the keyboard once more.
    ASSERT_TRUE(driver.press(*w, *driver.wait_for_node(*w, NodeRole::button, "Cancel")));
    ASSERT_TRUE(fixture::wait_until([&] { return !host.on_ui([&] { return host.app.slots->add_trackers.has_value(); }); }, 20s));
    open_for(3);
    std::optional<UiWindow> again;
    ASSERT_TRUE(fixture::wait_until([&] {
      for (const UiWindow& o : driver.windows())
        if (o.title == "Add trackers" && o.key != w->key && o.frames > 0) again = o;
      return again.has_value();
    }, 30s));
    w = again;
    box = the_box([](const UiNode& n) { return n.focused; });
    ASSERT_TRUE(box) << "the box has the keyboard for the new form";

    ASSERT_TRUE(driver.set_value(*w, *box, "udp://tracker.example.org:1337/announce\n https://t.example.net/announce \n"));
    ASSERT_TRUE(driver.press(*w, *driver.wait_for_node(*w, NodeRole::button, "OK")));
    ASSERT_TRUE(fixture::wait_until([&] { return !host.on_ui([&] { return host.app.slots->add_trackers.has_value(); }); }, 20s));
    const std::vector<std::string> want{"udp://tracker.example.org:1337/announce", "https://t.example.net/announce"};
    std::vector<std::string> got;
    EXPECT_TRUE(fixture::wait_until([&] { return (got = trackers::torrent_trackers(fixture::read_text_file(*kept))) == want; }, 20s))
        << ::testing::PrintToString(got);
  });
}

}  // namespace
