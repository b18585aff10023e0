// The real program's menu bar on a private X server, driven through the test driver and the
// pointer: Alt, F10 and Alt with a letter open menus, Left and Right walk the titles round, a
// submenu opens on hover and on Right and closes once the pointer rests on a command row, Escape
// closes one level, a release over a row chooses it, the menu closes once the program lost the
// focus, and every menu holds its entries with their key hints. Screenshots of a menu with its
// submenu open in three languages and two looks are kept as artefacts.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fmt/format.h>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/program_test.h"
#include "testing/window_test.h"

namespace {

using namespace fixture::program_names;
using fixture::wait_until;

constexpr const char* kLevel0 = "zarodownload menu 0";
constexpr const char* kLevel1 = "zarodownload menu 1";

class MainMenubar : public fixture::ProgramTest {
 protected:
  MainMenubar() : ProgramTest("main-menubar", ZD_PROGRAM) {}

  UiWindow open(const Json& settings) {
    write_list(settings);
    main_ = start().value_or(UiWindow{});
    // The main window holds the keyboard focus, as a window the user clicked would.
    run_tool({"/usr/bin/xdotool", "windowfocus", "--sync", std::to_string(main_.x11_window)});
    return main_;
  }

  void close() { stop(); }

  std::optional<UiWindow> level(const char* title) {
    for (const UiWindow& w : driver().windows()) {
      if (w.title == title) return w;
    }
    return std::nullopt;
  }
  bool level_gone(const char* title) {
    return wait_until([&] { return !level(title); });
  }
  // The menu item `name` of the level titled `title`, once it holds `holds`.
  std::optional<UiNode> item(const char* title, std::string_view name, const std::function<bool(const UiNode&)>& holds = {}) {
    const auto w = driver().wait_for_window(title);
    if (!w) return std::nullopt;
    return driver().wait_for_node(*w, NodeRole::menu_item, name, holds);
  }
  std::optional<UiNode> title(std::string_view name, const std::function<bool(const UiNode&)>& holds = {}) {
    return driver().wait_for_node(main_, NodeRole::menubar_item, name, holds);
  }
  static bool highlighted(const UiNode& n) { return n.focused; }
  static bool expanded(const UiNode& n) { return n.expanded == true; }

