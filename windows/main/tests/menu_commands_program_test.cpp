// Every command of the main window's menus chosen as a person chooses it: the real program under a
// window manager (a private Xvfb with openbox), the menu opened and its row clicked with real X
// input, each press held; what the program did is read from its log ("command ..."), and each
// window a command opened is closed as the window manager closes it. The menu-bar menus, their
// submenus, the list's and a row's context menus and the toolbar's drop-downs; screenshots of an
// open menu and submenu go to the artefacts folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fmt/format.h>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include <X11/Xlib.h>
#include <signal.h>

#include "testing/child_process.h"
#include "testing/hand.h"
#include "testing/list_file.h"
#include "testing/program_test.h"
#include "testing/window_test.h"
#include "ui/tests/wm_close_message.h"

namespace {

using namespace fixture::program_names;

constexpr const char* kMenuLevel0 = "zarodownload menu 0";
constexpr const char* kMenuLevel1 = "zarodownload menu 1";
using fixture::wait_until;

// What opens a menu: a menu-bar title, a toolbar button's drop-down arrow, a right click on a row
// of the list or on the list's empty part.
enum class Opener { title, drop_down, row, list };

struct MenuCommand {
  Opener opener;
  const char* opened_by;  // the title, the drop-down part's name or the row's file name; "" for the list
  std::vector<const char*> rows;  // a submenu's row, then its row; or the row alone
  const char* logged;     // what the program logs it does: "command <this>"
  bool select_first = false;  // the list's first row clicked before
  bool picker = false;        // it shows the desktop's file chooser (zenity)
};

void PrintTo(const MenuCommand& c, std::ostream* out) { *out << c.opened_by << " > " << c.rows.back(); }

class MenuCommands : public fixture::FramedProgramTest, public testing::WithParamInterface<std::vector<MenuCommand>> {
 protected:
  MenuCommands() : FramedProgramTest("menu-commands", ZD_PROGRAM) {}
  static void SetUpTestSuite() {
    FramedProgramTest::SetUpTestSuite();
    // A window closed as the test closes it may be gone already: no X error ends the test.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  void SetUp() override {
    FramedProgramTest::SetUp();
    if (IsSkipped()) return;
    // The desktop's opener and the file chooser, which record what they were asked and open nothing.
    const fs::path stubs = dir_ / "stubs";
    fs::create_directories(stubs);
    for (const char* tool : {"xdg-open", "zenity", "kdialog", "gio"}) {
      fixture::write_text_file(stubs / tool, fmt::format("#!/bin/sh\necho {} \"$@\" >> '{}'\nexit 1\n", tool,
                                                         (dir_ / "opened.txt").string()));
      fs::permissions(stubs / tool, fs::perms::owner_all);
    }
    path_ = stubs.string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    write_list({}, Json::array({fixture::stored_download({.id = 1,
                                                          .url = "http://127.0.0.1:9/one.bin",
                                                          .dest = home_ / "Downloads" / "one.bin",
                                                          .size = 1000})}));
  }

  UiWindow open() {
    return start({"PATH=" + path_, "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (dir_ / "no-bus").string(),
                  "VORQ_UPDATE_FEED=http://127.0.0.1:9/feed.json", "VORQ_TEST_MOVE_TO=" + (home_ / "moved").string()})
        .value_or(UiWindow{});
  }

  // The commands the program logged, in order.
  std::vector<std::string> commands() {
    std::vector<std::string> out;
    const std::string text = log();
    for (std::size_t at = text.find("command "); at != std::string::npos; at = text.find("command ", at + 1)) {
      const std::size_t end = text.find('\n', at);
      out.push_back(text.substr(at + 8, end == std::string::npos ? std::string::npos : end - at - 8));
    }
    return out;
  }

