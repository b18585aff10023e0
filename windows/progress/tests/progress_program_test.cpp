// The progress window in the real program on a private X server, over a download nginx serves
// slowly on eight connections: its segments and connections shown live, Pause, Resume and Cancel
// through the test driver (checked in nginx's log, the list file and on disk), its own speed
// limit kept with the download, a completion action run when the download ends, and screenshots
// in English, Arabic and Japanese, light and dark; the long status of a disk without room for the
// file shown whole in English, Hebrew and Chinese.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "testing/child_process.h"
#include "testing/framed.h"
#include "testing/hand.h"
#include "testing/list_file.h"
#include "testing/nginx.h"
#include "testing/painted_order.h"
#include "testing/pattern.h"
#include "testing/program_test.h"
#include "testing/program_window.h"
#include "testing/small_disk.h"
#include "testing/window_test.h"
#include "testing/ui_driver.h"
#include "ui/tests/x_window_test.h"

namespace {

using namespace fixture::program_names;
constexpr const char* kRememberLimit = "Remember Speed Limiter settings for this file on download stop/resume";

bool wait_for_program(const std::function<bool()>& done, std::chrono::milliseconds limit = 60s) {
  return fixture::wait_until(done, limit);
}

class ProgressProgram : public fixture::ProgramTest {
 protected:
  ProgressProgram() : ProgramTest("progress-program", ZD_PROGRAM) {}


  UiWindow open(Json settings) {
    settings["show_start_dialog"] = false;
    settings["max_connections"] = 8;
    settings["default_folder"] = (home_ / "Downloads").string();
    write_list(settings);
    return start(extra_env_).value_or(UiWindow{});
  }

  // A hand-off of `address` from a second start; the progress window that opens for it.
  // A progress window's title leads with its percentage: "%", or Arabic's own sign.
  static bool shows_percent(const std::string& title) {
    return title.find('%') != std::string::npos || title.find("\xD9\xAA") != std::string::npos;
  }

  std::optional<UiWindow> download(const std::string& address, const std::string& name) {
    program_.start_again({"-d", address});
    std::optional<UiWindow> found;
    wait_for_program([&] {
      for (const UiWindow& w : driver().windows())
        if (w.title.find(name) != std::string::npos && shows_percent(w.title) && w.frames > 1) {
          found = w;
          return true;
        }
      return false;
    });
    return found;
  }

  bool window_gone(const std::string& name) {
    return wait_for_program([&] {
      for (const UiWindow& w : driver().windows())
        if (w.title.find(name) != std::string::npos && shows_percent(w.title)) return false;
      return true;
    });
  }

  std::optional<UiNode> node(const UiWindow& w, NodeRole role, const std::string& name,
                             const std::function<bool(const UiNode&)>& holds = {}) {
    return driver().wait_for_node(w, role, name, holds, 60s);
  }

  // The texts of the window's last frame that say `text`.
  std::size_t count_texts(const UiWindow& w, const std::string& text) {
    const auto nodes = driver().nodes(w);
    return static_cast<std::size_t>(
        std::count_if(nodes.begin(), nodes.end(), [&](const UiNode& n) { return n.role == NodeRole::text && n.name == text; }));
  }

  Json saved_item() {
    const Json list = Json::parse(fixture::read_text_file(dir_ / "downloads.json"), nullptr, false);
    if (list.is_discarded() || !list.contains("items") || list["items"].empty()) return Json::object();
    return list["items"][0];
  }

