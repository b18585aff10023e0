// The status strip: the count text by the plural rules and with the selection, where the texts
// go, and the real program on a private X server showing how many downloads the picked view
// holds. Screenshots of the window with the strip in two looks are kept as artefacts.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fmt/format.h>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/app.h"
#include "testing/child_process.h"
#include "testing/ui_driver.h"
#include "ui/tests/x_window_test.h"
#include "windows/main/status_strip.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using fixture::UiDriver;
using fixture::UiNode;
using fixture::UiWindow;
using widgets::NodeRole;
using Json = nlohmann::json;

constexpr const char* kTitle = "Zaro Download 0.5.2";

TEST(StatusStrip, CountsShownDownloadsAndASelectionOfTwoOrMore) {
  struct Case {
    std::size_t shown, selected;
    const char* text;
  } const cases[] = {
      {0, 0, "0 downloads"},  {1, 0, "1 download"},  {1, 1, "1 download"},
      {2, 1, "2 downloads"},  {5, 2, "5 downloads   2 selected"}, {1500, 12, "1500 downloads   12 selected"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mainwin::strip_count_text(c.shown, c.selected), c.text) << c.shown << " " << c.selected;
  }
}

TEST(StatusStrip, SelectionIdsWithoutADownloadAreNotCounted) {
  app::App app;
  for (std::uint64_t id : {1, 2, 3}) {
    app::ListEntry e;
    e.item.id = id;
    e.item.file_name = fmt::format("f{}.bin", id);
    app.items.push_back(std::move(e));
  }
  // Gathered by the strip itself, and from the facts the window gathers for its frame.
  for (const bool frame : {false, true}) {
    const auto texts = [&] {
      if (frame) app.frame_facts = app::list_facts(app);
      const mainwin::StripTexts t = mainwin::strip_texts(app, 3);
      app.frame_facts.reset();
      return t;
    };
    app.selection = {1, 99};
    EXPECT_EQ(texts().count, "3 downloads") << "one download and an id of none";
    app.selection = {1, 3, 99};
    EXPECT_EQ(texts().count, "3 downloads   2 selected");
    EXPECT_EQ(texts().running, std::nullopt) << "nothing runs";
  }
}