  // The window by title as of its last frame (its place included).
  std::optional<UiWindow> window_titled(std::string_view title) {
    for (const UiWindow& w : driver().windows())
      if (w.title == title && w.frames > 0 && w.width > 0) return w;
    return std::nullopt;
  }
  // The window of that title opened after the ones listed (a menu level's window is new each time).
  std::optional<UiWindow> wait_window(std::string_view title, const std::vector<std::uint64_t>& old = {}) {
    std::optional<UiWindow> w;
    wait_until([&] {
      for (const UiWindow& x : driver().windows())
        if (x.title == title && x.frames > 0 && x.width > 0 && std::find(old.begin(), old.end(), x.key) == old.end()) {
          w = x;
          return true;
        }
      return false;
    });
    return w;
  }
  // The window as of a frame after `w`'s: a level's window is placed once it is open, and its
  // first frames may still tell where it opened.
  std::optional<UiWindow> settled(const std::optional<UiWindow>& w) {
    if (!w) return w;
    std::optional<UiWindow> now;
    wait_until([&] {
      for (const UiWindow& x : driver().windows())
        if (x.key == w->key && x.frames > w->frames + 1) now = x;
      return now.has_value();
    }, 5s);
    return now ? now : w;
  }
  std::vector<std::uint64_t> keys_now() {
    std::vector<std::uint64_t> out;
    for (const UiWindow& w : driver().windows()) out.push_back(w.key);
    return out;
  }
  // The main window's frames so far.
  std::uint64_t main_frames(const UiWindow& main) {
    for (const UiWindow& w : driver().windows())
      if (w.key == main.key) return w.frames;
    return 0;
  }

  // Opens the menu as a person does; the first level's window.
  std::optional<UiWindow> open_menu(fixture::Hand& hand, const UiWindow& main, const MenuCommand& c) {
    const std::vector<std::uint64_t> old = keys_now();
    switch (c.opener) {
      case Opener::title: {
        // An interface size chosen just before may still be taking effect: when the bar's titles
        // moved under the click, the menu that opened is another's, so it is closed and the title
        // clicked where it is now.
        UiWindow bar = main;
        for (int attempt = 0;; ++attempt) {
          const auto title = driver().wait_for_node(bar, NodeRole::menubar_item, c.opened_by);
          if (!title) return std::nullopt;
          const std::vector<std::uint64_t> before = keys_now();
          hand.click_node(bar, *title);
          const auto level = settled(wait_window(kMenuLevel0, before));
          if (!level) return level;
          const UiWindow clicked = bar;
          for (const UiWindow& w : driver().windows())
            if (w.key == bar.key) bar = w;
          const auto now = driver().find_node(bar, NodeRole::menubar_item, c.opened_by);
          const bool moved = now && (now->rect.x != title->rect.x || now->rect.y != title->rect.y ||
                                     bar.x != clicked.x || bar.y != clicked.y);
          if (!moved || attempt == 2) return level;
          hand.key("Escape");
          wait_until([&] { return !window_titled(kMenuLevel0); }, 10s);
        }
      }
      case Opener::drop_down: {
        std::optional<UiNode> arrow;
        const bool found = wait_until([&] {
          for (const UiNode& n : driver().nodes(main))
            if (n.name == c.opened_by && n.has_popup) arrow = n;
          return arrow.has_value();
        });
        if (!found) return std::nullopt;
        hand.click_node(main, *arrow);
        break;
      }
      case Opener::row:
      case Opener::list: {
        const auto list = driver().wait_for_node(main, NodeRole::table, "Downloads");
        if (!list) return std::nullopt;
        int x = main.x + int(list->rect.x + list->rect.width / 2), y = main.y + int(list->rect.y + list->rect.height - 20);
        if (c.opener == Opener::row) {
          const auto row = driver().wait_for_node(main, NodeRole::list_option, c.opened_by);
          if (!row) return std::nullopt;
          x = main.x + int(row->rect.x + 60);
          y = main.y + int(row->rect.y + row->rect.height / 2);
        }
        hand.click(x, y, 90ms, 3);
        break;
      }
    }
    return settled(wait_window(kMenuLevel0, old));
  }

