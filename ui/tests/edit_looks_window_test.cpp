// Screenshots of the edit boxes, a spin box and a time picker in three looks (the classic theme in
// its light palette, a theme with the ring focus mark in its dark palette, the high-contrast
// theme), each with a focused box, for a reader to look at in the artefacts folder.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <filesystem>
#include <string>

#include "testing/ui_driver.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/number_box.h"
#include "ui/controls/time_picker.h"
#include "ui/tests/control_window.h"
#include "ui/tests/x_window_test.h"
#include "ui/theme/current_theme.h"
#include "ui/theme/theme_selection.h"

namespace {

using fixture::UiDriver;
using fixture::UiNode;
using widgets::NodeRole;

// The theme and the dark-mode flag outlive a test, so the fixture puts both back for the tests
// that run after it in the same process. The flag returns to the value it had before, the theme to
// "classic" whatever was selected earlier.
class EditLooks : public zdtest::XWindowTest<> {
 protected:
  EditLooks() : XWindowTest("ui-edit-looks", false) {}
  // GoogleTest calls this even when a failed ASSERT ended the test body early, so a broken look
  // does not leak into later tests.
  void TearDown() override {
    theme::select_theme("classic");
    theme::exchange_dark_mode(dark_before_);
    XWindowTest::TearDown();
  }
  // Read while the fixture is built, before the body switches the first look.
  bool dark_before_ = theme::dark_mode();
};

TEST_F(EditLooks, ThreeThemes) {
  struct Look {
    const char* theme;
    bool dark;
    const char* file;
  };
  const Look looks[] = {{"classic", false, "edit-looks-classic.png"},
                        {"adwaita", true, "edit-looks-adwaita-dark.png"},
                        {"high-contrast", false, "edit-looks-high-contrast.png"}};
  for (const Look& look : looks) {
    SCOPED_TRACE(look.theme);
    theme::select_theme(look.theme);
    theme::exchange_dark_mode(look.dark);
    // The drawing lambda holds these by reference, so they have to outlive window.run. Declared
    // inside the loop, they start afresh for each look.
    std::string name = "example.org", secret = "hidden", folder = "Downloads", count = "0";
    winui::TimeOfDay at{21, 5, 0};
    winui::TimeEditState times;
    zdtest::ControlWindow window;
    const std::string title = fmt::format("Looks {}", look.theme);
    // The first lambda draws the controls, the second drives the window through UiDriver. An
    // ASSERT in the second returns from that lambda alone, so the loop still goes on to the next
    // look.
    window.run(
        title, false,
        [&] {
          // The caption gives the box its name: the driver finds it below as "Server", without the
          // colon.
          zdtest::ControlWindow::caption(10, 33, "Server:");
          winui::edit_box_leading({120, 20, 400, 41}, name, true, false);
          zdtest::ControlWindow::caption(10, 73, "Password:");
          winui::edit_box_leading({120, 60, 400, 81}, secret, true, true);
          zdtest::ControlWindow::caption(10, 113, "Folder:");
          winui::edit_box_leading({120, 100, 400, 121}, folder, false, false);
          zdtest::ControlWindow::caption(10, 153, "Connections:");
          winui::spin_box({120, 140, 200, 161}, count, 1, 99, true, "count");
          zdtest::ControlWindow::caption(10, 193, "Start at:");
          winui::time_picker({120, 180, 220, 201}, at, true, "start", times, winui::TimeClock{false});
        },
        [&] {
          UiDriver driver;
          const auto w = driver.wait_for_window(title);
          ASSERT_TRUE(w);
          const auto server = driver.wait_for_node(*w, NodeRole::edit, "Server");
          ASSERT_TRUE(server);
          driver.press(*w, *server);
          // The press takes effect in a later frame; a picture taken at once could lack the focus
          // mark.
          ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::edit, "Server", [](const UiNode& n) { return n.focused; }));
          // Each one-pixel move is an input event that makes the window draw again.
          for (int i = 0; i < 3; ++i) run_tool({"/usr/bin/xdotool", "mousemove_relative", "--sync", "1", "0"});
          const std::filesystem::path artefacts = ZD_UI_ARTEFACTS;
          std::filesystem::create_directories(artefacts);
          // Only the taking of the picture is checked; no pixels are compared.
          EXPECT_TRUE(driver.screenshot(*w, artefacts / look.file));
        });
  }
}

}  // namespace
