// The categories panel in the real program on a private X server, driven through the test
// driver and the pointer: rows selected and toggled by the node table's requests, by clicks on the
// expander, double clicks and the keyboard; the tree scrolled by the wheel; counts that follow the
// list as a hand-off is downloaded from nginx; the context menus opened by a secondary click, by
// Shift+F10 and by the node's request; and screenshots in three languages, light and dark.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "testing/child_process.h"
#include "testing/hand.h"
#include "testing/list_file.h"
#include "testing/nginx.h"
#include "testing/pattern.h"
#include "testing/program_test.h"
#include "testing/window_test.h"

namespace {

using namespace fixture::program_names;
using fixture::kMainTitle;
using fixture::wait_until;
using widgets::NodeAction;

Json stored_item(std::uint64_t id, const std::string& name, const fs::path& folder, const char* status,
                 const char* category = "General") {
  const bool complete = std::string(status) == "Complete";
  return fixture::stored_download({.id = id,
                                   .url = fmt::format("http://127.0.0.1:9/{}", id),
                                   .dest = folder / name,
                                   .size = 1000,
                                   .downloaded = complete ? 1000 : 0,
                                   .status = status,
                                   .category = category});
}

Json queue(const std::string& name, bool sync = false) {
  return Json{{"name", name}, {"files_at_once", 4}, {"items", Json::array()}, {"sync", sync}};
}

class CategoriesProgram : public fixture::ProgramTest {
 protected:
  // On the screen: the pointer's clicks and the screenshots need the window there.
  CategoriesProgram() : ProgramTest("categories-program", ZD_PROGRAM) {}

  UiWindow open(const std::vector<std::string>& extra_env = {}) { return start(extra_env).value_or(UiWindow{}); }

  void write_list(const Json& items, const Json& settings, const Json& queues = nullptr) {
    Json list = fixture::list_file(settings, items);
    if (!queues.is_null()) list["queues"] = queues;
    fixture::write_text_file(dir_ / "downloads.json", list.dump());
  }

  std::optional<UiNode> tree_row(const UiWindow& w, const std::string& name,
                                 const std::function<bool(const UiNode&)>& holds = {}) {
    return driver().wait_for_node(w, NodeRole::tree_row, name, holds);
  }
  static bool selected(const UiNode& n) { return n.selected.value_or(false); }
  static bool expanded(const UiNode& n) { return n.expanded.value_or(false); }
  static bool collapsed(const UiNode& n) { return n.expanded && !*n.expanded; }

  // The tree rows of the window's last frame, by name, top to bottom.
  std::vector<std::string> row_names(const UiWindow& w) {
    std::vector<std::string> out;
    for (const UiNode& n : driver().nodes(w))
      if (n.role == NodeRole::tree_row) out.push_back(n.name);
    return out;
  }

  // The pointer at a point of the node (its rectangle's left edge + dx, its middle), clicked.
  void click(const UiNode& n, float dx, const std::string& button = "1", int repeat = 1) {
    const std::string window = run_tool({"/usr/bin/xdotool", "search", "--sync", "--name", "^" + std::string(kMainTitle) + "$"});
    const std::string id = window.substr(0, window.find('\n'));
    run_tool({"/usr/bin/xdotool", "mousemove", "--window", id, std::to_string(int(n.rect.x + dx)),
              std::to_string(int(n.rect.y + n.rect.height / 2))});
    run_tool({"/usr/bin/xdotool", "click", "--repeat", std::to_string(repeat), "--delay", "60", button});
  }

