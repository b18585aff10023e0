// The number and spin boxes in a real window (a private Xvfb): only digits are typed and no more
// than the largest value has, the arrow and page keys step, leaving a box puts back a clamped
// number, a held spin button steps at once, again after 0.4 s and then quickly, and in a
// right-to-left UI the buttons sit at the box's left. In English, Hebrew and Japanese.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "testing/ui_driver.h"
#include "ui/controls/number_box.h"
#include "ui/tests/control_window.h"
#include "ui/tests/x_window_test.h"

namespace {

struct Numbers {
  std::string connections = "5", files = "3", off = "0";
};

class NumberBoxWindow : public zdtest::ControlWindowTest {
 protected:
  NumberBoxWindow() : ControlWindowTest("ui-number-box") {}

  void body(const zdtest::ControlLanguage& l) {
    zdtest::ControlWindow::caption(10, 33, fmt::format("{}:", l.connections));
    winui::number_box({150, 20, 230, 41}, numbers_.connections, 1, 999, true);
    zdtest::ControlWindow::caption(10, 73, fmt::format("{}:", l.files));
    winui::spin_box({150, 60, 230, 81}, numbers_.files, 1, 99, true, "files-at-once");
    zdtest::ControlWindow::caption(10, 113, "Off:");
    winui::number_box({150, 100, 230, 121}, numbers_.off, 1, 9, false);
  }
  Numbers numbers() {
    return window_.on_ui([&] { return numbers_; });
  }
  void xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "/usr/bin/xdotool");
    run_tool(std::move(args));
  }

  Numbers numbers_;
};

bool number_is(const fixture::UiNode& n, const std::string& v) { return n.value == v; }

TEST_P(NumberBoxWindow, DigitsStepsClampingAndHeldButtons) {
  const zdtest::ControlLanguage& l = GetParam();
  run("Number boxes", [&] { body(l); },
      [&](UiDriver& driver, const UiWindow& w) {
        const auto box = zdtest::focus_node(driver, w, NodeRole::spin_box, l.connections);
        ASSERT_TRUE(box) << "the caption names the number box";

        // Typing: the selected 5 is replaced, the letter dropped, the fourth digit cut.
        struct Step {
          const char* what;
          const char* text;  // typed, or a key when it starts with '@'
          const char* want;
        };
        const Step steps[] = {
            {"digits and a letter", "12a3", "123"}, {"a fourth digit", "4", "123"}, {"Up", "@Up", "124"},
            {"Page Up", "@PageUp", "134"},          {"Down", "@Down", "133"},       {"select all", "@Ctrl+A", "133"},
            {"zero, out of range", "0", "0"},
        };
        for (const Step& s : steps) {
          SCOPED_TRACE(s.what);
          if (s.text[0] == '@') {
            ASSERT_TRUE(driver.send_key(w, s.text + 1));
          } else {
            ASSERT_TRUE(driver.type_text(w, s.text));
          }
          EXPECT_TRUE(driver.wait_for_node(w, NodeRole::spin_box, l.connections,
                                           [&](const UiNode& n) { return number_is(n, s.want); }))
              << "value " << numbers().connections;
        }
        // Leaving the box puts back the clamped number.
        ASSERT_TRUE(driver.send_key(w, "Tab"));
        EXPECT_TRUE(driver.wait_for_node(w, NodeRole::spin_box, l.connections,
                                         [](const UiNode& n) { return number_is(n, "1"); }))
            << "value " << numbers().connections;

        // The spin box's buttons: at its end, the left end in a right-to-left UI.
        const auto spin = driver.find_node(w, NodeRole::spin_box, l.files);
        const auto up = driver.find_node(w, NodeRole::button, "Increase");
        const auto down = driver.find_node(w, NodeRole::button, "Decrease");
        ASSERT_TRUE(spin && up && down);
        // The spin box's node covers its text part.
        if (l.right_to_left) {
          EXPECT_LE(up->rect.x + up->rect.width, spin->rect.x + 1);
        } else {
          EXPECT_GE(up->rect.x, spin->rect.x + spin->rect.width - 1);
        }
        EXPECT_LT(up->rect.y, down->rect.y);
        driver.press(w, *down);
        EXPECT_TRUE(driver.wait_for_node(w, NodeRole::spin_box, l.files, [](const UiNode&) { return true; }));
        ASSERT_TRUE(driver.wait_for_node(w, NodeRole::button, "Decrease",
                                         [&](const UiNode&) { return numbers().files == "2"; }));

        // Held upper button: one step at once, the next not before 0.4 s, then quickly.
        const std::string id = std::to_string(w.x11_window);
        xdotool({"mousemove", "--window", id, "--sync", std::to_string(int(up->rect.x + up->rect.width / 2)),
                 std::to_string(int(up->rect.y + up->rect.height / 2))});
        // The clock starts before the press is sent: the window may take it before xdotool has ended.
        const auto pressed = std::chrono::steady_clock::now();
        xdotool({"mousedown", "1"});
        EXPECT_TRUE(driver.wait_for_node(w, NodeRole::button, "Increase",
                                         [&](const UiNode&) { return numbers().files == "3"; }));
        EXPECT_TRUE(driver.wait_for_node(w, NodeRole::button, "Increase",
                                         [&](const UiNode&) { return numbers().files == "4"; }));
        const auto second = std::chrono::steady_clock::now() - pressed;
        EXPECT_GE(second, std::chrono::milliseconds(390)) << "the first repeat came before 0.4 s";
        EXPECT_TRUE(driver.wait_for_node(w, NodeRole::button, "Increase",
                                         [&](const UiNode&) { return std::stoi(numbers().files) >= 10; }));
        xdotool({"mouseup", "1"});
        const auto released_at = numbers().files;
        EXPECT_TRUE(driver.wait_for_node(w, NodeRole::button, "Increase", [&](const UiNode&) { return true; }));
        EXPECT_LE(std::stoi(numbers().files), std::stoi(released_at) + 1) << "the button went on after its release";

        const auto off = driver.find_node(w, NodeRole::spin_box, "Off");
        ASSERT_TRUE(off);
        EXPECT_FALSE(off->enabled);
        EXPECT_EQ(numbers().off, "0") << "a disabled box keeps its text";
        EXPECT_TRUE(driver.screenshot(w, zdtest::ControlWindow::artefact(fmt::format("number-boxes-{}.png", l.code))));
      });
}

INSTANTIATE_TEST_SUITE_P(Languages, NumberBoxWindow, ::testing::ValuesIn(zdtest::kControlLanguages),
                         zdtest::language_code);

}  // namespace