  // The pointer onto the middle of a node of the window titled `title`.
  void point_at(const char* window_title, const UiNode& node) {
    // The driver's window list names the X window; the X server tells where it is.
    const auto w = level(window_title);
    ASSERT_TRUE(w);
    const std::string geometry =
        run_tool({"/usr/bin/xdotool", "getwindowgeometry", "--shell", std::to_string(w->x11_window)});
    const auto field = [&](std::string_view name) {
      const std::size_t at = geometry.find(std::string(name) + "=");
      return at == std::string::npos ? 0 : std::atoi(geometry.c_str() + at + name.size() + 1);
    };
    const int x = field("X") + static_cast<int>(node.rect.x + node.rect.width / 2);
    const int y = field("Y") + static_cast<int>(node.rect.y + node.rect.height / 2);
    run_tool({"/usr/bin/xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y)});
  }

  UiWindow main_{};
};

TEST_F(MainMenubar, KeysOpenWalkAndCloseTheMenus) {
  open({});
  ASSERT_TRUE(title("Tasks")) << log();
  // A lone Alt opens the first menu with its first row highlighted; Down moves on.
  ASSERT_TRUE(driver().send_key(main_, "Left Alt"));
  ASSERT_TRUE(item(kLevel0, "Add new download", highlighted)) << log();
  EXPECT_TRUE(title("Tasks", expanded));
  ASSERT_TRUE(driver().send_key(main_, "Down"));
  EXPECT_TRUE(item(kLevel0, "Open torrent file...", highlighted));
  // Right and Left step through the titles and wrap round at both ends.
  struct Step {
    const char* key;
    const char* title;
    const char* first_row;
  };
  for (const Step& s : {Step{"Right", "File", "Stop Download"}, Step{"Left", "Tasks", "Add new download"},
                        Step{"Left", "Help", "Help contents"}, Step{"Right", "Tasks", "Add new download"}}) {
    SCOPED_TRACE(s.key + std::string(" to ") + s.title);
    ASSERT_TRUE(driver().send_key(main_, s.key));
    EXPECT_TRUE(title(s.title, expanded));
    EXPECT_TRUE(item(kLevel0, s.first_row, highlighted));
  }
  // Right on a submenu row opens it beside its row; Escape closes that level only, then the menu.
  ASSERT_TRUE(driver().send_key(main_, "End"));
  ASSERT_TRUE(driver().send_key(main_, "Up"));
  ASSERT_TRUE(item(kLevel0, "Import", highlighted));
  ASSERT_TRUE(driver().send_key(main_, "Right"));
  ASSERT_TRUE(item(kLevel1, "From KOLT export file...", highlighted)) << log();
  EXPECT_TRUE(item(kLevel0, "Import", expanded));
  ASSERT_TRUE(driver().send_key(main_, "Escape"));
  EXPECT_TRUE(level_gone(kLevel1));
  EXPECT_TRUE(item(kLevel0, "Import", [](const UiNode& n) { return n.expanded == false; }));
  ASSERT_TRUE(driver().send_key(main_, "Escape"));
  EXPECT_TRUE(level_gone(kLevel0));
  EXPECT_TRUE(title("Tasks", [](const UiNode& n) { return n.expanded == false; }));

  // Alt with a title's access key opens that title; F10 the first.
  struct Open {
    const char* chord;
    const char* title;
  };
  for (const Open& o : {Open{"Alt+D", "Downloads"}, Open{"Alt+H", "Help"}, Open{"Alt+T", "Tasks"}, Open{"F10", "Tasks"}}) {
    SCOPED_TRACE(o.chord);
    ASSERT_TRUE(driver().send_key(main_, o.chord));
    EXPECT_TRUE(title(o.title, expanded));
    ASSERT_TRUE(driver().wait_for_window(kLevel0));
    ASSERT_TRUE(driver().send_key(main_, "Escape"));
    EXPECT_TRUE(level_gone(kLevel0));
  }
}

TEST_F(MainMenubar, ThePointerOpensSubmenusAndChooses) {
  open({});
  ASSERT_TRUE(title("Tasks")) << log();
  ASSERT_TRUE(driver().press(main_, *title("Tasks")));
  const auto exported = item(kLevel0, "Export");
  ASSERT_TRUE(exported) << log();
  // Hovering a submenu row opens its submenu.
  point_at(kLevel0, *exported);
  EXPECT_TRUE(item(kLevel0, "Export", highlighted)) << "the row under the pointer is lit";
  ASSERT_TRUE(item(kLevel1, "To KOLT export file...")) << log();
  // Resting on a command row closes it, not at once but 0.35 s later.
  const auto exit_row = item(kLevel0, "Exit");
  ASSERT_TRUE(exit_row);
  const auto left = std::chrono::steady_clock::now();
  point_at(kLevel0, *item(kLevel0, "Show drop target"));
  EXPECT_TRUE(level_gone(kLevel1));
  EXPECT_GE(std::chrono::steady_clock::now() - left, 340ms) << "the submenu waited for the pointer to rest";
  ASSERT_TRUE(driver().wait_for_window(kLevel0));
  // The submenu's window took the keyboard focus where no window manager runs, and handed it back
  // on closing: the program still holds the focus, so the menu outlasts its focus timer (0.4 s).
  const auto shut = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - shut < 700ms) {
    ASSERT_TRUE(level(kLevel0)) << "the menu closed as if the program had lost the focus";
    std::this_thread::sleep_for(20ms);
  }
  // A release over a row chooses it: the drop target is shown, and the menu says so next time.
  EXPECT_TRUE(item(kLevel0, "Show drop target", [](const UiNode& n) { return n.checked != true; }));
  run_tool({"/usr/bin/xdotool", "click", "1"});
  EXPECT_TRUE(level_gone(kLevel0)) << log();
  // The main window holds the focus, as a desktop gives it (without a window manager the X server
  // starts with the focus following the pointer, which no window counts as having it).
  run_tool({"/usr/bin/xdotool", "windowfocus", "--sync", std::to_string(main_.x11_window)});
  ASSERT_TRUE(driver().send_key(main_, "F10"));
  EXPECT_TRUE(item(kLevel0, "Show drop target", [](const UiNode& n) { return n.checked == true; })) << log();

  // The program losing the focus closes the menu 0.4 s later.
  const auto root = run_tool({"/usr/bin/xdotool", "search", "--maxdepth", "0", "--name", ".*"});
  const auto lost = std::chrono::steady_clock::now();
  run_tool({"/usr/bin/xdotool", "windowfocus", root.substr(0, root.find('\n'))});
  EXPECT_TRUE(level_gone(kLevel0)) << log();
  EXPECT_GE(std::chrono::steady_clock::now() - lost, 390ms);
  EXPECT_TRUE(title("Tasks", [](const UiNode& n) { return n.expanded == false; }));
}

// Every menu's entries with their key hints, and the "Arrange files" submenu.
TEST_F(MainMenubar, EveryMenuHoldsItsEntriesWithTheirKeys) {
  open({});
  ASSERT_TRUE(title("Tasks")) << log();
  struct Entry {
    const char* name;
    const char* hint;
  };
  struct Menu {
    const char* title;
    std::vector<Entry> entries;
  };
  const std::vector<Menu> menus = {
      {"Tasks",
       {{"Add new download", "Ctrl+N"}, {"Open torrent file...", ""}, {"Add magnet link...", ""},
        {"Torrent settings...", ""}, {"Add batch download", ""}, {"Add batch download from clipboard", ""},
        {"Download video from a page...", ""}, {"Social media downloader...", ""}, {"Link grabber...", ""},
        {"RSS feeds...", ""}, {"Show drop target", ""}, {"Export", ""}, {"Import", ""}, {"Exit", ""}}},
      {"File",
       {{"Stop Download", ""}, {"Remove", "Delete"}, {"Remove with files", "Shift+Delete"}, {"Download Now", ""},
        {"Redownload", ""}}},
      {"Downloads",
       {{"Pause All", ""}, {"Stop All", ""}, {"Delete All Completed", ""}, {"Find", "Ctrl+F"}, {"Find Next", "F3"},
        {"Select all", "Ctrl+A"}, {"Scheduler", ""}, {"Start queue", ""}, {"Stop queue", ""}, {"Speed Limiter", ""},
        {"Options", ""}}},
      {"View",
       {{"Hide categories", ""}, {"Arrange files", ""}, {"Toolbar", ""}, {"Tray icon", ""},
        {"Customize URL List...", ""}, {"Dark Mode support", ""}, {"Always dark", ""}, {"Theme", ""},
        {"Interface size", ""}, {"Draw with", ""}, {"Font", ""}, {"Language...", ""}}},
      {"Help",
       {{"Help contents", ""}, {"Tutorials", ""}, {"Scheduler and queues", ""}, {"Video downloads", ""},
        {"Keyboard shortcuts", ""}, {"ZARO Download Home Page", ""}, {"Report a problem", ""},
        {"Check for updates...", ""}, {"About ZARO Download", ""}, {"Tell a friend", ""}, {"Support ZARO", ""}}},
  };
  for (const Menu& m : menus) {
    SCOPED_TRACE(m.title);
    ASSERT_TRUE(driver().press(main_, *title(m.title)));
    ASSERT_TRUE(title(m.title, expanded));
    for (const Entry& e : m.entries) {
      const auto node = item(kLevel0, e.name);
      ASSERT_TRUE(node) << e.name;
      EXPECT_EQ(node->value, e.hint) << e.name;
    }
    const auto w = driver().wait_for_window(kLevel0);
    ASSERT_TRUE(w);
    std::size_t rows = 0;
    for (const UiNode& n : driver().nodes(*w)) rows += n.role == NodeRole::menu_item;
    EXPECT_EQ(rows, m.entries.size()) << "no entry more";
    ASSERT_TRUE(driver().send_key(main_, "Escape"));
    ASSERT_TRUE(level_gone(kLevel0));
  }
  // "Arrange files", opened by the driver: twelve orders, the order of addition checked.
  ASSERT_TRUE(driver().press(main_, *title("View")));
  const auto arrange = item(kLevel0, "Arrange files");
  ASSERT_TRUE(arrange);
  ASSERT_TRUE(driver().act(*driver().wait_for_window(kLevel0), *arrange, widgets::NodeAction::expand));
  EXPECT_TRUE(item(kLevel1, "By Order Of Addition", [](const UiNode& n) { return n.checked == true; })) << log();
  for (const char* name : {"By File Name", "By Size", "By Status", "By Time Left", "By Transfer Rate",
                           "By Last Try Date", "By Date Added", "By Description"}) {
    EXPECT_TRUE(item(kLevel1, name, [](const UiNode& n) { return n.enabled; })) << name;
  }
  for (const char* name : {"By Save Path", "By Referer", "By Parent Web Page"}) {
    EXPECT_TRUE(item(kLevel1, name, [](const UiNode& n) { return !n.enabled; })) << name;
  }
}

// A menu with its submenu open, for a reader: three languages, the classic and a dark look.
class MainMenubarLooks : public MainMenubar, public testing::WithParamInterface<fixture::WindowLook> {};

TEST_P(MainMenubarLooks, ScreenshotOfAMenuWithItsSubmenu) {
  const fixture::WindowLook& look = GetParam();
  open(fixture::look_settings(look));
  // Alt, then up from the first row to the last, up past "Exit" to "Import" and into it with the
  // arrow towards the side it opens on (Left in the mirrored Arabic menu).
  ASSERT_TRUE(driver().send_key(main_, "Left Alt"));
  ASSERT_TRUE(driver().wait_for_window(kLevel0)) << log();
  for (const char* key : {"End", "Up", look.language == "ar" ? "Left" : "Right"}) ASSERT_TRUE(driver().send_key(main_, key));
  const auto sub = driver().wait_for_window(kLevel1);
  ASSERT_TRUE(sub) << log();
  ASSERT_TRUE(wait_until([&] {
    const auto nodes = driver().nodes(*sub);
    return std::any_of(nodes.begin(), nodes.end(), [](const UiNode& n) { return n.focused; });
  }));
  const fs::path shot =
      fs::path(ZD_WINDOWS_ARTEFACTS) / fmt::format("main-menu-{}-{}.png", look.language, look.dark ? "dark" : "classic");
  fs::create_directories(shot.parent_path());
  run_tool({"/usr/bin/import", "-window", "root", shot.string()});
  EXPECT_GT(fs::exists(shot) ? fs::file_size(shot) : 0, 1000u);
}
INSTANTIATE_TEST_SUITE_P(Looks, MainMenubarLooks, testing::ValuesIn(fixture::looks({"en", "ar", "ja"})),
                         fixture::look_name);

}  // namespace