  std::vector<std::string> extra_env_;
};

fixture::NginxServer::Options slow_server(const fs::path& log) {
  return {.server_extra = "limit_rate 24k; access_log " + log.string() + " ranged;",
          .http_extra = "log_format ranged '$request $http_range $status';"};
}

TEST_F(ProgressProgram, ShowsSegmentsAndConnectionsAndPausesResumesLimitsAndCancels) {
  const fs::path access = dir_ / "access.log";
  fixture::NginxServer nginx(slow_server(access));
  fixture::write_pattern_file(nginx.root() / "long.bin", 24'000'000);
  open(Json::object());
  auto w = download(nginx.url("/long.bin"), "long.bin");
  ASSERT_TRUE(w) << log();

  // Live: the status, the connections' rows (six visible), the table's scroll bar for eight.
  ASSERT_TRUE(node(*w, NodeRole::text, "Receiving data...")) << log();
  EXPECT_TRUE(wait_for_program([&] { return count_texts(*w, "Receiving data...") >= 7; }))
      << "the status and six connection rows";
  EXPECT_TRUE(node(*w, NodeRole::text, "6"));
  const auto nodes = driver().nodes(*w);
  EXPECT_TRUE(std::any_of(nodes.begin(), nodes.end(), [](const UiNode& n) { return n.role == NodeRole::scroll_bar; }))
      << "eight connections scroll in six rows";
  // Pause: the download stops, the list says so, the button becomes Resume.
  ASSERT_TRUE(driver().press(*w, *node(*w, NodeRole::button, "Pause", [](const UiNode& n) { return n.enabled; })));
  ASSERT_TRUE(node(*w, NodeRole::text, "Paused")) << log();
  EXPECT_TRUE(wait_for_program([&] { return saved_item().value("status", "") == "Stopped"; })) << saved_item().dump();
  const std::uint64_t paused_at = saved_item().value("downloaded", std::uint64_t{0});
  // Without a running job no connection is listed: the status line alone says what is going on.
  EXPECT_TRUE(wait_for_program([&] { return count_texts(*w, "Receiving data...") == 0; }))
      << "connection rows of a paused download";
  // nginx logs a request when it ends: the pause ended the eight ranged requests.
  EXPECT_TRUE(wait_for_program([&] {
    const std::string text = fixture::read_text_file(access);
    return std::count(text.begin(), text.end(), '\n') >= 8 && text.find(" 206") != std::string::npos;
  })) << fixture::read_text_file(access);
  const std::string before = fixture::read_text_file(access);
  ASSERT_TRUE(driver().press(*w, *node(*w, NodeRole::button, "Resume", [](const UiNode& n) { return n.enabled; })));
  ASSERT_TRUE(node(*w, NodeRole::button, "Pause", [](const UiNode& n) { return n.enabled; })) << log();
  EXPECT_GT(paused_at, 0U);
  EXPECT_TRUE(wait_for_program([&] { return count_texts(*w, "Receiving data...") >= 7; })) << "the rows are back";

  // The status page's rate, in KB/sec; none while it shows another unit or is not drawn.
  const auto rate = [&]() -> std::optional<double> {
    for (const UiNode& n : driver().nodes(*w))
      if (n.role == NodeRole::text && n.name.ends_with(" KB/sec")) return std::stod(n.name);
    return std::nullopt;
  };
  std::optional<double> seen;
  EXPECT_TRUE(wait_for_program([&] { return (seen = rate()) && *seen > 100; }, 90s)) << seen.value_or(-1);

  // Its own limit, remembered with the download.
  ASSERT_TRUE(driver().press(*w, *node(*w, NodeRole::tab, "Speed Limiter")));
  const auto use = node(*w, NodeRole::check_box, "Use Speed Limiter");
  ASSERT_TRUE(use);
  const auto remember = node(*w, NodeRole::check_box, kRememberLimit);
  ASSERT_TRUE(remember);
  EXPECT_FALSE(driver().find_node(*w, NodeRole::check_box, "remember-limit")) << "its caption is no second check box";
  ASSERT_TRUE(driver().press(*w, *remember));
  ASSERT_TRUE(driver().press(*w, *use));
  ASSERT_TRUE(node(*w, NodeRole::check_box, "Use Speed Limiter", [](const UiNode& n) { return n.checked.value_or(false); }));
  std::optional<UiNode> box;
  ASSERT_TRUE(wait_for_program([&] {
    for (const UiNode& n : driver().nodes(*w))
      if (n.role == NodeRole::edit && n.enabled) box = n;
    return box.has_value();
  }));
  ASSERT_TRUE(driver().set_value(*w, *box, "25"));
  EXPECT_TRUE(wait_for_program([&] { return saved_item().value("own_limit", Json()) == Json(25 * 1024); }))
      << saved_item().dump() << log();

  // The engine holds the download to it: the rate on the status page falls from about 190 KB/s
  // (eight connections at nginx's 24 KB/s) to about 25.
  ASSERT_TRUE(driver().press(*w, *node(*w, NodeRole::tab, "Download status")));
  EXPECT_TRUE(wait_for_program([&] { return (seen = rate()) && *seen < 40; }, 90s)) << seen.value_or(-1);
  ASSERT_TRUE(driver().press(*w, *node(*w, NodeRole::tab, "Speed Limiter")));

  // A hand's click on the caption's text flips "Remember", and one on "Hide tab", over the
  // caption's zone, hides the tab and leaves the remembered limit alone.
  fixture::Hand hand;
  // The caption begins right of the bare box that carries the name.
  const auto caption = node(*w, NodeRole::check_box, kRememberLimit);
  ASSERT_TRUE(caption);
  const int caption_x = w->x + int(caption->rect.x + caption->rect.width) + 30;
  hand.click(caption_x, w->y + int(caption->rect.y + caption->rect.height / 2));
  EXPECT_TRUE(wait_for_program([&] { return saved_item().value("own_limit", Json(0)).is_null(); }))
      << "unticked: the limit is not remembered\n" << saved_item().dump();
  hand.click(caption_x, w->y + int(caption->rect.y + caption->rect.height / 2));
  EXPECT_TRUE(wait_for_program([&] { return saved_item().value("own_limit", Json()) == Json(25 * 1024); }))
      << saved_item().dump();
  hand.click_node(*w, *node(*w, NodeRole::button, "Hide tab"));
  ASSERT_TRUE(wait_for_program([&] { return !driver().find_node(*w, NodeRole::tab, "Speed Limiter"); }));
  EXPECT_EQ(saved_item().value("own_limit", Json()), Json(25 * 1024)) << "the click reached the caption below";

  // Hidden, the tab comes back through the strip's menu on a secondary click.
  const auto status_tab = node(*w, NodeRole::tab, "Download status");
  ASSERT_TRUE(status_tab);
  run_tool({"/usr/bin/xdotool", "mousemove", "--window", std::to_string(w->x11_window),
            std::to_string(int(status_tab->rect.x + status_tab->rect.width + 40)),
            std::to_string(int(status_tab->rect.y + status_tab->rect.height / 2))});
  run_tool({"/usr/bin/xdotool", "click", "3"});
  std::optional<std::pair<UiWindow, UiNode>> item;
  ASSERT_TRUE(wait_for_program([&] {
    for (const UiWindow& o : driver().windows())
      for (const UiNode& n : driver().nodes(o))
        if (n.role == NodeRole::menu_item && n.name.find("Show hidden tabs") != std::string::npos) item = {o, n};
    return item.has_value();
  }, 30s)) << log();
  EXPECT_TRUE(item->second.enabled);
  ASSERT_TRUE(driver().press(item->first, item->second));
  EXPECT_TRUE(node(*w, NodeRole::tab, "Speed Limiter"));

  // The details toggle clicked twice in one place: the window shrinks and grows again where it
  // stands, so the toggle stays under the pointer.
  const auto height = [&] {
    for (const UiWindow& o : driver().windows())
      if (o.key == w->key) return o.height;
    return 0;
  };
  const int tall = height();
  const auto at = hand.placed(*w);
  const auto hide = node(*w, NodeRole::button, "<< Hide details");
  ASSERT_TRUE(hide);
  const int toggle_x = at.first + int(hide->rect.x + hide->rect.width / 2);
  const int toggle_y = at.second + int(hide->rect.y + hide->rect.height / 2);
  hand.click(toggle_x, toggle_y);
  ASSERT_TRUE(node(*w, NodeRole::button, "Show details >>")) << log();
  ASSERT_TRUE(wait_for_program([&] { return height() < tall; }));
  EXPECT_EQ(hand.placed(*w), at) << "the window moved when it shrank";
  hand.click(toggle_x, toggle_y);
  EXPECT_TRUE(node(*w, NodeRole::button, "<< Hide details")) << "the second click missed the toggle";
  EXPECT_TRUE(wait_for_program([&] { return height() == tall; }));
  EXPECT_EQ(hand.placed(*w), at) << "the window moved when it grew";

  // Cancel: the window closes, the download stops and stays unfinished on disk.
  ASSERT_TRUE(driver().press(*w, *node(*w, NodeRole::button, "Cancel")));
  EXPECT_TRUE(window_gone("long.bin"));
  EXPECT_TRUE(wait_for_program([&] { return saved_item().value("status", "") == "Stopped"; })) << saved_item().dump();
  EXPECT_FALSE(fs::exists(home_ / "Downloads" / "long.bin"));
  EXPECT_TRUE(wait_for_program([&] { return fixture::read_text_file(access).size() > before.size(); }))
      << "the resumed requests reached nginx and ended with the cancel";
}

// A download from a folder named in Hebrew letters, in the Hebrew UI: its progress window shows the
// address readable (the letters, not their escapes) and left to right as a whole, the scheme and
// host before the folder and the folder before the file, as its glyphs are painted in the
// window's right-to-left line.
TEST_F(ProgressProgram, TheAddressReadsDecodedAndLeftToRightInHebrew) {
  const std::string folder = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";  // shalom
  const std::string escaped = "%D7%A9%D7%9C%D7%95%D7%9D";
  fixture::NginxServer nginx({.server_extra = "limit_rate 24k;"});
  fs::create_directories(nginx.root() / folder);
  fixture::write_pattern_file(nginx.root() / folder / "hebrew.bin", 24'000'000);
  open(fixture::look_settings({.language = "he"}));
  const auto w = download(nginx.url("/" + escaped + "/hebrew.bin"), "hebrew.bin");
  ASSERT_TRUE(w) << log();
  std::optional<UiNode> address;
  ASSERT_TRUE(wait_for_program([&] {
    for (const UiNode& n : driver().nodes(*w))
      if (n.role == NodeRole::text && n.name.find("hebrew.bin") != std::string::npos && n.name.find("http://") != std::string::npos)
        address = n;
    return address.has_value();
  })) << names(*w);
  EXPECT_EQ(address->text.find(escaped), std::string::npos) << address->text;
  EXPECT_TRUE(fixture::painted_left_of(address->text, true, "http://", folder));
  EXPECT_TRUE(fixture::painted_left_of(address->text, true, folder, "hebrew.bin"));
  EXPECT_TRUE(fixture::painted_left_of(address->text, true, "127.0.0.1", "hebrew.bin"));
}

// Under a window manager, as on a desktop.
class ProgressUnderWm : public fixture::Framed<ProgressProgram> {
 protected:
  // The window manager's stacking order of the windows, bottom first.
  std::vector<unsigned long> stacking() {
    const std::string listed = run_tool({"/usr/bin/timeout", "30", "/usr/bin/xprop", "-root", "_NET_CLIENT_LIST_STACKING"});
    std::vector<unsigned long> order;
    for (std::size_t at = listed.find("0x"); at != std::string::npos; at = listed.find("0x", at + 2))
      order.push_back(std::stoul(listed.substr(at), nullptr, 16));
    return order;
  }
  bool above(const UiWindow& top, const UiWindow& under) {
    const std::vector<unsigned long> order = stacking();
    const auto top_at = std::find(order.begin(), order.end(), top.x11_window);
    const auto under_at = std::find(order.begin(), order.end(), under.x11_window);
    return top_at != order.end() && under_at != order.end() && top_at > under_at;
  }
  // The open progress windows (their titles lead with the percentage and name the file).
  std::vector<UiWindow> progress_windows() {
    std::vector<UiWindow> out;
    for (const UiWindow& w : driver().windows())
      if (w.title.find(".bin") != std::string::npos && shows_percent(w.title) && w.frames > 1) out.push_back(w);
    return out;
  }
};

// Four downloads from one server handed over at once: their progress windows open one a step below
// the other, each at a place of its own, not all on one spot over the main window; the Download
// complete window of the first to end opens above the progress windows of the three still running,
// not hidden behind them.
TEST_F(ProgressUnderWm, WindowsOfDownloadsStartedTogetherCascadeAndTheEndComesAboveThem) {
  fixture::NginxServer nginx({.server_extra = "limit_rate 24k;"});
  for (const char* name : {"first.bin", "second.bin", "third.bin"})
    fixture::write_pattern_file(nginx.root() / name, 24'000'000);
  // At 24 KB/s on each of the connections the server's limit leaves it: it ends some seconds after
  // the windows opened.
  fixture::write_pattern_file(nginx.root() / "ends.bin", 600'000);
  open(Json::object());
  for (const char* name : {"first.bin", "second.bin", "third.bin", "ends.bin"})
    program_.start_again({"-d", nginx.url(std::string("/") + name)});
  std::vector<UiWindow> opened;
  const auto distinct = [](const std::vector<UiWindow>& windows) {
    for (std::size_t i = 0; i < windows.size(); ++i)
      for (std::size_t j = i + 1; j < windows.size(); ++j)
        if (windows[i].x == windows[j].x && windows[i].y == windows[j].y) return false;
    return true;
  };
  const auto places = [&] {
    std::string text;
    for (const UiWindow& w : opened) text += fmt::format("{} at {},{}\n", w.title, w.x, w.y);
    return text;
  };
  EXPECT_TRUE(wait_for_program([&] {
    opened = progress_windows();
    return opened.size() == 4 && distinct(opened);
  })) << places() << log();
  ASSERT_EQ(opened.size(), 4U) << places() << log();

  const auto done = driver().wait_for_window("Download complete", 120s);
  ASSERT_TRUE(done) << log();
  std::vector<UiWindow> running;
  EXPECT_TRUE(wait_for_program([&] {
    running = progress_windows();
    return running.size() == 3 && std::all_of(running.begin(), running.end(), [&](const UiWindow& w) { return above(*done, w); });
  }, 30s)) << "the Download complete window stays under a progress window\n"
           << run_tool({"/usr/bin/xprop", "-root", "_NET_CLIENT_LIST_STACKING"}) << places();
}

// The launcher entry's progress on a private session bus: shown while the download runs, hidden
// once it stopped, as a dock reads the signals.
// A server that sends no parts of a file: a stop starts the download again from the beginning, so
// the user's Pause (the progress window's), Stop All, Exit and Stop Queue ask first. No goes on downloading,
// Yes stops. A download that can be resumed pauses without a question (the test above).
TEST_F(ProgressProgram, AStopThatWouldLoseTheProgressAsksFirst) {
  fixture::NginxServer nginx({.server_extra = "limit_rate 24k; max_ranges 0;"});
  fixture::write_pattern_file(nginx.root() / "whole.bin", 24'000'000);
  open(Json::object());
  const auto w = download(nginx.url("/whole.bin"), "whole.bin");
  ASSERT_TRUE(w) << log();
  ASSERT_TRUE(node(*w, NodeRole::text, "Receiving data...")) << log();
  ASSERT_TRUE(wait_for_program([&] {
    const Json item = saved_item();
    return item.value("resumable", Json()) == false && item.value("downloaded", 0) > 0;
  })) << saved_item().dump();
  const auto main = driver().wait_for_window(fixture::kMainTitle);
  ASSERT_TRUE(main);
  // The list row's cells (its figures move while it downloads).
  const auto row = [&] {
    const auto n = driver().find_node(*main, NodeRole::list_option, "whole.bin");
    return n ? n->value : std::string();
  };
  const std::string losing = "The server can't send parts of the file, so it can't be resumed: \"whole.bin\" would start "
                             "again from the beginning.";
  // The question's window once it shows `question` after the words of the server's refusal.
  const auto question = [&](const std::string& title, const std::string& ask) -> std::optional<UiWindow> {
    const auto q = driver().wait_for_window(title);
    if (!q) return std::nullopt;
    if (!driver().wait_for_node(*q, NodeRole::text, losing + " " + ask)) {
      ADD_FAILURE() << names(*q);
      return std::nullopt;
    }
    return q;
  };
  struct Case {
    const char* what;
    std::function<void()> stop;
    const char* title;
    const char* ask;
  };
  const std::vector<Case> cases{
      {"the progress window's Pause",
       [&] { ASSERT_TRUE(driver().press(*w, *node(*w, NodeRole::button, "Pause", [](const UiNode& n) { return n.enabled; }))); },
       "Pause", "Pause anyway?"},
      {"Stop All", [&] { ASSERT_TRUE(press(*main, NodeRole::button, "Stop All")); }, "Stop All",
       "Stop all downloads anyway?"},
      {"Tasks > Exit", [&] { ASSERT_TRUE(fixture::choose_menu(driver(), *main, {"Tasks", "Exit"})); }, "Exit", "Exit anyway?"},
      {"Stop Queue, with the download in the running main queue",
       [&] {
         const auto r = driver().wait_for_node(*main, NodeRole::list_option, "whole.bin");
         ASSERT_TRUE(r);
         ASSERT_TRUE(driver().act(*main, *r, widgets::NodeAction::context_menu));
         const auto menu = driver().wait_for_window("zarodownload menu 0");
         ASSERT_TRUE(menu);
         const auto add = driver().wait_for_node(*menu, NodeRole::menu_item, "Add to queue");
         ASSERT_TRUE(add);
         ASSERT_TRUE(driver().act(*menu, *add, widgets::NodeAction::expand));
         const auto sub = driver().wait_for_window("zarodownload menu 1");
         ASSERT_TRUE(sub);
         ASSERT_TRUE(press(*sub, NodeRole::menu_item, "Main download queue"));
         // In the queue (its Queue column says so) before the queue starts.
         ASSERT_TRUE(driver().wait_for_node(*main, NodeRole::list_option, "whole.bin", [](const UiNode& n) {
           return n.value.find(", Queued,") != std::string::npos;
         }));
         ASSERT_TRUE(press(*main, NodeRole::button, "Start Queue"));
         ASSERT_TRUE(press(*main, NodeRole::button, "Stop Queue"));
       },
       "Stop", "Stop the queue anyway?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.stop();
    const auto q = question(c.title, c.ask);
    ASSERT_TRUE(q) << log();
    ASSERT_TRUE(press(*q, NodeRole::button, "No"));
    ASSERT_TRUE(gone(c.title));
    // It goes on: the window still offers Pause, and more arrives (the list row's figures move).
    EXPECT_TRUE(node(*w, NodeRole::button, "Pause", [](const UiNode& n) { return n.enabled; }));
    const std::string before = row();
    EXPECT_TRUE(wait_for_program([&] { return row() != before; }, 20s)) << before;
  }
  // Yes to Stop All stops it.
  ASSERT_TRUE(press(*main, NodeRole::button, "Stop All"));
  const auto q = question("Stop All", "Stop all downloads anyway?");
  ASSERT_TRUE(q);
  ASSERT_TRUE(press(*q, NodeRole::button, "Yes"));
  EXPECT_TRUE(wait_for_program([&] { return saved_item().value("status", "") == "Stopped"; })) << saved_item().dump();
}

TEST_F(ProgressProgram, LauncherEntryShowsTheProgressOfRunningDownloads) {
  pid_t bus = fixture::spawn_child({"/usr/bin/dbus-daemon", "--session", "--nofork", "--print-address=1"},
                                   dir_ / "bus.log", "");
  std::string address;
  ASSERT_TRUE(wait_for_program([&] {
    const std::string log = fixture::read_text_file(dir_ / "bus.log");
    if (const auto end = log.find('\n'); end != std::string::npos && log.starts_with("unix:")) address = log.substr(0, end);
    return !address.empty();
  }, 20s));
  pid_t monitor = fixture::spawn_child(
      {"/usr/bin/dbus-monitor", "--address", address, "type='signal',interface='com.canonical.Unity.LauncherEntry'"},
      dir_ / "monitor.log", "");
  extra_env_ = {"DBUS_SESSION_BUS_ADDRESS=" + address};
  fixture::NginxServer nginx({.server_extra = "limit_rate 24k;"});
  fixture::write_pattern_file(nginx.root() / "dock.bin", 24'000'000);
  open(Json::object());
  auto w = download(nginx.url("/dock.bin"), "dock.bin");
  ASSERT_TRUE(w) << log();
  const auto monitored = [&] { return fixture::read_text_file(dir_ / "monitor.log"); };
  EXPECT_TRUE(wait_for_program([&] {
    const std::string m = monitored();
    return m.find("application://zarodownload.desktop") != std::string::npos && m.find("progress-visible") != std::string::npos &&
           m.find("boolean true") != std::string::npos;
  }, 60s)) << monitored();
  ASSERT_TRUE(driver().press(*w, *node(*w, NodeRole::button, "Cancel")));
  EXPECT_TRUE(wait_for_program([&] { return monitored().find("boolean false") != std::string::npos; }, 60s)) << monitored();
  stop();
  fixture::stop_child(monitor, 2s);
  fixture::stop_child(bus, 2s);
}

TEST_F(ProgressProgram, ExitWhenDoneRunsAsTheDownloadCompletes) {
  fixture::NginxServer nginx({.server_extra = "limit_rate 40k;"});
  fixture::write_pattern_file(nginx.root() / "short.bin", 3'000'000);
  open(Json::object());
  auto w = download(nginx.url("/short.bin"), "short.bin");
  ASSERT_TRUE(w) << log();
  ASSERT_TRUE(driver().press(*w, *node(*w, NodeRole::tab, "Options on completion")));
  const auto show = node(*w, NodeRole::check_box, "Show download complete dialog");
  ASSERT_TRUE(show);
  const auto exit_box = node(*w, NodeRole::check_box, "Exit Zaro Download when done");
  ASSERT_TRUE(exit_box);
  EXPECT_FALSE(exit_box->enabled) << "unavailable while the dialog is to show";
  ASSERT_TRUE(driver().press(*w, *show));
  ASSERT_TRUE(node(*w, NodeRole::check_box, "Exit Zaro Download when done", [](const UiNode& n) { return n.enabled; }));
  ASSERT_TRUE(driver().press(*w, *node(*w, NodeRole::check_box, "Exit Zaro Download when done")));
  ASSERT_TRUE(node(*w, NodeRole::check_box, "Exit Zaro Download when done",
                   [](const UiNode& n) { return n.checked.value_or(false); }));
  const auto status = program_.wait_for_exit(90s);
  ASSERT_TRUE(status) << log();
  EXPECT_EQ(*status, 0) << log();
  EXPECT_EQ(saved_item().value("status", ""), "Complete");
  EXPECT_EQ(fs::file_size(home_ / "Downloads" / "short.bin"), 3'000'000U);
}

// A download the download limit holds back is still held after a restart, and starts once the
// limit's hours have passed: with the program's clock moved past them at the next start, it
// finishes.
TEST_F(ProgressProgram, ADownloadHeldByTheLimitStartsAfterARestartOnceTheHoursPassed) {
  // Eight connections at 40 KB/s: held somewhat past its first MiB, the rest fits in the next
  // hour's MiB.
  fixture::NginxServer nginx({.server_extra = "limit_rate 40k;"});
  fixture::write_pattern_file(nginx.root() / "held.bin", 2'000'000);
  open(Json{{"limits_on", true}, {"limits_mb", 1}, {"limits_hours", 1}, {"limits_warn", false}});
  ASSERT_TRUE(download(nginx.url("/held.bin"), "held.bin")) << log();
  const auto first_item = [](const Json& list) {
    return list.is_object() && list.contains("items") && !list["items"].empty() ? list["items"][0] : Json::object();
  };
  const Json held = first_item(saved_list_when([&](const Json& list) {
    const Json item = first_item(list);
    return item.value("status", "") == "Queued" && item.value("downloaded", 0) >= 1'048'576;
  }, 60s));
  ASSERT_EQ(held.value("status", ""), "Queued") << log();
  stop(std::chrono::seconds(20));
  const Json kept = Json::parse(fixture::read_text_file(dir_ / "quota.json"), nullptr, false);
  ASSERT_TRUE(kept.is_object()) << fixture::read_text_file(dir_ / "quota.json");
  EXPECT_EQ(kept.value("held", Json::array()), Json::array({held["id"]}));
  EXPECT_TRUE(kept.value("reached", false));
  ASSERT_NE(first_item(saved_list()).value("status", ""), "Complete");

  // An hour and a bit later the limit lets it go on by itself.
  fixture::write_text_file(dir_ / "clock", "3700");
  ASSERT_TRUE(start({"VORQ_TEST_CLOCK=" + (dir_ / "clock").string()})) << log();
  const Json done = first_item(
      saved_list_when([&](const Json& list) { return first_item(list).value("status", "") == "Complete"; }, 60s));
  EXPECT_EQ(done.value("status", ""), "Complete") << log();
  std::error_code ec;
  EXPECT_EQ(fs::file_size(home_ / "Downloads" / "held.bin", ec), 2'000'000U) << ec.message();
  const Json after = Json::parse(fixture::read_text_file(dir_ / "quota.json"), nullptr, false);
  EXPECT_EQ(after.value("held", Json::array({0})), Json::array());
}

// The progress window of a slow download in each language, light and dark.
class ProgressProgramLooks : public ProgressProgram, public testing::WithParamInterface<fixture::WindowLook> {};

TEST_P(ProgressProgramLooks, Screenshots) {
  const fs::path access = dir_ / "access.log";
  fixture::NginxServer nginx(slow_server(access));
  fixture::write_pattern_file(nginx.root() / "slow.bin", 24'000'000);
  open(fixture::look_settings(GetParam()));
  auto w = download(nginx.url("/slow.bin"), "slow.bin");
  ASSERT_TRUE(w) << log();
  ASSERT_TRUE(wait_for_program([&] {
    const auto nodes = driver().nodes(*w);
    return std::count_if(nodes.begin(), nodes.end(), [](const UiNode& n) { return n.role == NodeRole::text; }) >= 20;
  }));
  // The segments have grown visibly once the title passed 1% (in Latin or Arabic-Indic digits).
  EXPECT_TRUE(wait_for_program([&] {
    for (const UiWindow& x : driver().windows())
      if (x.key == w->key) return x.title.rfind("0%", 0) != 0 && x.title.rfind("\xD9\xA0\xD9\xAA", 0) != 0;
    return false;
  }));
  EXPECT_TRUE(fixture::Screenshots(ZD_PROGRESS_ARTEFACTS).take(driver(), *w, GetParam().file_name("progress")));
}

INSTANTIATE_TEST_SUITE_P(Looks, ProgressProgramLooks, testing::ValuesIn(fixture::looks({"en", "ar", "ja"})),
                         fixture::look_name);

// A download into a folder whose disk keeps too little room: its progress window's status tells
// the room needed and free and why the last 128 MB are kept, whole on lines of its own, over no
// other text of the window.
class ProgressProgramFullDisk : public ProgressProgram, public testing::WithParamInterface<fixture::WindowLook> {};

TEST_P(ProgressProgramFullDisk, TheNotEnoughSpaceStatusReadsWhole) {
  fixture::SmallDisk disk(130ull << 20);
  if (!disk.mounted()) GTEST_SKIP() << "no small file system can be mounted here";
  fixture::NginxServer nginx;
  fixture::write_pattern_file(nginx.root() / "five.bin", 5'000'000);
  write_list(fixture::look_settings(GetParam(), {{"show_start_dialog", false},
                                                 {"default_folder", disk.path().string()},
                                                 {"category_dirs", Json::array({Json::array({"General", disk.path().string()})})}}));
  ASSERT_TRUE(start()) << log();
  auto w = download(nginx.url("/five.bin"), "five.bin");
  ASSERT_TRUE(w) << log();
  // The status names the 128 MB kept free (Latin digits in these languages).
  std::optional<UiNode> status;
  ASSERT_TRUE(wait_for_program([&] {
    for (const UiNode& n : driver().nodes(*w))
      if (n.role == NodeRole::text && n.name.find("128") != std::string::npos) status = n;
    return status.has_value();
  })) << log();
  EXPECT_EQ(status->text, status->name) << "the status is shown cut";
  // The window as it stands now, grown for the status.
  for (const UiWindow& now : driver().windows())
    if (now.key == w->key) w = now;
  EXPECT_EQ(fixture::texts_that_do_not_fit(driver(), *w), std::vector<std::string>{});
  const auto overlaps = [](const widgets::NodeRect& a, const widgets::NodeRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
  };
  for (const UiNode& n : driver().nodes(*w))
    if (n.role == NodeRole::text && n.id != status->id && !n.name.empty())
      EXPECT_FALSE(overlaps(n.rect, status->rect)) << "'" << n.name << "' stands over the status";
  EXPECT_TRUE(screenshot(*w, fs::path(ZD_PROGRESS_ARTEFACTS) / GetParam().file_name("progress-full-disk")));
}

INSTANTIATE_TEST_SUITE_P(Looks, ProgressProgramFullDisk, testing::ValuesIn(fixture::looks({"en", "he", "zh-hans"}, false)),
                         fixture::look_name);

// A paused download's progress window in Hebrew and Arabic: each size reads as one measure, its
// number left of a unit in Latin letters, as the window paints it (the program's text-fit audit
// reads the painted glyphs; "MB 2.86" would be named).
class ProgressProgramSizes : public ProgressProgram, public testing::WithParamInterface<fixture::WindowLook> {};

TEST_P(ProgressProgramSizes, ReadAsOneMeasureInARightToLeftLine) {
  const fs::path file = home_ / "Downloads" / "paused.bin";
  Json item = fixture::stored_download({.id = 1, .url = "http://127.0.0.1:9/paused.bin", .dest = file,
                                        .size = 3'000'000, .downloaded = 1'500'000, .status = "Stopped"});
  write_list(fixture::look_settings(GetParam(), {{"show_start_dialog", false}}), Json::array({item}));
  const fs::path audit = dir_ / "fit-audit.txt";
  ASSERT_TRUE(start({"VORQ_FIT_AUDIT=" + audit.string()})) << log();
  ASSERT_EQ(run_second({"-show", "progress"}), 0) << second_log();
  std::optional<UiWindow> w;
  ASSERT_TRUE(wait_for_program([&] {
    for (const UiWindow& x : driver().windows())
      if (x.title.find("paused.bin") != std::string::npos && x.frames > 2) w = x;
    return w.has_value();
  })) << log();
  // The sizes painted: the file's, and what of it is downloaded.
  ASSERT_TRUE(wait_for_program([&] {
    std::size_t sizes = 0;
    for (const UiNode& n : driver().nodes(*w))
      if (n.role == NodeRole::text && (n.name.find("MB") != std::string::npos || n.name.find("KB") != std::string::npos ||
                                       n.name.find("\xD9\x85.\xD8\xA8\xD8\xA7\xD9\x8A\xD8\xAA") != std::string::npos))
        ++sizes;
    return sizes >= 2;
  })) << names(*w);
  EXPECT_TRUE(screenshot(*w, fs::path(ZD_PROGRESS_ARTEFACTS) / GetParam().file_name("progress-sizes")));
  std::vector<std::string> split;
  std::istringstream lines(fixture::read_text_file(audit));
  for (std::string line; std::getline(lines, line);)
    if (line.find("run order") != std::string::npos && line.find('B') != std::string::npos) split.push_back(line);
  EXPECT_EQ(split, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Looks, ProgressProgramSizes, testing::ValuesIn(fixture::looks({"he", "ar"}, false)),
                         fixture::look_name);

}  // namespace
