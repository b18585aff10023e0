// The main window's caption follows the theme while the program runs: a theme with a caption of
// its own makes the window draw its caption bar (with Close, Maximize and Minimize) and moves the
// menu bar and everything under it 32 points down; going back to a theme that leaves the caption to
// the window manager takes the bar away again. The real program on a private X server, the themes
// chosen in the View menu.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "testing/child_process.h"
#include "testing/ui_driver.h"
#include "ui/tests/x_window_test.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using fixture::UiDriver;
using fixture::UiNode;
using fixture::UiWindow;
using widgets::NodeRole;
using Json = nlohmann::json;

constexpr const char* kTitle = "Zaro Download 0.5.2";
constexpr const char* kLevel0 = "zarodownload menu 0";
constexpr const char* kLevel1 = "zarodownload menu 1";

template <class F>
bool wait_until(F done, std::chrono::milliseconds limit = 30s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

class CaptionStyle : public zdtest::XWindowTest<> {
 protected:
  CaptionStyle() : XWindowTest("caption-style", false) {}

  void SetUp() override {
    XWindowTest::SetUp();
    if (IsSkipped()) return;
    home_ = dir_ / "home";
    fs::create_directories(home_);
  }
  void TearDown() override {
    fixture::stop_child(pid_, 10s);
    XWindowTest::TearDown();
  }

  void open() {
    Json settings{{"language_asked", true}, {"show_start_dialog", false}, {"theme", "classic"}};
    Json list{{"version", 3}, {"next_id", 1}, {"items", Json::array()}, {"settings", settings}};
    fixture::write_text_file(dir_ / "downloads.json", list.dump());
    pid_ = fixture::spawn_child({"/usr/bin/env", "HOME=" + home_.string(), "XDG_CONFIG_HOME=" + (home_ / ".config").string(),
                                 "VORQ_TEST_DRIVER=1", ZD_PROGRAM},
                                dir_ / "program.log", "");
    auto connected = UiDriver::connect(dir_ / "test-driver.sock");
    ASSERT_TRUE(connected) << connected.error() << "\n" << log();
    driver_.emplace(std::move(*connected));
    const auto window = driver_->wait_for_window(kTitle);
    ASSERT_TRUE(window) << log();
    main_ = *window;
  }
  std::string log() { return fixture::read_text_file(dir_ / "program.log"); }

  // View, Theme, then the theme's row.
  void choose_theme(const char* name) {
    const auto view = driver_->wait_for_node(main_, NodeRole::menubar_item, "View");
    ASSERT_TRUE(view) << log();
    ASSERT_TRUE(driver_->press(main_, *view));
    const auto level0 = driver_->wait_for_window(kLevel0);
    ASSERT_TRUE(level0) << log();
    const auto theme = driver_->wait_for_node(*level0, NodeRole::menu_item, "Theme");
    ASSERT_TRUE(theme);
    ASSERT_TRUE(driver_->press(*level0, *theme));
    const auto level1 = driver_->wait_for_window(kLevel1);
    ASSERT_TRUE(level1) << log();
    const auto row = driver_->wait_for_node(*level1, NodeRole::menu_item, name);
    ASSERT_TRUE(row) << name;
    ASSERT_TRUE(driver_->press(*level1, *row));
    // Chosen: the menu's windows go.
    ASSERT_TRUE(wait_until([&] {
      for (const UiWindow& w : driver_->windows())
        if (w.title == kLevel0) return false;
      return true;
    }));
  }
  // The menu bar's first title once it lies `below` the top or not.
  bool tasks_title_at(bool below) {
    return wait_until([&] {
      const auto tasks = driver_->find_node(main_, NodeRole::menubar_item, "Tasks");
      return tasks && (tasks->rect.y >= 32) == below;
    });
  }
  bool own_caption() { return driver_->find_node(main_, NodeRole::button, "Maximize").has_value(); }

  fs::path home_;
  pid_t pid_ = -1;
  std::optional<UiDriver> driver_;
  UiWindow main_{};
};

TEST_F(CaptionStyle, FollowsTheThemeWhileTheProgramRuns) {
  open();
  ASSERT_TRUE(tasks_title_at(false)) << log();
  EXPECT_FALSE(own_caption()) << "the classic theme leaves the caption to the window manager";

  choose_theme("Metro");
  EXPECT_TRUE(wait_until([&] { return own_caption(); })) << log();
  EXPECT_TRUE(tasks_title_at(true)) << "the menu bar starts under the caption bar";
  EXPECT_TRUE(driver_->find_node(main_, NodeRole::button, "Close"));
  EXPECT_TRUE(driver_->find_node(main_, NodeRole::button, "Minimize"));

  choose_theme("Classic");
  EXPECT_TRUE(wait_until([&] { return !own_caption(); })) << log();
  EXPECT_TRUE(tasks_title_at(false)) << "the menu bar back at the top";
}

}  // namespace
