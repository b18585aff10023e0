// The real program with its notification-area icon, on a private X server and a private session bus
// with the test's own watcher: the icon registers with the program's menu, closing the main window
// hides it and the program goes on, a left click on the icon shows it again, menu entries run
// their commands in the App, and Exit ends the program.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/child_process.h"
#include "testing/hand.h"
#include "testing/openbox.h"
#include "testing/status_bus.h"
#include "testing/ui_driver.h"
#include "testing/program_test.h"
#include "testing/program_window.h"
#include "testing/window_test.h"
#include "ui/tests/wm_close_message.h"
#include "ui/tests/x_window_test.h"

namespace {

using namespace fixture::program_names;

constexpr std::string_view kTitle = fixture::kMainTitle;

using fixture::by_label;

class TrayProgram : public fixture::ProgramTest {
 protected:
  TrayProgram() : ProgramTest("tray-program", ZD_PROGRAM, true) {}

  UiWindow open(bool close_to_tray, bool with_session = false) {
    write_list({{"close_to_tray", close_to_tray}});
    std::vector<std::string> args;
    if (with_session) args.emplace_back("--startup");
    return start({"VORQ_TEST_TRAY=1"}, args).value_or(UiWindow{});
  }

  bool logged(const std::string& line) {
    return wait_until([&] { return log().find(line) != std::string::npos; }, 60s);
  }

  unsigned long x11_window() {
    const std::string found = run_tool({"/usr/bin/xdotool", "search", "--sync", "--name", "^" + std::string(kTitle) + "$"});
    return std::strtoul(found.c_str(), nullptr, 10);
  }
  bool mapped(unsigned long window) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    XWindowAttributes a{};
    const bool viewable = XGetWindowAttributes(display, window, &a) && a.map_state == IsViewable;
    XCloseDisplay(display);
    return viewable;
  }

  std::optional<int> wait_for_exit(std::chrono::milliseconds limit = 30s) { return program_.wait_for_exit(limit); }
};

TEST_F(TrayProgram, CloseHidesToTheIconWhichShowsTheWindowAndRunsItsMenu) {
  fixture::StatusBus bus(ZD_TESTING_DIR "/status_watcher.py", true);
  ASSERT_TRUE(bus.ok()) << "no private session bus";
  (void)open(true);
  const auto item = bus.wait_item();
  ASSERT_TRUE(item) << "the icon did not register\n" << log();
  EXPECT_TRUE(logged("tray icon shown")) << log();
  const auto menu = bus.menu(*item);
  ASSERT_TRUE(menu);
  for (const char* label : {"Open Zaro Download", "Add new download", "Add batch download", "Downloads in progress",
                            "Speed Limiter", "Turn on", "Turn off", "Scheduler", "Start main download queue",
                            "Stop main download queue", "Options", "Exit"}) {
    EXPECT_NE(by_label(*menu, label), nullptr) << label;
  }

  const unsigned long window = x11_window();
  ASSERT_TRUE(wait_until([&] { return mapped(window); }, 20s));
  ASSERT_TRUE(testwm::send_wm_close(window));
  EXPECT_TRUE(logged("close: hidden to the notification area")) << log();
  EXPECT_TRUE(wait_until([&] { return !mapped(window); }, 20s)) << "the window is hidden";
  EXPECT_FALSE(wait_for_exit(2s)) << "the program goes on\n" << log();

  ASSERT_TRUE(bus.activate(*item));
  EXPECT_TRUE(logged("tray: Show")) << log();
  EXPECT_TRUE(wait_until([&] { return mapped(window); }, 20s)) << "a left click shows the window\n" << log();

  // Turn on: the limiter's setting in the App, kept in the list file; the menu's check follows.
  ASSERT_TRUE(bus.click(*item, by_label(*menu, "Turn on")->id));
  EXPECT_TRUE(logged("tray: LimiterOn")) << log();
  EXPECT_TRUE(wait_until([&] { return saved_settings().value("speed_limit_on", false); }, 30s))
      << saved_settings().dump() << "\n" << log();
  EXPECT_TRUE(wait_until(
      [&] {
        const auto now = bus.menu(*item);
        return now && by_label(*now, "Turn on")->toggle_state == 1 && by_label(*now, "Turn off")->toggle_state == 0;
      },
      20s));

  // Add new download opens the add-address window.
  ASSERT_TRUE(bus.click(*item, by_label(*menu, "Add new download")->id));
  EXPECT_TRUE(driver().wait_for_window("Enter new address to download")) << log();

  ASSERT_TRUE(bus.click(*item, by_label(*menu, "Exit")->id));
  EXPECT_EQ(wait_for_exit(), 0) << log();
}

