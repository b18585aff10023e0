// The one-line edit boxes in a real window (a private Xvfb), driven through the test driver and the
// X server: typing, Tab into a box selects its text, a click on the text places the caret, a click
// on the frame's padding selects all, a text the program replaces while wholly selected stays so, paste cleaning, the password rules (no copy or cut, Ctrl+
// Backspace deletes to the start, its node never shows the text) and the clipboard with xclip as
// the other program. Each case runs in English, Hebrew (right to left) and Japanese; screenshots go
// to the artefacts folder.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <filesystem>
#include <string>

#include "testing/ui_driver.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/text_bounds.h"
#include "ui/tests/control_window.h"
#include "ui/tests/x_window_test.h"

namespace {

using fixture::UiDriver;
using fixture::UiNode;
using fixture::UiWindow;
using widgets::NodeRole;

struct Language {
  const char* code;
  bool right_to_left;
  const char* name;  // the captions, as painted before each box
  const char* folder;
  const char* password;
  const char* typed;   // a word of the language
  const char* second;  // another one
};
const Language kLanguages[] = {
    {"en", false, "Name", "Folder", "Password", "hello", "world"},
    {"he", true, "שם", "תיקייה", "סיסמה", "שלום", "עולם"},
    {"ja", false, "名前", "フォルダー", "パスワード", "東京", "大阪"},
};

struct Texts {
  std::string name, folder = "prefilled", password, disabled = "greyed";
  bool folder_enabled = true;
};

class EditBoxWindow : public zdtest::XWindowTest<::testing::TestWithParam<Language>> {
 protected:
  EditBoxWindow() : XWindowTest("ui-edit-box", false) {}

  // The three boxes under their captions, and a disabled one.
  void body(const Language& l) {
    zdtest::ControlWindow::caption(10, 33, fmt::format("{}:", l.name));
    winui::edit_box_leading({120, 20, 400, 41}, texts_.name, true, false);
    zdtest::ControlWindow::caption(10, 73, fmt::format("{}:", l.folder));
    winui::edit_box_leading({120, 60, 400, 81}, texts_.folder, texts_.folder_enabled, false);
    zdtest::ControlWindow::caption(10, 113, fmt::format("{}:", l.password));
    winui::edit_box_leading({120, 100, 400, 121}, texts_.password, true, true);
    zdtest::ControlWindow::caption(10, 153, "Off:");
    winui::edit_box_leading({120, 140, 400, 161}, texts_.disabled, false, false);
  }

  std::string title(const Language& l) { return fmt::format("Edit boxes {}", l.code); }
  Texts texts() {
    return window_.on_ui([&] { return texts_; });
  }
  void click(const UiWindow& w, float x, float y) {
    const std::string id = std::to_string(w.x11_window);
    run_tool(
        {"/usr/bin/xdotool", "mousemove", "--window", id, "--sync", std::to_string(int(x)), std::to_string(int(y))});
    run_tool({"/usr/bin/xdotool", "click", "1"});
  }