  // Chooses the command's row; false when a row was not there to click.
  bool choose(fixture::Hand& hand, const UiWindow& main, const MenuCommand& c, const fs::path& shot = {}) {
    auto level = open_menu(hand, main, c);
    if (!level) return false;
    const auto row = driver().wait_for_node(*level, NodeRole::menu_item, c.rows.front(), [](const UiNode& n) { return n.enabled; });
    if (!row) return false;
    const std::vector<std::uint64_t> old = keys_now();  // before the pointer comes onto a submenu row
    // Into the menu straight from where it opened (passing over the bar's other titles would open
    // their menus), then along to the row.
    hand.move_to(level->x + 12, level->y + int(row->rect.y + row->rect.height / 2));
    if (c.rows.size() == 1) {
      hand.click_node(*level, *row);
      return true;
    }
    // Onto the submenu's row, then along it into the submenu that opened beside it, then to the row.
    hand.move_to_node(*level, *row);
    const auto sub = settled(wait_window(kMenuLevel1, old));
    if (!sub) return false;
    const auto target = driver().wait_for_node(*sub, NodeRole::menu_item, c.rows[1], [](const UiNode& n) { return n.enabled; });
    if (!target) return false;
    const int y = level->y + int(row->rect.y + row->rect.height / 2);
    hand.move_to(sub->x > level->x ? sub->x + 12 : sub->x + sub->width - 12, y);
    if (!shot.empty()) run_tool({"/usr/bin/import", "-window", "root", shot.string()});
    hand.click_node(*sub, *target);
    return true;
  }

  // The desktop file chooser's windows on the screen.
  std::vector<unsigned long> chooser_windows() {
    std::vector<unsigned long> out;
    const std::string found = run_tool({"/usr/bin/xdotool", "search", "--onlyvisible", "--class", "zenity"});
    for (std::size_t at = 0; at < found.size();) {
      const std::size_t end = found.find('\n', at);
      if (const unsigned long id = std::strtoul(found.c_str() + at, nullptr, 10)) out.push_back(id);
      if (end == std::string::npos) break;
      at = end + 1;
    }
    return out;
  }
  // Waits for the chooser and cancels it as its window manager's close does.
  bool close_chooser() {
    std::vector<unsigned long> shown;
    if (!wait_until([&] { return !(shown = chooser_windows()).empty(); })) return false;
    for (const unsigned long id : shown) testwm::send_wm_close(id);
    return wait_until([&] { return chooser_windows().empty(); });
  }

  // Closes, as the window manager does, every window but the main window and the menus.
  void close_others(const UiWindow& main) {
    const auto others = [&] {
      std::vector<UiWindow> out;
      for (const UiWindow& w : driver().windows())
        if (w.key != main.key && w.kind != window::WindowKind::popup && w.x11_window != 0) out.push_back(w);
      return out;
    };
    for (int round = 0; round < 5; ++round) {
      const std::vector<UiWindow> open = others();
      if (open.empty()) return;
      for (const UiWindow& w : open) testwm::send_wm_close(w.x11_window);
      wait_until([&] { return others().size() < open.size(); }, 5s);
    }
  }

