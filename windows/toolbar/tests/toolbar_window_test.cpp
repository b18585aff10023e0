// The toolbar of the real program's main window on a private X server: the buttons' rectangles at
// three window widths read from the node table (edge to edge from the leading side, the widest cut
// to one common whole-point width, never below the smallest), the cut captions' tooltips, the split
// buttons' drop-down menus opened by a press of their node, a button's command reaching the App
// (a waiting download served by nginx fetched through "Start Queue"), and screenshots of the window
// in English, Arabic and Japanese in the classic and the dark look (kept as artefacts).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fmt/format.h>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/child_process.h"
#include "testing/nginx.h"
#include "testing/pattern.h"
#include "testing/ui_driver.h"
#include "testing/program_test.h"
#include "testing/program_window.h"
#include "testing/window_test.h"
#include "ui/tests/x_window_test.h"
#include "windows/toolbar/toolbar_fit.h"

namespace {

using namespace fixture::program_names;

constexpr std::string_view kTitle = fixture::kMainTitle;
constexpr const char* kMenuTitle = "zarodownload menu 0";
constexpr int kButtons = 11;
constexpr bool kSplit[kButtons] = {false, true, false, false, false, false, false, false, false, true, true};

Json stored_item(std::uint64_t id, const std::string& name, const std::string& url, const fs::path& folder,
                 std::uint64_t size, const char* status) {
  return Json{{"id", id},           {"url", url},
              {"file_name", name},  {"dest", (folder / name).string()},
              {"size", size},       {"downloaded", 0},
              {"status", status},   {"category", "General"},
              {"description", ""},  {"last_try", nullptr},
              {"error", nullptr},   {"resumable", nullptr},
              {"checksum", nullptr}, {"added", "Dec 18 13:39:59 2026"},
              {"own_limit", nullptr}, {"video", nullptr},
              {"torrent", nullptr}, {"log", Json::array()},
              {"name_from_url", false}};
}

Json queue(const std::string& name, std::vector<std::uint64_t> items, bool sync) {
  return Json{{"name", name}, {"files_at_once", 4}, {"items", items}, {"sync", sync}};
}

class ToolbarWindow : public fixture::ProgramTest {
 protected:
  ToolbarWindow() : ProgramTest("toolbar-window", ZD_PROGRAM) {}


  // The program with this list and these settings, its window `width` points wide.
  UiWindow open(int width, Json settings, const Json& items = Json::array(), const Json& queues = nullptr) {
    settings["show_start_dialog"] = false;
    settings["window"] = {0, 0, width, 560};
    write_list(settings, items, queues.is_null() ? Json::object() : Json{{"queues", queues}});
    return start().value_or(UiWindow{});
  }

  // The node with this author id, once it is there and `holds` is true of it.
  std::optional<UiNode> node(const UiWindow& window, const std::string& author_id,
                             const std::function<bool(const UiNode&)>& holds = {}) {
    return fixture::wait_for_id(driver(), window, author_id, holds);
  }

