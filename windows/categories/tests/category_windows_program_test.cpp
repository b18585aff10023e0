// The category editor and the deletion question in the real program on a private X server,
// driven through the test driver, with the test's own file chooser portal answering the folder
// picker: a category added, its name, file types and folder changed, a taken name refused, a
// category deleted with its downloads, checked in the list file the program writes; and
// screenshots of the editor in the program, light and dark (the other languages are shown by the
// host test with its sample translations: the program ships none yet).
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
#include "testing/list_file.h"
#include "testing/program_test.h"
#include "testing/window_test.h"
#include "windows/pickers/tests/fake_portal.h"

namespace category_windows_test {

namespace fs = std::filesystem;
using fixture::kMainTitle;
using namespace fixture::program_names;
using fixture::wait_until;
using widgets::NodeAction;

Json stored_item(std::uint64_t id, const std::string& name, const fs::path& folder, const char* category) {
  return fixture::stored_download({.id = id,
                                   .url = fmt::format("http://127.0.0.1:9/{}", name),
                                   .dest = folder / name,
                                   .size = 1000,
                                   .category = category});
}

class CategoryWindows : public fixture::ProgramTest {
 protected:
  CategoryWindows() : ProgramTest("category-windows", ZD_PROGRAM) {}

  UiWindow open() { return start().value_or(UiWindow{}); }

  void write_list(const Json& items, Json settings) {
    settings["confirm_delete"] = false;
    ProgramTest::write_list(settings, items);
  }
  Json saved() { return saved_list(); }

  // The window titled `title` once it drew a frame.
  std::optional<UiWindow> dialog(const std::string& title) { return window(title); }

  // The entry `entry` of the context menu of the tree row `row`, pressed.
  void menu_command(const UiWindow& w, const std::string& row, const std::string& entry) {
    const auto node = driver().wait_for_node(w, NodeRole::tree_row, row);
    ASSERT_TRUE(node) << names(w) << log();
    ASSERT_TRUE(driver().act(w, *node, NodeAction::context_menu));
    const auto found = fixture::node_in_any_window(driver(), NodeRole::menu_item, entry);
    ASSERT_TRUE(found) << entry;
    ASSERT_TRUE(driver().press(found->first, found->second));
  }

