// Two time pickers on one page in a real window (a private Xvfb), one in the 24-hour and one in the
// 12-hour clock: typed digits fill the fields, arrows step and move, a click on the second
// picker's field takes the selection from the first, and in a right-to-left UI the buttons sit at
// the left while the time still reads left to right. In English, Hebrew and Japanese.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <filesystem>
#include <string>

#include "testing/ui_driver.h"
#include "ui/controls/time_picker.h"
#include "ui/tests/control_window.h"
#include "ui/tests/x_window_test.h"

namespace {

class TimePickerWindow : public zdtest::ControlWindowTest {
 protected:
  TimePickerWindow() : ControlWindowTest("ui-time-picker") {}

  void body(const zdtest::ControlLanguage& l) {
    zdtest::ControlWindow::caption(10, 33, fmt::format("{}:", l.start));
    winui::time_picker({120, 20, 220, 41}, start_, true, "start", state_, winui::TimeClock{true});
    zdtest::ControlWindow::caption(10, 73, fmt::format("{}:", l.stop));
    winui::time_picker({120, 60, 220, 81}, stop_, true, "stop", state_, winui::TimeClock{false, l.am, l.pm});
  }
  winui::TimeOfDay start_{8, 30, 0}, stop_{15, 0, 0};
  winui::TimeEditState state_;
};

TEST_P(TimePickerWindow, FieldsTypedSteppedAndShared) {
  const zdtest::ControlLanguage& l = GetParam();
  run("Time pickers", [&] { body(l); },
      [&](UiDriver& driver, const UiWindow& w) {
        EXPECT_EQ(driver.wait_for_node(w, NodeRole::spin_box, l.start)->value, "08:30:00");
        ASSERT_TRUE(zdtest::focus_node(driver, w, NodeRole::spin_box, l.start));
        struct Step {
          const char* what;
          const char* input;  // typed, or a key after '@'
          const char* want;
        };
        const Step steps[] = {
            {"1, 9 in the hours", "19", "19:30:00"},
            {"9, 9 in the minutes", "99", "19:59:00"},
            {"back to the minutes", "@Left", "19:59:00"},
            {"Up on 59 minutes", "@Up", "19:00:00"},
            {"Right twice stays on the seconds", "@Right", "19:00:00"},
            {"", "@Right", "19:00:00"},
            {"Up on the seconds", "@Up", "19:00:01"},
        };
        for (const Step& s : steps) {
          SCOPED_TRACE(s.what);
          ASSERT_TRUE(s.input[0] == '@' ? driver.send_key(w, s.input + 1) : driver.type_text(w, s.input));
          EXPECT_TRUE(driver.wait_for_node(w, NodeRole::spin_box, l.start, [&](const UiNode& n) {
            return n.value == s.want;
          })) << driver.value(w, NodeRole::spin_box, l.start).value_or("?");
        }

        // The 12-hour picker: a click on its hours takes the active field from the first picker.
        const auto stop = driver.find_node(w, NodeRole::spin_box, l.stop);
        ASSERT_TRUE(stop);
        EXPECT_EQ(stop->value, fmt::format("3:00:00 {}", l.pm));
        const float hours_x = l.right_to_left ? stop->rect.x + 17 + 12 : stop->rect.x + 12;
        run_tool({"/usr/bin/xdotool", "mousemove", "--window", std::to_string(w.x11_window), "--sync",
                  std::to_string(int(hours_x)), std::to_string(int(stop->rect.y + stop->rect.height / 2))});
        run_tool({"/usr/bin/xdotool", "click", "1"});
        ASSERT_TRUE(driver.wait_for_node(w, NodeRole::spin_box, l.stop, [](const UiNode& n) { return n.focused; }));
        EXPECT_TRUE(on_ui([&] { return state_.owner == "stop" && state_.active == 0; }));
        ASSERT_TRUE(driver.type_text(w, "0"));
        EXPECT_TRUE(driver.wait_for_node(w, NodeRole::spin_box, l.stop,
                                         [&](const UiNode& n) { return n.value == fmt::format("1:00:00 {}", l.pm); }));
        ASSERT_TRUE(driver.type_text(w, "8"));
        EXPECT_TRUE(driver.wait_for_node(w, NodeRole::spin_box, l.stop,
                                         [&](const UiNode& n) { return n.value == fmt::format("8:00:00 {}", l.pm); }));
        ASSERT_TRUE(driver.send_key(w, "Right"));
        ASSERT_TRUE(driver.send_key(w, "Right"));
        ASSERT_TRUE(driver.type_text(w, "a"));
        EXPECT_TRUE(driver.wait_for_node(w, NodeRole::spin_box, l.stop,
                                         [&](const UiNode& n) { return n.value == fmt::format("8:00:00 {}", l.am); }));
        EXPECT_EQ(on_ui([&] { return stop_; }), (winui::TimeOfDay{8, 0, 0}));

        // The buttons step the active field; in a right-to-left UI they sit at the box's left.
        std::optional<UiNode> up;
        for (const UiNode& n : driver.nodes(w)) {
          if (n.role == NodeRole::button && n.name == "Increase" && n.rect.y >= stop->rect.y) up = n;
        }
        ASSERT_TRUE(up) << "the 12-hour picker's buttons";
        if (l.right_to_left) {
          EXPECT_LT(up->rect.x, stop->rect.x + 20);
        } else {
          EXPECT_GT(up->rect.x, stop->rect.x + stop->rect.width - 20);
        }
        // A few more frames, so that the last one drawn has reached the screen.
        for (int i = 0; i < 3; ++i) run_tool({"/usr/bin/xdotool", "mousemove_relative", "--sync", "1", "0"});
        EXPECT_TRUE(driver.screenshot(w, zdtest::ControlWindow::artefact(fmt::format("time-pickers-{}.png", l.code))));
      });
}

INSTANTIATE_TEST_SUITE_P(Languages, TimePickerWindow, ::testing::ValuesIn(zdtest::kControlLanguages),
                         zdtest::language_code);

}  // namespace