  // The bodies and drop-down parts of the eleven buttons, as this frame drew them.
  struct Band {
    std::vector<UiNode> bodies;
    std::vector<std::optional<UiNode>> parts;
  };
  Band band(const UiWindow& window) {
    Band b;
    for (int i = 0; i < kButtons; ++i) {
      auto body = node(window, fmt::format("tb{}", i));
      if (!body) {
        ADD_FAILURE() << "no node tb" << i << "\n" << log();
        return {};
      }
      b.bodies.push_back(*body);
      b.parts.push_back(kSplit[i] ? node(window, fmt::format("tb{}-menu", i)) : std::nullopt);
    }
    return b;
  }
};

// At each width the buttons lie edge to edge from the left, each as wide as the fitting rule makes
// it from the natural widths read at 1280 points (where nothing is cut and the band has room): whole
// at 1280 and 930 (the English captions need some 810 points), the widest cut to one common whole-point cap at
// 790, all at the smallest (66, 81 with the drop-down part) and past the band's end at 600. Cut
// captions end in an ellipsis.
TEST_F(ToolbarWindow, ButtonsFitTheWidthOfTheWindow) {
  std::vector<chrome::ToolbarFitButton> natural;
  for (const int width : {1280, 930, 790, 600}) {
    SCOPED_TRACE(fmt::format("{} points", width));
    const UiWindow window = open(width, Json::object());
    const Band b = band(window);
    ASSERT_EQ(b.bodies.size(), std::size_t(kButtons));
    if (natural.empty()) {
      for (int i = 0; i < kButtons; ++i) natural.push_back({b.bodies[i].rect.width, kSplit[i]});
    }
    const std::optional<float> cap = chrome::toolbar_width_cap(natural, float(width));
    float natural_total = 0;
    for (const auto& n : natural) natural_total += chrome::toolbar_full_width(n, std::nullopt);
    EXPECT_EQ(cap.has_value(), natural_total > float(width));
    if (width == 1280) {
      EXPECT_LT(natural_total, 930.0f) << "the English captions fit 930 points";
    }
    if (width == 790) {
      EXPECT_GT(natural_total, 790.0f) << "but not 790";
    }
    float edge = 0;
    bool any_cut = false;
    for (int i = 0; i < kButtons; ++i) {
      SCOPED_TRACE(b.bodies[i].name);
      const UiNode& body = b.bodies[i];
      EXPECT_EQ(body.rect.x, edge) << "edge to edge";
      EXPECT_EQ(body.rect.width, chrome::toolbar_body_width(natural[i].natural, cap));
      EXPECT_EQ(body.rect.y, 22.0f) << "22 points below the menu bar's top";
      EXPECT_EQ(body.rect.height, 68.0f);
      EXPECT_FALSE(body.has_popup);
      EXPECT_EQ(b.parts[i].has_value(), kSplit[i]);
      if (b.parts[i]) {
        EXPECT_TRUE(b.parts[i]->has_popup);
        EXPECT_EQ(b.parts[i]->name, body.name + " menu") << "the drop-down part is named apart from its body";
        EXPECT_EQ(b.parts[i]->rect.x, body.rect.x + body.rect.width) << "the drop-down part trails the body";
        EXPECT_EQ(b.parts[i]->rect.width, 15.0f);
      }
      edge += chrome::toolbar_full_width(natural[i], cap);
      const bool cut = body.text != body.name;
      any_cut = any_cut || cut;
      EXPECT_EQ(cut, natural[i].natural > body.rect.width);
      if (cut) {
        EXPECT_TRUE(body.text.ends_with("\u2026") || body.text.ends_with("...")) << body.text;
      }
    }
    EXPECT_EQ(any_cut, cap.has_value());
    if (width >= 11 * 66 + 3 * 15) {
      EXPECT_LE(edge, float(width));
    } else {
      EXPECT_EQ(edge, float(11 * 66 + 3 * 15)) << "the smallest widths run past the end";
    }
    stop();
  }
}

// A cut caption shows the whole one while the pointer rests on its button.
TEST_F(ToolbarWindow, ACutCaptionShowsItsWholeTextAsTooltip) {
  const UiWindow window = open(600, Json::object());
  const Band b = band(window);
  ASSERT_EQ(b.bodies.size(), std::size_t(kButtons));
  const auto cut = std::find_if(b.bodies.begin(), b.bodies.end(), [](const UiNode& n) { return n.text != n.name; });
  ASSERT_NE(cut, b.bodies.end());
  EXPECT_FALSE(driver().find_node(window, NodeRole::text, cut->name));
  const std::string id = run_tool({"/usr/bin/xdotool", "search", "--sync", "--name", "^" + std::string(kTitle) + "$"});
  run_tool({"/usr/bin/xdotool", "mousemove", "--window", id.substr(0, id.find('\n')),
            std::to_string(int(cut->rect.x + cut->rect.width / 2)), std::to_string(int(cut->rect.y + 20))});
  const auto tip = driver().wait_for_node(window, NodeRole::text, cut->name);
  EXPECT_TRUE(tip) << "the tooltip of " << cut->text;
  fs::create_directories(fs::path(ZD_TOOLBAR_ARTEFACTS));
  EXPECT_TRUE(driver().screenshot(window, fs::path(ZD_TOOLBAR_ARTEFACTS) / "toolbar-600-tooltip.png"));
}

// A press of a split button's drop-down part opens its menu under it: the torrent commands, one
// row per queue for the queue buttons (also while the button itself is disabled).
TEST_F(ToolbarWindow, DropDownPartsOpenTheirMenus) {
  struct Case {
    int button;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {1, {"Open torrent file...", "Add magnet link...", "RSS feeds...", "Torrent settings..."}},
      {9, {"Start Main download queue", "Start Synchronization queue"}},
      {10, {"Stop Main download queue", "Stop Synchronization queue"}},
  };
  const UiWindow window = open(1280, Json::object());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    const auto part = node(window, fmt::format("tb{}-menu", c.button));
    ASSERT_TRUE(part) << log();
    const auto body = node(window, fmt::format("tb{}", c.button));
    ASSERT_TRUE(body);
    EXPECT_EQ(body->enabled, c.button != 10) << "Stop Queue waits for a running queue";
    ASSERT_TRUE(driver().press(window, *part));
    const auto menu = driver().wait_for_window(kMenuTitle);
    ASSERT_TRUE(menu) << log();
    for (const std::string& row : c.rows) {
      const auto item = driver().wait_for_node(*menu, NodeRole::menu_item, row);
      EXPECT_TRUE(item) << row;
      if (item && c.button == 10) {
        EXPECT_FALSE(item->enabled) << "no queue runs";
      }
    }
    if (c.button == 1) {
      fs::create_directories(fs::path(ZD_TOOLBAR_ARTEFACTS));
      // The menu is a window of its own: the screen around the button.
      run_tool({"/usr/bin/import", "-window", "root", "-crop", "420x260+0+0",
                (fs::path(ZD_TOOLBAR_ARTEFACTS) / "toolbar-torrent-menu.png").string()});
    }
    EXPECT_TRUE(driver().send_key(window, "Escape"));
    EXPECT_TRUE(wait_until([&] { return !driver().wait_for_window(kMenuTitle, 200ms); }, 30s)) << "closed";
  }