  zdtest::ControlWindow window_;
  Texts texts_;
};

bool has_value(const UiNode& n, const std::string& v) { return n.value == v; }

TEST_P(EditBoxWindow, TypeSelectClickPasteAndPasswords) {
  if (!std::filesystem::exists("/usr/bin/xclip")) GTEST_SKIP() << "xclip is not installed (package xclip)";
  const Language& l = GetParam();
  const std::string typed = l.typed, second = l.second;
  window_.run(
      title(l), l.right_to_left, [&] { body(l); },
      [&] {
        UiDriver driver;
        const auto w = driver.wait_for_window(title(l));
        ASSERT_TRUE(w);
        const auto name = driver.wait_for_node(*w, NodeRole::edit, l.name);
        ASSERT_TRUE(name) << "the caption names the box";
        EXPECT_TRUE(name->enabled);

        // Typing into the box the driver focused.
        ASSERT_TRUE(driver.press(*w, *name));
        ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::edit, l.name, [](const UiNode& n) { return n.focused; }));
        ASSERT_TRUE(driver.type_text(*w, typed));
        ASSERT_TRUE(
            driver.wait_for_node(*w, NodeRole::edit, l.name, [&](const UiNode& n) { return has_value(n, typed); }));

        // Tab moves into the next box and selects its text: typing replaces it.
        ASSERT_TRUE(driver.send_key(*w, "Tab"));
        EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::edit, l.folder, [](const UiNode& n) { return n.focused; }));
        ASSERT_TRUE(driver.type_text(*w, second));
        EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::edit, l.folder, [&](const UiNode& n) {
          return has_value(n, second);
        })) << "the text Tab selected was replaced";

        // A text the program replaces while the box holds it wholly selected stays wholly
        // selected: typing replaces all of it, not as many bytes as the old text had.
        ASSERT_TRUE(driver.send_key(*w, "Shift+Tab"));
        ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::edit, l.name, [](const UiNode& n) { return n.focused; }));
        ASSERT_TRUE(driver.send_key(*w, "Tab"));
        ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::edit, l.folder, [](const UiNode& n) { return n.focused; }));
        const std::string replaced = second + "/" + typed;
        window_.on_ui([&] { texts_.folder = replaced; });
        window::wake_ui();
        ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::edit, l.folder, [&](const UiNode& n) { return has_value(n, replaced); }));
        ASSERT_TRUE(driver.type_text(*w, "Q"));
        EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::edit, l.folder, [](const UiNode& n) { return has_value(n, "Q"); }))
            << driver.value(*w, NodeRole::edit, l.folder).value_or("");
        window_.on_ui([&] { texts_.folder = second; });
        window::wake_ui();
        ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::edit, l.folder, [&](const UiNode& n) { return has_value(n, second); }));

        // A click on the text's start places the caret there and selects nothing.
        const float start_x = l.right_to_left ? name->rect.x + name->rect.width - 7 : name->rect.x + 7;
        click(*w, start_x, name->rect.y + name->rect.height / 2);
        ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::edit, l.name, [](const UiNode& n) { return n.focused; }));
        ASSERT_TRUE(driver.type_text(*w, "Z"));
        EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::edit, l.name, [&](const UiNode& n) {
          return has_value(n, "Z" + typed);
        })) << "the click put the caret before the text";

        // A click on the frame's padding focuses the box with its whole text selected.
        const auto folder = driver.find_node(*w, NodeRole::edit, l.folder);
        ASSERT_TRUE(folder);
        const float pad_x = l.right_to_left ? folder->rect.x + 2 : folder->rect.x + folder->rect.width - 2;
        click(*w, pad_x, folder->rect.y + 2);
        ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::edit, l.folder, [](const UiNode& n) { return n.focused; }));
        // Ctrl+C copies the selection for the other program.
        ASSERT_TRUE(driver.send_key(*w, "Ctrl+C"));
        EXPECT_EQ(clipboard(), second) << "xclip reads what Ctrl+C put on the clipboard";

        // Ctrl+V takes what xclip put there, cleaned to one line.
        ASSERT_TRUE(set_clipboard("a\r\nb\tc\r\n"));
        ASSERT_TRUE(driver.send_key(*w, "Ctrl+A"));
        ASSERT_TRUE(driver.send_key(*w, "Ctrl+V"));
        EXPECT_TRUE(
            driver.wait_for_node(*w, NodeRole::edit, l.folder, [](const UiNode& n) { return has_value(n, "a b c"); }));
        ASSERT_TRUE(set_clipboard(typed + "\n" + second));
        ASSERT_TRUE(driver.send_key(*w, "End"));
        ASSERT_TRUE(driver.send_key(*w, "Ctrl+V"));
        EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::edit, l.folder, [&](const UiNode& n) {
          return has_value(n, "a b c" + typed + " " + second);
        }));
        ASSERT_TRUE(driver.send_key(*w, "Ctrl+Z"));
        EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::edit, l.folder, [](const UiNode& n) {
          return has_value(n, "a b c");
        })) << "Ctrl+Z took the paste back";

        // The password box: its node never shows the text, copy and cut give nothing, Ctrl+Left goes
        // to the start and Ctrl+Backspace deletes everything before the caret.
        const auto password = driver.find_node(*w, NodeRole::edit, l.password);
        ASSERT_TRUE(password);
        ASSERT_TRUE(driver.press(*w, *password));
        ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::edit, l.password, [](const UiNode& n) { return n.focused; }));
        ASSERT_TRUE(driver.type_text(*w, typed + " " + second));
        ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::edit, l.password,
                                         [&](const UiNode&) { return texts().password == typed + " " + second; }));
        EXPECT_EQ(driver.value(*w, NodeRole::edit, l.password), "");
        ASSERT_TRUE(set_clipboard("before"));
        ASSERT_TRUE(driver.send_key(*w, "Ctrl+A"));
        ASSERT_TRUE(driver.send_key(*w, "Ctrl+C"));
        ASSERT_TRUE(driver.send_key(*w, "Ctrl+X"));
        EXPECT_EQ(clipboard(), "before") << "a password box gave its text to the clipboard";
        EXPECT_EQ(texts().password, typed + " " + second) << "Ctrl+X cut a password";
        ASSERT_TRUE(driver.send_key(*w, "Ctrl+Left"));
        ASSERT_TRUE(driver.type_text(*w, "1"));
        ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::edit, l.password, [&](const UiNode&) {
          return texts().password == "1" + typed + " " + second;
        })) << "Ctrl+Left went to the start";
        ASSERT_TRUE(driver.send_key(*w, "End"));
        // One character back: Left in a left-to-right UI, Right in a right-to-left one.
        ASSERT_TRUE(driver.send_key(*w, l.right_to_left ? "Right" : "Left"));
        ASSERT_TRUE(driver.send_key(*w, "Ctrl+BackSpace"));
        const std::string whole = "1" + typed + " " + second;
        const std::string last = whole.substr(winui::previous_grapheme(whole, whole.size()));
        EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::edit, l.password,
                                         [&](const UiNode&) { return texts().password == last; }))
            << "Ctrl+Backspace left " << texts().password;

        // The disabled box: no focus from a click, its text stays.
        const auto off = driver.find_node(*w, NodeRole::edit, "Off");
        ASSERT_TRUE(off);
        EXPECT_FALSE(off->enabled);
        click(*w, off->rect.x + 20, off->rect.y + off->rect.height / 2);
        ASSERT_TRUE(driver.type_text(*w, "q"));
        ASSERT_TRUE(driver.send_key(*w, "End"));
        EXPECT_EQ(texts().disabled, "greyed");
        EXPECT_FALSE(driver.find_node(*w, NodeRole::edit, "Off")->focused);

        // Set value from outside.
        driver.set_value(*w, *name, second);
        EXPECT_TRUE(
            driver.wait_for_node(*w, NodeRole::edit, l.name, [&](const UiNode& n) { return has_value(n, second); }));
        if (l.right_to_left) {
          // A path reads left to right in a right-to-left window: its "/" is its first character on
          // the left, and Left from there goes nowhere.
          driver.set_value(*w, *name, "/srv/a");
          ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::edit, l.name, [](const UiNode& n) {
            return has_value(n, "/srv/a");
          }));
          ASSERT_TRUE(driver.press(*w, *name));
          ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::edit, l.name, [](const UiNode& n) { return n.focused; }));
          ASSERT_TRUE(driver.send_key(*w, "Home"));
          ASSERT_TRUE(driver.send_key(*w, "Left"));
          ASSERT_TRUE(driver.type_text(*w, "x"));
          EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::edit, l.name, [](const UiNode& n) {
            return has_value(n, "x/srv/a");
          })) << "the path was laid out right to left: " << driver.value(*w, NodeRole::edit, l.name).value_or("");
        }
        driver.press(*w, *folder);
        ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::edit, l.folder, [](const UiNode& n) { return n.focused; }));
        for (int i = 0; i < 3; ++i) run_tool({"/usr/bin/xdotool", "mousemove_relative", "--sync", "1", "0"});
        const std::filesystem::path artefacts = ZD_UI_ARTEFACTS;
        std::filesystem::create_directories(artefacts);
        EXPECT_TRUE(driver.screenshot(*w, artefacts / fmt::format("edit-boxes-{}.png", l.code)));

        // A box disabled while it holds the focus passes it to the next one.
        window_.on_ui([&] { texts_.folder_enabled = false; });
        window::wake_ui();
        EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::edit, l.password, [](const UiNode& n) { return n.focused; }))
            << "the focus did not move on to the next box";
        EXPECT_FALSE(driver.find_node(*w, NodeRole::edit, l.folder)->focused);
      });
}

INSTANTIATE_TEST_SUITE_P(Languages, EditBoxWindow, ::testing::ValuesIn(kLanguages),
                         [](const auto& info) { return std::string(info.param.code); });

}  // namespace