  std::string path_;
};

TEST_P(MenuCommands, EachCommandIsChosenWithAHeldClick) {
  UiWindow main = open();
  ASSERT_TRUE(driver().wait_for_node(main, NodeRole::list_option, "one.bin")) << log();
  fixture::Hand& hand = *hand_;
  const fs::path artefacts = fs::path(ZD_WINDOWS_ARTEFACTS) / "menus";
  fs::create_directories(artefacts);
  bool shot_taken = false;
  for (const MenuCommand& c : GetParam()) {
    const std::string path = fmt::format("{} > {}", c.opened_by, fmt::join(c.rows, " > "));
    SCOPED_TRACE(path);
    // Where the main window is now: an interface size chosen before it grew or moved it.
    for (const UiWindow& w : driver().windows())
      if (w.key == main.key) main = w;
    if (c.select_first) {
      const auto row = driver().wait_for_node(main, NodeRole::list_option, "one.bin");
      ASSERT_TRUE(row) << log();
      hand.click(main.x + int(row->rect.x + 60), main.y + int(row->rect.y + row->rect.height / 2));
      ASSERT_TRUE(driver().wait_for_node(main, NodeRole::list_option, "one.bin",
                                         [](const UiNode& n) { return n.selected.value_or(false); }));
    }
    const std::size_t logged = commands().size();
    fs::path shot;
    if (c.rows.size() > 1 && !shot_taken) {
      shot = artefacts / fmt::format("{}.png", *c.opened_by ? c.opened_by : "list");
      shot_taken = true;
    }
    if (!choose(hand, main, c, shot)) {
      run_tool({"/usr/bin/import", "-window", "root", (artefacts / "not-there.png").string()});
      FAIL() << "the menu or its row was not there\n" << log();
    }
    if (!wait_until([&] { return commands().size() > logged; })) {
      run_tool({"/usr/bin/import", "-window", "root", (artefacts / "not-chosen.png").string()});
      FAIL() << "nothing was chosen\n" << log();
    }
    EXPECT_EQ(commands().back(), c.logged);
    EXPECT_TRUE(wait_until([&] { return !window_titled(kMenuLevel0); }, 10s)) << "the menu closed";
    // The windows a command opens show from the main window's next frame.
    const std::uint64_t frames = main_frames(main);
    wait_until([&] { return main_frames(main) > frames + 2; }, 2s);
    if (c.picker) EXPECT_TRUE(close_chooser()) << "the file chooser showed";
    close_others(main);
  }
}

// The window's own keys wait while a menu-bar menu or a context menu is open: Ctrl+N, Ctrl+F and
// Ctrl+M pressed then do nothing, and act once the menu is closed.
class MenuKeys : public MenuCommands {};

TEST_F(MenuKeys, TheWindowsShortcutsWaitWhileAMenuIsOpen) {
  const UiWindow main = open();
  ASSERT_TRUE(driver().wait_for_node(main, NodeRole::list_option, "one.bin")) << log();
  fixture::Hand& hand = *hand_;
  for (const MenuCommand& opener : {MenuCommand{Opener::title, "Tasks", {"Add new download"}, ""},
                                    MenuCommand{Opener::row, "one.bin", {"Properties"}, ""}}) {
    SCOPED_TRACE(opener.opened_by);
    ASSERT_TRUE(open_menu(hand, main, opener));
    for (const char* chord : {"Ctrl+N", "Ctrl+F", "Ctrl+M"}) hand.key(chord);
    hand.key("Escape");
    ASSERT_TRUE(wait_until([&] { return !window_titled(kMenuLevel0); })) << "Escape closed the menu";
    EXPECT_EQ(commands(), std::vector<std::string>{}) << "no shortcut acted while the menu was open";
  }
  hand.key("Ctrl+N");
  EXPECT_TRUE(wait_until([&] { return commands() == std::vector<std::string>{"AddUrl"}; })) << log();
}

// The menu bar follows its menu's closing at once: a click on the title right after Escape (a
// loaded program takes both together) opens the menu again, and a menu whose window another
// program closed is closed, so that the next click on its title opens it.
TEST_F(MenuKeys, TheBarFollowsItsMenuClosingAtOnce) {
  const UiWindow main = open();
  ASSERT_TRUE(driver().wait_for_node(main, NodeRole::list_option, "one.bin")) << log();
  fixture::Hand& hand = *hand_;
  const auto title = driver().wait_for_node(main, NodeRole::menubar_item, "Tasks");
  ASSERT_TRUE(title);
  const auto expanded = [&](bool open) {
    return driver().wait_for_node(main, NodeRole::menubar_item, "Tasks",
                                  [&](const UiNode& n) { return n.expanded == open; });
  };
  std::vector<std::uint64_t> before = keys_now();
  hand.click_node(main, *title);
  ASSERT_TRUE(wait_window(kMenuLevel0, before)) << log();
  // Escape, then at once a held click on the title; the program held meanwhile, as a busy machine
  // holds it, takes them together.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(fmt::format("round {}", round));
    before = keys_now();
    ASSERT_EQ(::kill(program_.pid(), SIGSTOP), 0);
    hand.key("Escape", 20ms);
    hand.click_node(main, *title, 60ms);
    ASSERT_EQ(::kill(program_.pid(), SIGCONT), 0);
    ASSERT_TRUE(wait_window(kMenuLevel0, before)) << "the click right after Escape opened nothing\n" << log();
    EXPECT_TRUE(expanded(true));
  }
  // Its window closed by another program: the menu is closed, and a click opens it again.
  const auto level = window_titled(kMenuLevel0);
  ASSERT_TRUE(level && level->x11_window != 0);
  ASSERT_TRUE(testwm::send_wm_close(level->x11_window));
  EXPECT_TRUE(wait_until([&] { return !window_titled(kMenuLevel0); })) << "the menu stayed open";
  EXPECT_TRUE(expanded(false));
  before = keys_now();
  hand.click_node(main, *title);
  EXPECT_TRUE(wait_window(kMenuLevel0, before)) << "the click after the menu's window closed opened nothing";
}