// Under a window manager, with a menu of the menu bar open: Alt+F4 hides the window to the icon,
// and the menu goes with it, also when the window comes back.
TEST_F(TrayProgram, HidingTheWindowWithAMenuOpenClosesTheMenu) {
  if (!fixture::Openbox::available()) GTEST_SKIP() << "openbox is missing";
  fixture::Openbox openbox;
  fixture::StatusBus bus(ZD_TESTING_DIR "/status_watcher.py", true);
  ASSERT_TRUE(bus.ok()) << "no private session bus";
  ::unsetenv("VORQ_OFFSCREEN");  // the window takes the keyboard, as on a desktop
  const UiWindow window = open(true);
  const auto item = bus.wait_item();
  ASSERT_TRUE(item) << "the icon did not register\n" << log();
  ASSERT_TRUE(wait_until([&] { return mapped(window.x11_window); }, 20s));
  const auto menu_shown = [&] {
    return std::ranges::any_of(driver().windows(), [](const UiWindow& w) { return w.title == "zarodownload menu 0"; });
  };
  const auto menu_mapped = [&] {
    const std::string found = run_tool({"/usr/bin/xdotool", "search", "--onlyvisible", "--name", "^zarodownload menu 0$"});
    return !found.empty();
  };
  fixture::Hand hand;
  const auto tasks = driver().wait_for_node(window, widgets::NodeRole::menubar_item, "Tasks");
  ASSERT_TRUE(tasks);
  ASSERT_TRUE(wait_until([&] { return std::ranges::any_of(driver().windows(), [](const UiWindow& w) { return w.active; }); }, 20s))
      << "the window never had the keyboard";
  hand.click_node(window, *tasks);
  ASSERT_TRUE(wait_until(menu_shown, 20s)) << "the Tasks menu did not open";

  hand.key("Alt+F4");
  EXPECT_TRUE(logged("close: hidden to the notification area")) << log();
  EXPECT_TRUE(wait_until([&] { return !mapped(window.x11_window); }, 20s)) << "the window is hidden";
  EXPECT_TRUE(wait_until([&] { return !menu_shown() && !menu_mapped(); }, 20s)) << "the menu stayed open";

  ASSERT_TRUE(bus.activate(*item));
  EXPECT_TRUE(wait_until([&] { return mapped(window.x11_window); }, 20s)) << "a left click shows the window\n" << log();
  // A menu that came back with the window would be open once the window has drawn a few frames.
  const auto frames = [&] { return driver().frames_of(kTitle); };
  const std::uint64_t seen = frames();
  hand.move_to(window.x + int(tasks->rect.x + tasks->rect.width / 2), window.y + int(tasks->rect.y + tasks->rect.height) + 40);
  hand.move_to_node(window, *tasks);
  EXPECT_TRUE(wait_until([&] { return frames() >= seen + 3; }, 20s));
  EXPECT_FALSE(menu_shown() || menu_mapped()) << "the menu came back with the window";
  const auto shown = driver().wait_for_node(window, widgets::NodeRole::menubar_item, "Tasks",
                                            [](const fixture::UiNode& n) { return !n.expanded.value_or(false); });
  EXPECT_TRUE(shown) << "the title is still open";
}

// Started with the session: the window stays hidden while the panel shows the icon, which brings
// it back.
TEST_F(TrayProgram, StartWithTheSessionWaitsInTheNotificationArea) {
  fixture::StatusBus bus(ZD_TESTING_DIR "/status_watcher.py", true);
  ASSERT_TRUE(bus.ok());
  (void)open(true, true);
  const auto item = bus.wait_item();
  ASSERT_TRUE(item) << log();
  EXPECT_TRUE(logged("started with the session: in the notification area (")) << log();
  const unsigned long window = x11_window();
  EXPECT_FALSE(mapped(window)) << "hidden at the start\n" << log();
  ASSERT_TRUE(bus.activate(*item));
  EXPECT_TRUE(wait_until([&] { return mapped(window); }, 20s)) << log();
  EXPECT_EQ(log().find("minimized ("), std::string::npos) << log();
}

// Without close_to_tray the close quits, icon or not.
TEST_F(TrayProgram, CloseQuitsWithoutCloseToTray) {
  fixture::StatusBus bus(ZD_TESTING_DIR "/status_watcher.py", true);
  ASSERT_TRUE(bus.ok());
  (void)open(false);
  ASSERT_TRUE(bus.wait_item()) << log();
  ASSERT_TRUE(testwm::send_wm_close(x11_window()));
  EXPECT_EQ(wait_for_exit(), 0) << log();
  EXPECT_NE(log().find("close: quitting"), std::string::npos) << log();
}

}  // namespace
