// The notice where the list shows no row: which of the three it is, where its parts go, and the
// real program on a private X server showing it over an empty list and over an empty view, whose
// links add a download and show every download.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fmt/format.h>
#include <optional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "testing/child_process.h"
#include "testing/ui_driver.h"
#include "ui/tests/x_window_test.h"
#include "windows/main/empty_list_notice.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using app::ActionKind;
using fixture::UiDriver;
using fixture::UiNode;
using fixture::UiWindow;
using widgets::NodeRole;
using Json = nlohmann::json;

constexpr const char* kTitle = "Zaro Download 0.5.2";

TEST(EmptyListNotice, TheFirstCaseThatApplies) {
  struct Case {
    bool filtered, view_has, list_empty;
    const char* link;
    ActionKind action;
  } const cases[] = {
      {true, true, false, "Clear all filters", ActionKind::ClearFilters},
      {true, false, false, "Show all downloads", ActionKind::ShowAll},
      {true, false, true, "Add new download", ActionKind::AddUrl},
      {false, false, true, "Add new download", ActionKind::AddUrl},
      {false, false, false, "Show all downloads", ActionKind::ShowAll},
  };
  for (const Case& c : cases) {
    const mainwin::NoticeTexts t = mainwin::notice_texts(c.filtered, c.view_has, c.list_empty);
    EXPECT_EQ(t.link, c.link) << c.filtered << c.view_has << c.list_empty;
    EXPECT_EQ(t.action, c.action);
  }
  EXPECT_EQ(mainwin::notice_texts(false, false, true).title, "No downloads yet");
  EXPECT_EQ(mainwin::notice_texts(false, false, false).title, "No downloads here");
  EXPECT_EQ(mainwin::notice_texts(true, true, false).title, "No downloads match the filters");
}

TEST(EmptyListNotice, PlacedOnTheListsMiddle) {
  // A tall list: 59 above its middle; a short one: 16 under its top.
  const mainwin::NoticePlaces tall = mainwin::notice_places({100, 90, 500, 490});
  EXPECT_EQ(tall.x, 300);
  EXPECT_EQ(tall.circle_y, 290 - 59 + 20);
  EXPECT_EQ(tall.title_y, 290 - 59 + 66);
  EXPECT_EQ(tall.text_y, tall.title_y + 21);
  EXPECT_EQ(tall.link_y, tall.text_y + 27);
  const mainwin::NoticePlaces short_list = mainwin::notice_places({0, 90, 200, 150});
  EXPECT_EQ(short_list.circle_y, 90 + 16 + 20);
}

Json stored_item(std::uint64_t id, const std::string& name) {
  return Json{{"id", id},           {"url", fmt::format("http://127.0.0.1:9/{}", id)},
              {"file_name", name},  {"dest", "/tmp/" + name},
              {"size", 1000},       {"downloaded", 10},
              {"status", "Stopped"}, {"category", "General"},
              {"description", ""},  {"last_try", nullptr},
              {"error", nullptr},   {"resumable", nullptr},
              {"checksum", nullptr}, {"added", "Dec 18 13:39:59 2026"},
              {"own_limit", nullptr}, {"video", nullptr},
              {"torrent", nullptr}, {"log", Json::array()},
              {"name_from_url", false}};
}

template <class F>
bool wait_until(F done, std::chrono::milliseconds limit = 30s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

class EmptyListProgram : public zdtest::XWindowTest<> {
 protected:
  EmptyListProgram() : XWindowTest("empty-list", false) {}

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

  void open(const Json& items, const Json& settings) {
    Json base{{"language_asked", true}, {"show_start_dialog", false}};
    base.update(settings);
    Json list{{"version", 3}, {"next_id", 9}, {"items", items}, {"settings", base}};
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
  void close() {
    fixture::stop_child(pid_, 10s);
    pid_ = -1;
    driver_.reset();
  }
  std::string log() { return fixture::read_text_file(dir_ / "program.log"); }

  fs::path home_;
  pid_t pid_ = -1;
  std::optional<UiDriver> driver_;
  UiWindow main_{};
};

TEST_F(EmptyListProgram, LinksAddADownloadOrShowEveryDownload) {
  // An empty list: the link adds a download.
  open(Json::array(), Json{{"always_dark", true}});
  const auto add = driver_->wait_for_node(main_, NodeRole::link, "Add new download");
  ASSERT_TRUE(add) << log();
  EXPECT_TRUE(driver_->find_node(main_, NodeRole::text, "3 downloads") == std::nullopt);
  run_tool({"/usr/bin/xdotool", "windowfocus", "--sync", std::to_string(main_.x11_window)});
  ASSERT_TRUE(driver_->wait_for_node(main_, NodeRole::link, "Add new download"));
  fs::create_directories(fs::path(ZD_WINDOWS_ARTEFACTS));
  run_tool({"/usr/bin/import", "-window", "root", (fs::path(ZD_WINDOWS_ARTEFACTS) / "main-empty-en-dark.png").string()});
  ASSERT_TRUE(driver_->press(main_, *add));
  EXPECT_TRUE(wait_until([&] { return log().find("command AddUrl") != std::string::npos; })) << log();
  close();

  // A view with nothing in it: the link shows every download.
  open(Json::array({stored_item(1, "one.bin")}), Json{{"view", {{"Cat", "Music"}}}});
  const auto all = driver_->wait_for_node(main_, NodeRole::link, "Show all downloads");
  ASSERT_TRUE(all) << log();
  ASSERT_TRUE(driver_->press(main_, *all));
  EXPECT_TRUE(wait_until([&] { return !driver_->find_node(main_, NodeRole::link, "Show all downloads"); })) << log();
  EXPECT_TRUE(driver_->wait_for_node(main_, NodeRole::text, "1 download")) << "the strip counts every download";
}

}  // namespace