// Every row selected with Ctrl+A, then each command that acts on many rows at once chosen as a
// person chooses it (Add to queue, Download Now, Stop, Delete); the list file the program saves
// afterwards holds what the command did to every row, and the removal still asks first.
class SelectedRows : public MenuCommands {
 protected:
  static constexpr std::uint64_t kRows = 8;
  void SetUp() override {
    MenuCommands::SetUp();
    if (IsSkipped()) return;
    Json items = Json::array();
    for (std::uint64_t id = 1; id <= kRows; ++id) {
      items.push_back(fixture::stored_download({.id = id,
                                                .url = fmt::format("http://127.0.0.1:9/d{}.bin", id),
                                                .dest = home_ / "Downloads" / fmt::format("d{}.bin", id),
                                                .size = 1000}));
    }
    write_list({}, items);
  }
  // Ctrl+A with the list's first row clicked; true once every row shows selected.
  bool select_all(fixture::Hand& hand, const UiWindow& main) {
    const auto row = driver().wait_for_node(main, NodeRole::list_option, "d1.bin");
    if (!row) return false;
    hand.click_node(main, *row);
    hand.key("Ctrl+A");
    return wait_until([&] {
      std::size_t selected = 0;
      for (const UiNode& n : driver().nodes(main))
        if (n.role == NodeRole::list_option && n.selected) ++selected;
      return selected == kRows;
    });
  }
  // The saved downloads' values of `key`, in list order.
  static std::vector<Json> column(const Json& list, const char* key) {
    std::vector<Json> out;
    if (list.is_object() && list.contains("items"))
      for (const Json& item : list["items"]) out.push_back(item.value(key, Json()));
    return out;
  }
};

// Move to category from a row's menu: the selected rows take the category chosen, the list file
// keeps it and the category's row of the tree shows them; a row clicked alone then takes another
// and leaves that view.
TEST_F(SelectedRows, MoveToCategoryTakesTheChosenRowsAndTheTreeShowsThemThere) {
  const UiWindow main = open();
  ASSERT_TRUE(driver().wait_for_node(main, NodeRole::list_option, "d1.bin")) << log();
  fixture::Hand& hand = *hand_;
  const auto listed = [&] {
    std::vector<std::string> out;
    for (const UiNode& n : driver().nodes(main))
      if (n.role == NodeRole::list_option) out.push_back(n.name);
    std::ranges::sort(out);
    return out;
  };
  std::vector<std::string> all;
  for (std::uint64_t id = 1; id <= kRows; ++id) all.push_back(fmt::format("d{}.bin", id));

  ASSERT_TRUE(select_all(hand, main));
  ASSERT_TRUE(choose(hand, main, {Opener::row, "d4.bin", {"Move to category", "Music"}, ""}));
  const std::vector<Json> music(kRows, "Music");
  Json saved = saved_list_when([&](const Json& list) { return column(list, "category") == music; });
  EXPECT_EQ(column(saved, "category"), music) << saved.dump();
  const auto row = driver().wait_for_node(main, NodeRole::tree_row, "Music");
  ASSERT_TRUE(row) << log();
  hand.click_node(main, *row);
  EXPECT_TRUE(wait_until([&] { return listed() == all; })) << ::testing::PrintToString(listed());

  const auto d2 = driver().wait_for_node(main, NodeRole::list_option, "d2.bin");
  ASSERT_TRUE(d2);
  hand.click_node(main, *d2);
  ASSERT_TRUE(wait_until([&] {
    std::vector<std::string> chosen;
    for (const UiNode& n : driver().nodes(main))
      if (n.role == NodeRole::list_option && n.selected.value_or(false)) chosen.push_back(n.name);
    return chosen == std::vector<std::string>{"d2.bin"};
  }));
  ASSERT_TRUE(choose(hand, main, {Opener::row, "d2.bin", {"Move to category", "General"}, ""}));
  std::vector<Json> after = music;
  after[1] = "General";
  saved = saved_list_when([&](const Json& list) { return column(list, "category") == after; });
  EXPECT_EQ(column(saved, "category"), after) << saved.dump();
  std::erase(all, "d2.bin");
  EXPECT_TRUE(wait_until([&] { return listed() == all; })) << "d2.bin left the Music view: " << ::testing::PrintToString(listed());
}