  // The pointer: a click on the drop-down part of the disabled "Stop Queue" opens its menu too.
  const auto stop_part = node(window, "tb10-menu");
  ASSERT_TRUE(stop_part);
  const std::string found = run_tool({"/usr/bin/xdotool", "search", "--sync", "--name", "^" + std::string(kTitle) + "$"});
  const std::string id = found.substr(0, found.find('\n'));
  run_tool({"/usr/bin/xdotool", "mousemove", "--window", id, std::to_string(int(stop_part->rect.x + 7)),
            std::to_string(int(stop_part->rect.y + 30)), "click", "1"});
  const auto menu = driver().wait_for_window(kMenuTitle);
  ASSERT_TRUE(menu) << "the pointer's click on the arrow\n" << log();
  EXPECT_TRUE(driver().wait_for_node(*menu, NodeRole::menu_item, "Stop Main download queue"));
  EXPECT_TRUE(driver().send_key(window, "Escape"));
}

// "Start Queue" starts the first queue: its waiting download is fetched from nginx; while the queue
// runs "Stop Queue" is the enabled one.
TEST_F(ToolbarWindow, StartQueueFetchesTheWaitingDownload) {
  fixture::NginxServer nginx;
  constexpr std::uint64_t kSize = 200'000;
  fixture::write_pattern_file(nginx.root() / "waiting.bin", kSize);
  const Json items = Json::array(
      {stored_item(1, "waiting.bin", nginx.url("/waiting.bin"), home_ / "Downloads", kSize, "Queued")});
  const Json queues = Json::array(
      {queue("Main download queue", {1}, false), queue("Synchronization queue", {}, true)});
  const UiWindow window = open(1280, Json::object(), items, queues);
  const auto start = node(window, "tb9", [](const UiNode& n) { return n.enabled; });
  ASSERT_TRUE(start) << log();
  ASSERT_TRUE(driver().press(window, *start));
  const auto done = driver().wait_for_node(window, NodeRole::list_option, "waiting.bin", [](const UiNode& n) {
    return n.value.find("Complete") != std::string::npos;
  });
  ASSERT_TRUE(done) << log();
  EXPECT_TRUE(fixture::file_matches_pattern(home_ / "Downloads" / "waiting.bin", kSize));
  EXPECT_NE(log().find("command StartQueue(0)"), std::string::npos) << log();
}

// The window for a reader to look at: English, Arabic (mirrored) and Japanese, light and dark.
class ToolbarWindowLooks : public ToolbarWindow, public testing::WithParamInterface<fixture::WindowLook> {};

TEST_P(ToolbarWindowLooks, Screenshots) {
  const Json items = Json::array({stored_item(1, "report.pdf", "http://127.0.0.1:9/report.pdf", home_ / "Downloads",
                                              5'242'880, "Stopped")});
  const UiWindow window = open(930, fixture::look_settings(GetParam()), items);
  ASSERT_TRUE(driver().wait_for_node(window, NodeRole::list_option, "report.pdf")) << log();
  ASSERT_TRUE(node(window, "tb10"));
  EXPECT_TRUE(driver().send_key(window, "Escape"));  // its frames put the window on the screen
  EXPECT_TRUE(fixture::Screenshots(ZD_TOOLBAR_ARTEFACTS).take(driver(), window, GetParam().file_name("main-toolbar")));
}

INSTANTIATE_TEST_SUITE_P(Looks, ToolbarWindowLooks, testing::ValuesIn(fixture::looks({"en", "ar", "ja"})),
                         fixture::look_name);

}  // namespace