TEST(StatusStrip, TextsSitInTheBottomLineBesideEachOther) {
  const mainwin::StripPlaces at = mainwin::strip_places({0, 478, 640, 500});
  EXPECT_EQ(at.count_x, 8);
  EXPECT_EQ(at.count_limit, 320) << "the count ends by the window's middle";
  EXPECT_EQ(at.running_end, 630);
  EXPECT_EQ(at.middle_y, 489);
  // A window narrower than the insets keeps the count's limit at its start.
  const mainwin::StripPlaces narrow = mainwin::strip_places({0, 78, 10, 100});
  EXPECT_GE(narrow.count_limit, narrow.count_x);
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

Json stored_item(std::uint64_t id, const std::string& name, const char* status) {
  return Json{{"id", id},           {"url", fmt::format("http://127.0.0.1:9/{}", id)},
              {"file_name", name},  {"dest", "/tmp/" + name},
              {"size", 1000},       {"downloaded", std::string_view(status) == "Complete" ? 1000 : 10},
              {"status", status},   {"category", "General"},
              {"description", ""},  {"last_try", nullptr},
              {"error", nullptr},   {"resumable", nullptr},
              {"checksum", nullptr}, {"added", "Dec 18 13:39:59 2026"},
              {"own_limit", nullptr}, {"video", nullptr},
              {"torrent", nullptr}, {"log", Json::array()},
              {"name_from_url", false}};
}

class StatusStripProgram : public zdtest::XWindowTest<> {
 protected:
  StatusStripProgram() : XWindowTest("status-strip", false) {}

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

  // The program over a list of two stopped downloads and one complete one.
  void open(const Json& settings) {
    Json base{{"language_asked", true}, {"show_start_dialog", false}};
    if (settings.is_object()) base.update(settings);
    Json items = Json::array({stored_item(1, "alpha.zip", "Stopped"), stored_item(2, "beta.iso", "Stopped"),
                              stored_item(3, "gamma.pdf", "Complete")});
    Json list{{"version", 3}, {"next_id", 4}, {"items", items}, {"settings", base}};
    fixture::write_text_file(dir_ / "downloads.json", list.dump());
    pid_ = fixture::spawn_child({"/usr/bin/env", "HOME=" + home_.string(), "XDG_CONFIG_HOME=" + (home_ / ".config").string(),
                                 "VORQ_TEST_DRIVER=1", ZD_PROGRAM},
                                dir_ / "program.log", "");
    auto connected = UiDriver::connect(dir_ / "test-driver.sock");
    ASSERT_TRUE(connected) << connected.error() << "\n" << log();
    driver_.emplace(std::move(*connected));
    const auto window = driver_->wait_for_window(kTitle);
    ASSERT_TRUE(window) << "no window titled " << kTitle << "\n" << log();
    main_ = *window;
  }
  void close() {
    fixture::stop_child(pid_, 10s);
    pid_ = -1;
    driver_.reset();
  }
  std::string log() { return fixture::read_text_file(dir_ / "program.log"); }

  // The strip's count line once it reads `text`.
  std::optional<UiNode> count_line(std::string_view text) {
    return driver_->wait_for_node(main_, NodeRole::text, text,
                                  [](const UiNode& n) { return n.author_id == "strip-left"; });
  }

  fs::path home_;
  pid_t pid_ = -1;
  std::optional<UiDriver> driver_;
  UiWindow main_{};
};

TEST_F(StatusStripProgram, CountsWhatThePickedViewShows) {
  {
    open({});
    const auto all = count_line("3 downloads");
    ASSERT_TRUE(all) << log();
    // In the bottom strip, in the window's start half (the X server tells its size).
    const std::string geometry =
        run_tool({"/usr/bin/xdotool", "getwindowgeometry", "--shell", std::to_string(main_.x11_window)});
    const auto field = [&](std::string_view name) {
      const std::size_t at = geometry.find("\n" + std::string(name) + "=");
      return at == std::string::npos ? 0 : std::atoi(geometry.c_str() + at + name.size() + 2);
    };
    const int width = field("WIDTH"), height = field("HEIGHT");
    ASSERT_GT(width, 0) << geometry;
    EXPECT_GT(all->rect.y, height - 22.0) << "at 100 %, in the bottom 22 points";
    EXPECT_LT(all->rect.y + all->rect.height, height);
    EXPECT_NEAR(all->rect.x, 8, 2);
    EXPECT_LT(all->rect.x + all->rect.width, width / 2.0 + 1);
    const auto finished = driver_->wait_for_node(main_, NodeRole::tree_row, "Finished (1)");
    ASSERT_TRUE(finished) << log();
    ASSERT_TRUE(driver_->press(main_, *finished));
    EXPECT_TRUE(count_line("1 download")) << "the finished view holds one";
    const auto unfinished = driver_->wait_for_node(main_, NodeRole::tree_row, "Unfinished (2)");
    ASSERT_TRUE(unfinished);
    ASSERT_TRUE(driver_->press(main_, *unfinished));
    EXPECT_TRUE(count_line("2 downloads"));
    close();
  }
}

TEST_F(StatusStripProgram, Screenshots) {
  const fs::path artefacts = fs::path(ZD_WINDOWS_ARTEFACTS);
  fs::create_directories(artefacts);
  {
    for (const bool dark : {false, true}) {
      SCOPED_TRACE(dark ? "dark" : "classic");
      open({{"always_dark", dark}});
      ASSERT_TRUE(count_line("3 downloads")) << log();
      // Focused, as a desktop shows it (and drawn again).
      run_tool({"/usr/bin/xdotool", "windowfocus", "--sync", std::to_string(main_.x11_window)});
      ASSERT_TRUE(count_line("3 downloads")) << log();
      const fs::path shot = artefacts / fmt::format("main-strip-en-{}.png", dark ? "dark" : "classic");
      ASSERT_TRUE(driver_->screenshot(main_, shot));
      EXPECT_GT(fs::exists(shot) ? fs::file_size(shot) : 0, 1000u);
      close();
    }
  }
}

}  // namespace