TEST_F(SelectedRows, CtrlAThenEachCommandActsOnEveryRowAndTheSavedListSaysSo) {
  const UiWindow main = open();
  ASSERT_TRUE(driver().wait_for_node(main, NodeRole::list_option, "d1.bin")) << log();
  fixture::Hand& hand = *hand_;
  Json all_ids = Json::array();
  for (std::uint64_t id = 1; id <= kRows; ++id) all_ids.push_back(id);
  const auto main_queue = [](const Json& list) {
    return list.is_object() && list.contains("queues") && !list["queues"].empty() ? list["queues"][0]["items"] : Json();
  };

  ASSERT_TRUE(select_all(hand, main)) << "Ctrl+A selected every row";
  ASSERT_TRUE(choose(hand, main, {Opener::row, "d5.bin", {"Add to queue", "Main download queue"}, ""}));
  Json saved = saved_list_when([&](const Json& list) { return main_queue(list) == all_ids; });
  EXPECT_EQ(main_queue(saved), all_ids) << "every row joined the queue, in list order";

  // Move to queue > Create new queue: the queue named in the prompt takes the selected rows, which
  // leave the queue they were in.
  const auto queue_items = [](const Json& list, const char* name) {
    if (list.is_object() && list.contains("queues"))
      for (const Json& q : list["queues"])
        if (q["name"] == name) return q["items"];
    return Json();
  };
  ASSERT_TRUE(select_all(hand, main));
  ASSERT_TRUE(choose(hand, main, {Opener::row, "d3.bin", {"Move to queue", "Create new queue"}, ""}));
  const auto prompt = window("Enter queue name");
  ASSERT_TRUE(prompt) << log();
  ASSERT_TRUE(driver().wait_for_node(*prompt, NodeRole::edit, "Queue name",
                                     [](const UiNode& n) { return n.value == "Queue # 3" && n.focused; }));
  hand.key("Return");
  ASSERT_TRUE(gone("Enter queue name"));
  const auto scheduler = window("Scheduler");
  ASSERT_TRUE(scheduler);
  ASSERT_TRUE(press(*scheduler, NodeRole::button, "Close"));
  saved = saved_list_when([&](const Json& list) { return queue_items(list, "Queue # 3") == all_ids; });
  EXPECT_EQ(queue_items(saved, "Queue # 3"), all_ids) << "the new queue took every selected row";
  EXPECT_EQ(main_queue(saved), Json::array()) << "they left the queue they were in";

  ASSERT_TRUE(select_all(hand, main));
  ASSERT_TRUE(choose(hand, main, {Opener::title, "File", {"Download Now"}, ""}));
  // Started, each soon fails against the closed port: none is left as it was.
  saved = saved_list_when([&](const Json& list) {
    const auto statuses = column(list, "status");
    return statuses.size() == kRows && std::ranges::none_of(statuses, [](const Json& s) { return s == "Stopped"; });
  });
  EXPECT_EQ(column(saved, "id"), std::vector<Json>(all_ids.begin(), all_ids.end())) << saved.dump();
  EXPECT_TRUE(std::ranges::none_of(column(saved, "status"), [](const Json& s) { return s == "Stopped"; })) << saved.dump();

  // Any window the start opened closed as the window manager closes them (the downloads run on),
  // then the toolbar's Stop pauses every one.
  close_others(main);
  ASSERT_TRUE(select_all(hand, main));
  const auto stop = driver().wait_for_node(main, NodeRole::button, "Stop", [](const UiNode& n) { return n.enabled; });
  ASSERT_TRUE(stop) << names(main);
  hand.click_node(main, *stop);
  saved = saved_list_when([&](const Json& list) {
    const auto statuses = column(list, "status");
    return statuses.size() == kRows && std::ranges::all_of(statuses, [](const Json& s) { return s == "Stopped"; });
  });
  EXPECT_EQ(column(saved, "status"), std::vector<Json>(kRows, "Stopped")) << saved.dump();

  ASSERT_TRUE(select_all(hand, main));
  hand.key("Delete");
  const auto opened = window("Confirm deletion of downloads");
  ASSERT_TRUE(opened) << "the removal asks first" << log();
  EXPECT_EQ(column(saved_list(), "id").size(), kRows) << "nothing left the list before the answer";
  // The answer is pressed through its node: the window manager frames the question a moment after
  // it shows, lower on a loaded machine, where a hand aimed at once would miss.
  const auto yes = driver().wait_for_node(*opened, NodeRole::button, "Yes");
  ASSERT_TRUE(yes);
  ASSERT_TRUE(driver().press(*opened, *yes));
  saved = saved_list_when([&](const Json& list) { return list.is_object() && list["items"].empty(); });
  EXPECT_TRUE(saved["items"].empty()) << saved.dump();
  EXPECT_EQ(queue_items(saved, "Queue # 3"), Json::array()) << "the queue let them go too";
}