  std::optional<UiNode> edit(const UiWindow& w, std::size_t nth) {
    std::optional<UiNode> out;
    wait_until([&] {
      std::vector<UiNode> boxes;
      for (const UiNode& n : driver().nodes(w))
        if (n.role == NodeRole::edit) boxes.push_back(n);
      if (boxes.size() > nth) out = boxes[nth];
      return out.has_value();
    });
    return out;
  }
  void set_box(const UiWindow& w, std::size_t nth, const std::string& text) {
    const auto box = edit(w, nth);
    ASSERT_TRUE(box) << names(w);
    ASSERT_TRUE(driver().set_value(w, *box, text));
    ASSERT_TRUE(wait_until([&] {
      const auto now = edit(w, nth);
      return now && now->value == text;
    })) << names(w);
  }
  void press(const UiWindow& w, const std::string& button) {
    const auto node = driver().wait_for_node(w, NodeRole::button, button);
    ASSERT_TRUE(node) << names(w);
    ASSERT_TRUE(driver().press(w, *node));
  }

};

TEST_F(CategoryWindows, AddEditAndDeleteACategoryReachTheListFile) {
  picker_test::SessionBus bus(true);
  if (!bus.ok()) GTEST_SKIP() << "no session bus for the portal";
  const fs::path novels = home_ / "novels";
  fs::create_directories(novels);
  write_list(Json::array({stored_item(1, "a.mp3", home_, "Music"), stored_item(2, "b.epub", home_, "General")}),
             Json{{"window", {20, 20, 760, 560}}, {"branches", {true, false, false, false}}});
  const UiWindow w = open();

  // Add: a name and file types in a loose form; OK stores them cleaned.
  menu_command(w, "Music", "Add category");
  auto add = dialog("Add category");
  ASSERT_TRUE(add) << log();
  const auto ok = driver().wait_for_node(*add, NodeRole::button, "OK");
  ASSERT_TRUE(ok);
  EXPECT_FALSE(ok->enabled) << "no name yet";
  EXPECT_TRUE(wait_until([&] { return edit(*add, 0) && edit(*add, 0)->focused; })) << "the name box has the focus";
  set_box(*add, 0, "  Books ");
  set_box(*add, 1, "*.epub, .PDF;mobi");
  press(*add, "OK");
  ASSERT_TRUE(gone("Add category"));
  ASSERT_TRUE(driver().wait_for_node(w, NodeRole::tree_row, "Books")) << names(w);

  // A name another category has, in another letter case, is refused; Escape cancels.
  menu_command(w, "Books", "Add category");
  add = dialog("Add category");
  ASSERT_TRUE(add);
  set_box(*add, 0, "music");
  EXPECT_TRUE(driver().wait_for_node(*add, NodeRole::button, "OK", [](const UiNode& n) { return !n.enabled; }));
  driver().send_key(*add, "Return");
  driver().send_key(*add, "Escape");
  ASSERT_TRUE(gone("Add category"));

  // Properties: the stored form, a new name, and the folder through the picker.
  menu_command(w, "Books", "Properties");
  auto props = dialog("Category properties");
  ASSERT_TRUE(props) << log();
  EXPECT_EQ(edit(*props, 0)->value, "Books");
  EXPECT_EQ(edit(*props, 1)->value, "epub PDF mobi");
  EXPECT_EQ(edit(*props, 2)->value, (home_ / "Downloads" / "Books").string()) << "its default folder";
  EXPECT_TRUE(driver().wait_for_node(*props, NodeRole::button, "OK", [](const UiNode& n) { return n.enabled; }))
      << "its own name is not taken";
  set_box(*props, 0, "Novels");
  press(*props, "Browse...");
  ASSERT_TRUE(bus.wait_open(1)) << bus.log();
  EXPECT_NE(bus.calls().find("\"title\": \"Category folder\""), std::string::npos) << bus.calls();
  ASSERT_TRUE(bus.answer("file://" + novels.string()));
  ASSERT_TRUE(wait_until([&] { return edit(*props, 2) && edit(*props, 2)->value == novels.string(); })) << names(*props);
  press(*props, "OK");
  ASSERT_TRUE(gone("Category properties"));
  ASSERT_TRUE(driver().wait_for_node(w, NodeRole::tree_row, "Novels")) << names(w);

  // Music: a built-in category's folder typed with a trailing separator.
  menu_command(w, "Music", "Properties");
  props = dialog("Category properties");
  ASSERT_TRUE(props);
  set_box(*props, 2, "/data/tunes/");
  driver().send_key(*props, "Return");
  ASSERT_TRUE(gone("Category properties"));

  // Delete Music with its downloads removed from the list.
  menu_command(w, "Music", "Delete");
  auto del = dialog("Delete category");
  ASSERT_TRUE(del) << log();
  const auto remove = driver().wait_for_node(*del, NodeRole::radio_button,
                                             "Remove its downloads from the list (running ones move to General)");
  ASSERT_TRUE(remove) << names(*del);
  ASSERT_TRUE(driver().press(*del, *remove));
  ASSERT_TRUE(driver().wait_for_node(*del, NodeRole::radio_button, remove->name,
                                     [](const UiNode& n) { return n.checked.value_or(false); }));
  press(*del, "Delete");
  ASSERT_TRUE(gone("Delete category"));
  EXPECT_TRUE(wait_until([&] { return !driver().find_node(w, NodeRole::tree_row, "Music"); })) << names(w);

  stop();
  const Json s = saved();
  EXPECT_EQ(s["settings"]["custom_categories"],
            Json::parse(fmt::format(R"([{{"id": 1, "name": "Novels", "types": "epub PDF mobi", "folder": "{}"}}])",
                                    novels.string())))
      << s["settings"].dump();
  EXPECT_EQ(s["settings"]["category_dirs"], Json::parse(R"([["Music", "/data/tunes"]])"));
  EXPECT_EQ(s["settings"]["builtin_categories"][0]["deleted"], true) << s["settings"]["builtin_categories"].dump();
  ASSERT_EQ(s["items"].size(), 1u) << "the Music download left the list";
  EXPECT_EQ(s["items"][0]["file_name"], "b.epub");
}

class CategoryWindowsLooks : public CategoryWindows, public testing::WithParamInterface<fixture::WindowLook> {};

TEST_P(CategoryWindowsLooks, Screenshot) {
  const fixture::WindowLook& look = GetParam();
  write_list(Json::array({stored_item(1, "a.mp3", home_, "Music")}),
             fixture::look_settings(look, {{"branches", {true, false, false, false}}, {"window", {20, 20, 720, 480}}}));
  const UiWindow w = open();
  // The second row of the tree is the first category, Compressed.
  std::vector<UiNode> rows;
  ASSERT_TRUE(wait_until([&] {
    rows.clear();
    for (const UiNode& n : driver().nodes(w))
      if (n.role == NodeRole::tree_row) rows.push_back(n);
    return rows.size() > 2;
  })) << log();
  ASSERT_TRUE(driver().act(w, rows[1], NodeAction::context_menu));
  // Properties, the second entry of a category's menu.
  std::optional<std::pair<UiWindow, UiNode>> entry;
  ASSERT_TRUE(wait_until([&] {
    for (const UiWindow& m : driver().windows()) {
      std::vector<UiNode> items;
      for (const UiNode& n : driver().nodes(m))
        if (n.role == NodeRole::menu_item) items.push_back(n);
      if (items.size() > 1) entry = {m, items[1]};
    }
    return entry.has_value();
  }));
  ASSERT_TRUE(driver().press(entry->first, entry->second));
  // The editor: the dialog with edit boxes (the menu's window may still be listed as it closes).
  std::optional<UiWindow> editor;
  ASSERT_TRUE(wait_until([&] {
    for (const UiWindow& d : driver().windows()) {
      if (d.title == kMainTitle || d.kind != window::WindowKind::dialog || d.frames <= 2) continue;
      const std::vector<UiNode> nodes = driver().nodes(d);
      if (std::ranges::any_of(nodes, [](const UiNode& n) { return n.role == NodeRole::edit; })) editor = d;
    }
    return editor.has_value();
  })) << log();
  // A taken name shows the red line under the folder.
  const auto box = edit(*editor, 0);
  ASSERT_TRUE(box);
  ASSERT_TRUE(driver().set_value(*editor, *box, "General"));
  ASSERT_TRUE(wait_until([&] { return edit(*editor, 0)->value == "General"; }));
  EXPECT_TRUE(fixture::Screenshots(ZD_CATEGORIES_ARTEFACTS).take(driver(), *editor, look.file_name("category-editor")));
}
INSTANTIATE_TEST_SUITE_P(Looks, CategoryWindowsLooks, testing::ValuesIn(fixture::looks({"en"})), fixture::look_name);

}  // namespace category_windows_test
