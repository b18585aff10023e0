// The multi-line edit box in a real window (a private Xvfb): Enter inserts a line break and does
// not reach the dialog's default button, pasted CR LF line ends are stored as line feeds, a long
// text brings the scroll bar and keeps the caret in view, and deleting it all pulls the offset back
// to 0 and the bar away, and the wheel over the box scrolls it. In English, Hebrew and Japanese.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "testing/ui_driver.h"
#include "ui/controls/multiline_edit.h"
#include "ui/tests/control_window.h"
#include "ui/tests/x_window_test.h"
#include "ui/widgets/keyboard.h"

namespace {

class MultilineWindow : public zdtest::ControlWindowTest {
 protected:
  MultilineWindow() : ControlWindowTest("ui-multiline") {}

  void body(const zdtest::ControlLanguage& l) {
    zdtest::ControlWindow::caption(10, 16, fmt::format("{}:", l.trackers));
    const winui::EditResponse box = winui::multiline_edit({10, 24, 300, 124}, text_, "add-trackers", true);
    // What the caller names or labels after the box is the box, also while its bar shows.
    if (ImGui::GetCurrentContext()->LastItemData.ID != box.id) ++not_last_;
    // The dialog's default button would answer an Enter the box left in the input.
    if (widgets::enter_pressed(widgets::current_input())) ++defaults_;
  }

  std::string text_;
  int defaults_ = 0;
  int not_last_ = 0;  // frames whose last item was not the box
};

TEST_P(MultilineWindow, LinesPasteScrollAndEnter) {
  if (!std::filesystem::exists("/usr/bin/xclip")) GTEST_SKIP() << "xclip is not installed (package xclip)";
  const zdtest::ControlLanguage& l = GetParam();
  run("Multi-line", [&] { body(l); },
      [&](UiDriver& driver, const UiWindow& w) {
        const auto box = zdtest::focus_node(driver, w, NodeRole::edit, l.trackers);
        ASSERT_TRUE(box) << "the caption above names the box";
        const auto value_is = [&](const std::string& want) {
          const bool met =
              driver.wait_for_node(w, NodeRole::edit, l.trackers, [&](const UiNode& n) { return n.value == want; })
                  .has_value();
          if (!met)
            ADD_FAILURE() << "the box holds \"" << driver.value(w, NodeRole::edit, l.trackers).value_or("?") << "\"";
          return met;
        };
        ASSERT_TRUE(driver.type_text(w, l.first_line));
        ASSERT_TRUE(value_is(l.first_line));
        ASSERT_TRUE(driver.send_key(w, "Return"));
        ASSERT_TRUE(driver.type_text(w, l.second_line));
        EXPECT_TRUE(value_is(std::string(l.first_line) + "\n" + l.second_line));
        EXPECT_EQ(window_.on_ui([&] { return defaults_; }), 0) << "Enter reached the dialog's default button";

        ASSERT_TRUE(set_clipboard("a\r\nb\r\n"));
        ASSERT_TRUE(driver.send_key(w, "Return"));
        ASSERT_TRUE(driver.send_key(w, "Ctrl+V"));
        EXPECT_TRUE(value_is(std::string(l.first_line) + "\n" + l.second_line + "\na\nb\n")) << "CR LF pasted as line feeds";

        // Up goes back a line: typing there lands in the line above.
        ASSERT_TRUE(driver.send_key(w, "Up"));
        ASSERT_TRUE(driver.send_key(w, "Home"));
        ASSERT_TRUE(driver.type_text(w, "#"));
        EXPECT_TRUE(value_is(std::string(l.first_line) + "\n" + l.second_line + "\na\n#b\n"));

        // A long text: the bar shows and the caret's line is scrolled into view.
        std::string many;
        for (int i = 0; i < 30; ++i) many += fmt::format("{} {}\n", l.first_line, i);
        ASSERT_TRUE(driver.send_key(w, "Ctrl+A"));
        ASSERT_TRUE(set_clipboard(many));
        ASSERT_TRUE(driver.send_key(w, "Ctrl+V"));
        ASSERT_TRUE(value_is(many));
        const auto bar = driver.wait_for_node(w, NodeRole::scroll_bar, "vertical",
                                              [](const UiNode& n) { return !n.value.empty() && n.value != "0"; });
        EXPECT_TRUE(bar) << "no scroll bar, or its offset stayed at 0 while the caret went to the end";
        EXPECT_EQ(window_.on_ui([&] { return not_last_; }), 0) << "the box's scroll bar was the last item after it";
        // The wheel turned away from the user over the box scrolls it back by whole lines.
        if (bar) {
          const float before = std::stof(bar->value);
          run_tool({"/usr/bin/xdotool", "mousemove", "--window", std::to_string(w.x11_window), "--sync",
                    std::to_string(int(box->rect.x + box->rect.width / 2)), std::to_string(int(box->rect.y + 30))});
          run_tool({"/usr/bin/xdotool", "click", "4"});
          const auto scrolled = driver.wait_for_node(w, NodeRole::scroll_bar, "vertical",
                                                     [&](const UiNode& n) { return std::stof(n.value) < before; });
          EXPECT_TRUE(scrolled) << "the wheel did not scroll the box";
        }
        for (int i = 0; i < 3; ++i) run_tool({"/usr/bin/xdotool", "mousemove_relative", "--sync", "1", "0"});
        EXPECT_TRUE(driver.screenshot(w, zdtest::ControlWindow::artefact(fmt::format("multiline-{}.png", l.code))));

        // Deleting it all pulls the offset back and the bar away.
        ASSERT_TRUE(driver.send_key(w, "Ctrl+A"));
        ASSERT_TRUE(driver.send_key(w, "Delete"));
        EXPECT_TRUE(value_is(""));
        EXPECT_TRUE(driver.wait_for_node(w, NodeRole::edit, l.trackers, [&](const UiNode&) {
          return !driver.find_node(w, NodeRole::scroll_bar, "vertical");
        }));
      });
}

INSTANTIATE_TEST_SUITE_P(Languages, MultilineWindow, ::testing::ValuesIn(zdtest::kControlLanguages),
                         zdtest::language_code);

}  // namespace