// Each menu in a program of its own, its commands in an order that keeps the later ones enabled.
using O = Opener;
const std::vector<MenuCommand> kTasks = {
    {O::title, "Tasks", {"Add new download"}, "AddUrl"},
    {O::title, "Tasks", {"Open torrent file..."}, "OpenTorrentFile", false, true},
    {O::title, "Tasks", {"Add magnet link..."}, "AddMagnet"},
    {O::title, "Tasks", {"Torrent settings..."}, "TorrentSettings"},
    {O::title, "Tasks", {"Add batch download"}, "Batch(false)"},
    {O::title, "Tasks", {"Add batch download from clipboard"}, "Batch(true)"},
    {O::title, "Tasks", {"Download video from a page..."}, "VideoPage"},
    {O::title, "Tasks", {"Social media downloader..."}, "Social"},
    {O::title, "Tasks", {"Link grabber..."}, "LinkGrabber"},
    {O::title, "Tasks", {"RSS feeds..."}, "RssFeeds(false)"},
    {O::title, "Tasks", {"Export", "To KOLT export file..."}, "Export { vu2: true }", false, true},
    {O::title, "Tasks", {"Export", "To text file..."}, "Export { vu2: false }", false, true},
    {O::title, "Tasks", {"Import", "From KOLT export file..."}, "Import { vu2: true }", false, true},
    {O::title, "Tasks", {"Import", "From text file..."}, "Import { vu2: false }", false, true},
    // The drop target stays open (it is a window of its own, not closed as a dialog is).
    {O::title, "Tasks", {"Show drop target"}, "ToggleDropTarget"},
    {O::title, "Tasks", {"Exit"}, "Exit"},
};
// A row selected first: the file commands act on it.
const std::vector<MenuCommand> kFile = {
    {O::title, "File", {"Redownload"}, "Redownload", true},
    {O::title, "File", {"Download Now"}, "Resume", true},
    {O::title, "File", {"Remove with files"}, "RemoveWithFiles", true},
    {O::title, "File", {"Remove"}, "Remove", true},
};
const std::vector<MenuCommand> kDownloads = {
    {O::title, "Downloads", {"Find"}, "Find"},
    {O::title, "Downloads", {"Find Next"}, "FindNext"},
    {O::title, "Downloads", {"Select all"}, "SelectAll"},
    {O::title, "Downloads", {"Scheduler"}, "Scheduler"},
    {O::title, "Downloads", {"Start queue", "Start Main download queue"}, "StartQueue(0)"},
    {O::title, "Downloads", {"Speed Limiter", "Turn on"}, "LimiterOn"},
    {O::title, "Downloads", {"Speed Limiter", "Turn off"}, "LimiterOff"},
    {O::title, "Downloads", {"Speed Limiter", "Settings..."}, "LimiterSettings"},
    {O::title, "Downloads", {"Options"}, "Options"},
};
const std::vector<MenuCommand> kView = {
    {O::title, "View", {"Hide categories"}, "ToggleCategories"},
    {O::title, "View", {"Show categories"}, "ToggleCategories"},
    {O::title, "View", {"Arrange files", "By File Name"}, "Arrange(Some(0))"},
    {O::title, "View", {"Arrange files", "By Order Of Addition"}, "Arrange(None)"},
    {O::title, "View", {"Dark Mode support"}, "ToggleDarkMode"},
    {O::title, "View", {"Always dark"}, "ToggleAlwaysDark"},
    {O::title, "View", {"Always dark"}, "ToggleAlwaysDark"},
    {O::title, "View", {"Theme", "Add a theme file\u2026"}, "AddThemeFile", false, true},
    {O::title, "View", {"Theme", "Open themes folder"}, "OpenThemesFolder"},
    {O::title, "View", {"Interface size", "125%"}, "InterfaceSize(125)"},
    {O::title, "View", {"Interface size", "100%"}, "InterfaceSize(100)"},
    {O::title, "View", {"Draw with", "OpenGL"}, "DrawWith(OpenGl)"},
    {O::title, "View", {"Language..."}, "ChooseLanguage"},
    // Last: another theme draws the menus anew.
    {O::title, "View", {"Theme", "Metro"}, "Theme(\"metro\")"},
};
const std::vector<MenuCommand> kHelp = {
    {O::title, "Help", {"Help contents"}, "HelpPage(\"README.md\")"},
    {O::title, "Help", {"Tutorials"}, "HelpPage(\"README.md#tutorials\")"},
    {O::title, "Help", {"Scheduler and queues"}, "HelpPage(\"queues-and-scheduler.md\")"},
    {O::title, "Help", {"Video downloads"}, "HelpPage(\"video.md\")"},
    {O::title, "Help", {"Keyboard shortcuts"}, "Shortcuts"},
    {O::title, "Help", {"ZARO Download Home Page"}, "HelpPage(\"\")"},
    {O::title, "Help", {"Report a problem"}, "ReportProblem"},
    {O::title, "Help", {"Check for updates..."}, "CheckUpdates"},
    {O::title, "Help", {"About ZARO Download"}, "About"},
    {O::title, "Help", {"Tell a friend"}, "TellFriend"},
    {O::title, "Help", {"Support ZARO"}, "Support"},
};
const std::vector<MenuCommand> kToolbar = {
    {O::drop_down, "Add Torrent menu", {"Open torrent file..."}, "OpenTorrentFile", false, true},
    {O::drop_down, "Add Torrent menu", {"Add magnet link..."}, "AddMagnet"},
    {O::drop_down, "Add Torrent menu", {"RSS feeds..."}, "RssFeeds(false)"},
    {O::drop_down, "Add Torrent menu", {"Torrent settings..."}, "TorrentSettings"},
    {O::drop_down, "Start Queue menu", {"Start Main download queue"}, "StartQueue(0)"},
};
const std::vector<MenuCommand> kContext = {
    {O::list, "", {"Add new download..."}, "AddUrl"},
    {O::list, "", {"Select all"}, "SelectAll"},
    {O::list, "", {"Arrange files", "By Size"}, "Arrange(Some(2))"},
    {O::row, "one.bin", {"Move/Rename"}, "MoveRename", false, true},
    {O::row, "one.bin", {"Refresh download address"}, "RefreshAddress"},
    {O::row, "one.bin", {"Verify checksum..."}, "VerifyChecksum"},
    {O::row, "one.bin", {"Add to queue", "Create new queue"}, "NewQueue"},
    {O::row, "one.bin", {"On Double click", "Open"}, "DoubleClickOpen(true)"},
    {O::row, "one.bin", {"Properties"}, "Properties"},
    {O::row, "one.bin", {"Redownload"}, "Redownload"},
    {O::row, "one.bin", {"Resume Download"}, "Resume"},
    {O::row, "one.bin", {"Remove"}, "Remove"},
};

INSTANTIATE_TEST_SUITE_P(Menus, MenuCommands, ::testing::Values(kTasks, kFile, kDownloads, kView, kHelp, kToolbar, kContext),
                         [](const ::testing::TestParamInfo<std::vector<MenuCommand>>& info) {
                           const MenuCommand& first = info.param.front();
                           if (first.opener == O::title) return std::string(first.opened_by);
                           return std::string(first.opener == O::drop_down ? "Toolbar" : "ContextMenus");
                         });

}  // namespace