  // The menu window that opened with this entry: its node, once drawn.
  std::optional<std::pair<UiWindow, UiNode>> menu_entry(const std::string& name) {
    return fixture::node_in_any_window(driver(), NodeRole::menu_item, name);
  }
  bool menu_gone() {
    return wait_until([&] {
      for (const UiWindow& w : driver().windows())
        for (const UiNode& n : driver().nodes(w))
          if (n.role == NodeRole::menu_item) return false;
      return true;
    });
  }

};

TEST_F(CategoriesProgram, RowsSelectAndToggleByRequestPointerAndKeys) {
  write_list(Json::array({stored_item(1, "a.zip", home_, "Complete", "Compressed"),
                          stored_item(2, "b.mp3", home_, "Stopped", "Music")}),
             Json{{"window", {20, 20, 760, 740}}});
  const UiWindow w = open();
  ASSERT_TRUE(tree_row(w, "All Downloads (2)", selected)) << log();
  ASSERT_TRUE(driver().wait_for_node(w, NodeRole::tree, "Categories"));

  struct Step {
    const char* what;
    std::function<void()> act;
    std::string row;
    std::function<bool(const UiNode&)> holds;
  };
  const auto node = [&](const std::string& name) { return driver().find_node(w, NodeRole::tree_row, name).value_or(UiNode{}); };
  const std::vector<Step> steps{
      {"a press selects", [&] { driver().press(w, node("Unfinished (1)")); }, "Unfinished (1)", selected},
      {"an expand request opens the branch", [&] { driver().act(w, node("Unfinished (1)"), NodeAction::expand); },
       "Unfinished (1)", expanded},
      {"a collapse request closes it", [&] { driver().act(w, node("Unfinished (1)"), NodeAction::collapse); },
       "Unfinished (1)", collapsed},
      {"a click on the expander opens Finished without selecting it", [&] { click(node("Finished (1)"), 10); },
       "Finished (1)", [](const UiNode& n) { return expanded(n) && !selected(n); }},
      {"a click on the label selects a child", [&] { click(driver().find_node(w, NodeRole::tree_row, "Compressed").value_or(UiNode{}), 70); },
       "Compressed", selected},
      {"a double click on a branch's label selects and toggles it", [&] { click(node("Unfinished (1)"), 55, "1", 2); },
       "Unfinished (1)", [](const UiNode& n) { return expanded(n) && selected(n); }},
      {"a click on the Queues row, which has no view, toggles it", [&] { click(node("Queues"), 55); }, "Queues", expanded},
      {"Tab moves the focus out of the clicked tree: Home is not the tree's", [&] {
         driver().send_key(w, "Tab");
         driver().send_key(w, "Home");
       }, "Unfinished (1)", selected},
      {"Tab again moves it back, Home selects the first row", [&] {
         driver().send_key(w, "Tab");
         driver().send_key(w, "Home");
       }, "All Downloads (2)", selected},
      {"Down selects the next row", [&] { driver().send_key(w, "Down"); }, "Compressed", selected},
      {"Left on a child row changes nothing, Up goes back", [&] {
         driver().send_key(w, "Left");
         driver().send_key(w, "Up");
       }, "All Downloads (2)", selected},
      {"Left collapses the current branch", [&] { driver().send_key(w, "Left"); }, "All Downloads (2)", collapsed},
      {"Right expands it again", [&] { driver().send_key(w, "Right"); }, "All Downloads (2)", expanded},
      {"End selects the last row with a view", [&] { driver().send_key(w, "End"); }, "Synchronization queue", selected},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    EXPECT_TRUE(tree_row(w, s.row, s.holds)) << ::testing::PrintToString(row_names(w)) << "\n" << log();
  }
  // The close button hides the panel; what the tree showed is kept for the next start.
  ASSERT_TRUE(driver().press(w, *driver().wait_for_node(w, NodeRole::button, "Close Categories")));
  EXPECT_TRUE(wait_until([&] { return !driver().find_node(w, NodeRole::tree, "Categories"); }));
  stop();
  const Json saved = saved_list();
  EXPECT_EQ(saved["settings"]["branches"], Json::array({true, true, true, true}));
  EXPECT_EQ(saved["settings"]["show_categories"], false);
}

// The list shows the downloads of the row picked in the tree.
// The close button clicked by hand hides the panel and does nothing else: the list that widens
// under the held pointer took the button's release as a click on its header, and sorted itself by
// the column that came under it.
TEST_F(CategoriesProgram, TheCloseButtonClickedByHandSortsNothingUnderIt) {
  write_list(Json::array({stored_item(1, "b.zip", home_, "Complete", "Compressed"),
                          stored_item(2, "a.mp3", home_, "Stopped", "Music")}),
             Json{{"window", {20, 20, 760, 540}}});
  const UiWindow w = open();
  ASSERT_TRUE(tree_row(w, "All Downloads (2)")) << log();
  const auto close = driver().wait_for_node(w, NodeRole::button, "Close Categories");
  ASSERT_TRUE(close);
  const auto sorted = [&] {
    for (const UiNode& n : driver().nodes(w))
      if (n.role == NodeRole::column_header && !n.value.empty()) return n.name + " " + n.value;
    return std::string();
  };
  ASSERT_EQ(sorted(), "") << "the list starts unsorted";
  fixture::Hand hand;
  hand.click_node(w, *close, 120ms);
  ASSERT_TRUE(wait_until([&] { return !driver().find_node(w, NodeRole::tree, "Categories"); })) << log();
  // A frame drawn after the release: the pointer moved off the header.
  std::uint64_t drawn = 0;
  for (const UiWindow& x : driver().windows())
    if (x.key == w.key) drawn = x.frames;
  const auto [left, top] = hand.placed(w);
  hand.move_to(left + int(w.width) / 2, top + int(w.height) - 40);
  ASSERT_TRUE(wait_until([&] {
    for (const UiWindow& x : driver().windows())
      if (x.key == w.key && x.frames > drawn) return true;
    return false;
  }));
  EXPECT_EQ(sorted(), "") << "the click sorted the list";
  stop();
  const Json saved = saved_list();
  EXPECT_EQ(saved["settings"]["show_categories"], false);
  const Json columns = saved.value("columns", Json());
  EXPECT_TRUE(!columns.is_object() || columns.value("sort", Json()).is_null()) << columns.dump();
}

TEST_F(CategoriesProgram, TheListShowsThePickedView) {
  write_list(Json::array({stored_item(1, "a.zip", home_, "Complete", "Compressed"),
                          stored_item(2, "b.mp3", home_, "Stopped", "Music"),
                          stored_item(3, "c.mp3", home_, "Complete", "Music")}),
             Json{{"window", {20, 20, 760, 740}}, {"branches", {true, false, true, true}}},
             Json::array({Json{{"name", "Main download queue"}, {"files_at_once", 4}, {"items", {2}}, {"sync", false}},
                          Json{{"name", "Synchronization queue"}, {"files_at_once", 4}, {"items", {3}}, {"sync", true}},
                          Json{{"name", "Night"}, {"files_at_once", 4}, {"items", {3, 2}}, {"sync", false}}}));
  const UiWindow w = open();
  const auto shown = [&] {
    std::vector<std::string> names;
    for (const UiNode& n : driver().nodes(w))
      if (n.role == NodeRole::list_option) names.push_back(n.name);
    std::ranges::sort(names);
    return names;
  };
  using Names = std::vector<std::string>;
  ASSERT_TRUE(wait_until([&] { return shown() == Names{"a.zip", "b.mp3", "c.mp3"}; })) << log();
  struct Case {
    const char* row;
    int nth;  // which row of that name, counted from the top
    Names want;
  };
  for (const Case& c : std::vector<Case>{{"Unfinished (1)", 0, {"b.mp3"}},
                                         {"Finished (2)", 0, {"a.zip", "c.mp3"}},
                                         {"Music", 1, {"c.mp3"}},
                                         {"Music", 0, {"b.mp3", "c.mp3"}},
                                         {"All Downloads (3)", 0, {"a.zip", "b.mp3", "c.mp3"}}}) {
    SCOPED_TRACE(fmt::format("{} #{}", c.row, c.nth));
    std::vector<UiNode> named;
    for (const UiNode& n : driver().nodes(w))
      if (n.role == NodeRole::tree_row && n.name == c.row) named.push_back(n);
    ASSERT_GT(named.size(), std::size_t(c.nth));
    ASSERT_TRUE(driver().press(w, named[std::size_t(c.nth)]));
    EXPECT_TRUE(wait_until([&] { return shown() == c.want; })) << ::testing::PrintToString(shown());
  }
  // A queue's row, clicked by hand on its label (cut, with its whole name in a tooltip, or not),
  // shows the queue's downloads.
  fixture::Hand hand;
  for (const Case& c : std::vector<Case>{{"Main download queue", 0, {"b.mp3"}},
                                         {"Night", 0, {"b.mp3", "c.mp3"}},
                                         {"Synchronization queue", 0, {"c.mp3"}}}) {
    SCOPED_TRACE(c.row);
    const auto row = tree_row(w, c.row);
    ASSERT_TRUE(row) << ::testing::PrintToString(row_names(w));
    // On the label: it starts some 60 points into the row and runs to the tree's edge when cut.
    UiNode label = *row;
    label.rect.x += 60;
    label.rect.width = std::min(label.rect.width - 60, 30.0f);
    hand.click_node(w, label);
    EXPECT_TRUE(tree_row(w, c.row, selected)) << "the click selects the row";
    EXPECT_TRUE(wait_until([&] { return shown() == c.want; })) << ::testing::PrintToString(shown());
  }
}

TEST_F(CategoriesProgram, CountsFollowTheListAsAHandOffIsDownloaded) {
  fixture::NginxServer nginx;
  fixture::write_pattern_file(nginx.root() / "song.mp3", 200'000);
  write_list(Json::array({stored_item(1, "old.zip", home_, "Complete", "Compressed")}), Json::object());
  const UiWindow w = open();
  ASSERT_TRUE(tree_row(w, "All Downloads (1)")) << log();
  ASSERT_TRUE(tree_row(w, "Finished (1)"));
  EXPECT_FALSE(driver().find_node(w, NodeRole::tree_row, "Unfinished (1)"));
  EXPECT_EQ(run_second({"-d", nginx.url("/song.mp3")}), 0) << second_log();
  EXPECT_TRUE(tree_row(w, "All Downloads (2)")) << log();
  EXPECT_TRUE(tree_row(w, "Finished (2)")) << "the download finished\n" << log();
  EXPECT_FALSE(driver().find_node(w, NodeRole::tree_row, "Unfinished (1)"));
}

TEST_F(CategoriesProgram, ContextMenusOpenByPointerKeyAndRequest) {
  // The Night queue's download comes slowly, so the queue still runs when its menu opens again.
  fixture::NginxServer nginx({.server_extra = "limit_rate 16k;"});
  fixture::write_pattern_file(nginx.root() / "slow.bin", 4'000'000);
  Json slow = stored_item(2, "slow.bin", home_, "Queued");
  slow["url"] = nginx.url("/slow.bin");
  slow["size"] = nullptr;
  slow["downloaded"] = 0;
  Json night = queue("Night");
  night["items"] = Json::array({2});
  write_list(Json::array({stored_item(1, "a.zip", home_, "Complete", "Compressed"), slow}),
             Json{{"branches", {true, false, false, true}}},
             Json::array({queue("Main queue"), queue("Synchronization queue", true), night}));
  const UiWindow w = open();
  ASSERT_TRUE(tree_row(w, "Night")) << log();

  // A secondary click on a category: its menu, with Delete allowed.
  click(*tree_row(w, "Compressed"), 70, "3");
  auto entry = menu_entry("Delete");
  ASSERT_TRUE(entry) << ::testing::PrintToString(row_names(w)) << log();
  EXPECT_TRUE(entry->second.enabled);
  EXPECT_TRUE(menu_entry("Browse"));
  driver().send_key(w, "Escape");
  ASSERT_TRUE(menu_gone());

  // The node's request on the Queues root: only "Create new queue" can be chosen.
  ASSERT_TRUE(driver().act(w, *tree_row(w, "Queues"), NodeAction::context_menu));
  entry = menu_entry("Create new queue");
  ASSERT_TRUE(entry) << log();
  EXPECT_TRUE(entry->second.enabled);
  const auto start = menu_entry("Start now");
  ASSERT_TRUE(start);
  EXPECT_FALSE(start->second.enabled);
  driver().send_key(w, "Escape");
  ASSERT_TRUE(menu_gone());

  // Shift+F10 with the tree focused: the selected queue's menu; Start now starts it.
  driver().press(w, *tree_row(w, "Night"));
  ASSERT_TRUE(tree_row(w, "Night", selected));
  driver().send_key(w, "Shift+F10");
  entry = menu_entry("Start now");
  ASSERT_TRUE(entry) << log();
  EXPECT_TRUE(entry->second.enabled);
  const auto del = menu_entry("Delete");
  ASSERT_TRUE(del);
  EXPECT_TRUE(del->second.enabled) << "a queue of the user's that does not run";
  ASSERT_TRUE(driver().press(entry->first, entry->second));
  ASSERT_TRUE(menu_gone());
  // Running now: its menu offers Stop.
  driver().send_key(w, "Shift+F10");
  const auto stop_entry = menu_entry("Stop");
  ASSERT_TRUE(stop_entry);
  EXPECT_TRUE(stop_entry->second.enabled) << log();
  driver().send_key(w, "Escape");
}

TEST_F(CategoriesProgram, TheWheelAndTheBarScrollALongTree) {
  Json queues = Json::array({queue("Main queue"), queue("Synchronization queue", true)});
  for (int i = 1; i <= 40; ++i) queues.push_back(queue(fmt::format("Queue {:02}", i)));
  write_list(Json::array(), Json{{"branches", {true, true, true, true}}, {"window", {20, 20, 640, 420}}}, queues);
  const UiWindow w = open();
  const auto top = tree_row(w, "All Downloads");
  ASSERT_TRUE(top) << log();
  std::optional<UiNode> bar;
  ASSERT_TRUE(wait_until([&] {
    for (const UiNode& n : driver().nodes(w))
      if (n.role == NodeRole::scroll_bar && n.name == "vertical") bar = n;
    return bar.has_value();
  })) << "the tree's vertical bar\n" << log();
  EXPECT_FALSE(driver().find_node(w, NodeRole::tree_row, "Queue 40"));
  // Three notches of the wheel over the tree: the first row leaves the view.
  click(*top, 60, "5", 3);
  EXPECT_TRUE(wait_until([&] { return !driver().find_node(w, NodeRole::tree_row, "All Downloads"); })) << log();
  // The bar's value set to its end shows the last queue at the bottom.
  ASSERT_TRUE(driver().set_value(w, *bar, "1000"));
  EXPECT_TRUE(tree_row(w, "Queue 40")) << ::testing::PrintToString(row_names(w));
}

// The menus of a category and of a queue say every entry in the UI language, as the main
// window's menus say them ("Properties", "Edit queue" and "Create new queue" stayed English).
TEST_F(CategoriesProgram, MenusSpeakTheUiLanguage) {
  write_list(Json::array({stored_item(1, "a.zip", home_, "Complete", "Compressed")}),
             Json{{"language", "he"}, {"branches", {true, false, false, true}}},
             Json::array({queue("Main queue"), queue("Synchronization queue", true), queue("Night")}));
  const UiWindow w = open();
  const auto he = [](std::string_view english) {
    std::string text = fixture::shipped_translation("he", english, "menu");
    std::erase(text, '&');
    return text;
  };
  struct Case {
    std::string node;
    std::vector<std::string> entries;
  };
  const std::vector<Case> cases = {
      {"Night", {"Start now", "Stop", "Edit queue", "Schedule", "Delete", "Create new queue"}},
      {fixture::shipped_translation("he", "Compressed"), {"Browse", "Properties", "Add category", "Delete"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.node);
    const auto node = tree_row(w, c.node);
    ASSERT_TRUE(node) << ::testing::PrintToString(row_names(w)) << log();
    ASSERT_TRUE(driver().act(w, *node, NodeAction::context_menu));
    std::optional<std::pair<UiWindow, UiNode>> first;
    ASSERT_TRUE(first = menu_entry(he(c.entries.front()))) << log();
    std::vector<std::string> shown, expected;
    for (const UiNode& n : driver().nodes(first->first))
      if (n.role == NodeRole::menu_item) shown.push_back(n.name);
    for (const std::string& e : c.entries) {
      expected.push_back(he(e));
      EXPECT_NE(he(e), e) << "the catalogue has no Hebrew for " << e;
    }
    EXPECT_EQ(shown, expected);
    driver().send_key(w, "Escape");
    ASSERT_TRUE(menu_gone());
  }
}

class CategoriesProgramLooks : public CategoriesProgram, public testing::WithParamInterface<fixture::WindowLook> {};

TEST_P(CategoriesProgramLooks, Screenshot) {
  const fixture::WindowLook& look = GetParam();
  write_list(Json::array({stored_item(1, "a.zip", home_, "Complete", "Compressed"),
                          stored_item(2, "b.mp3", home_, "Stopped", "Music")}),
             fixture::look_settings(look, {{"branches", {true, false, true, true}}, {"window", {20, 20, 720, 480}}}));
  const UiWindow w = open();
  // The Finished row under its translated name: the third top-level row.
  std::vector<UiNode> tops;
  ASSERT_TRUE(wait_until([&] {
    tops.clear();
    for (const UiNode& n : driver().nodes(w))
      if (n.role == NodeRole::tree_row && n.level == 1) tops.push_back(n);
    return tops.size() == 4;
  })) << log();
  ASSERT_TRUE(driver().press(w, tops[2]));
  ASSERT_TRUE(driver().wait_for_node(w, NodeRole::tree_row, tops[2].name, selected));
  driver().send_key(w, "Tab");
  const fs::path shot = fs::path(ZD_CATEGORIES_ARTEFACTS) /
                        fmt::format("categories-{}-{}.png", look.language, look.dark ? "dark" : "classic");
  EXPECT_TRUE(screenshot(w, shot)) << log();
}
INSTANTIATE_TEST_SUITE_P(Looks, CategoriesProgramLooks, testing::ValuesIn(fixture::looks({"en", "ar", "ja"})),
                         fixture::look_name);

}  // namespace
