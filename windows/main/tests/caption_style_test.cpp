// The main window's caption follows the theme while the program runs: a theme with a caption of
// its own makes the window draw its caption bar (with Close, Maximize and Minimize) and moves the
// menu bar and everything under it 32 points down; going back to a theme that leaves the caption to
// the window manager takes the bar away again. The real program on a private X server, the themes
// chosen in the View menu.
#include <gtest/gtest.h>

#include "testing/program_test.h"
#include "testing/window_test.h"

namespace {

using fixture::UiWindow;
using widgets::NodeRole;

class CaptionStyle : public fixture::ProgramTest {
 protected:
  CaptionStyle() : ProgramTest("caption-style", ZD_PROGRAM) {}

  void open() {
    write_list({{"theme", "classic"}});
    const auto window = start();
    ASSERT_TRUE(window);
    main_ = *window;
  }

  // View, Theme, then the theme's row; chosen, the menu's windows go.
  void choose_theme(const char* name) {
    ASSERT_TRUE(fixture::choose_menu(driver(), main_, {"View", "Theme", name})) << log();
    ASSERT_TRUE(gone(fixture::menu_level_title(0)));
  }
  // The menu bar's first title once it lies `below` the top or not.
  bool tasks_title_at(bool below) {
    return fixture::wait_until([&] {
      const auto tasks = driver().find_node(main_, NodeRole::menubar_item, "Tasks");
      return tasks && (tasks->rect.y >= 32) == below;
    });
  }
  bool own_caption() { return driver().find_node(main_, NodeRole::button, "Maximize").has_value(); }

  UiWindow main_{};
};

TEST_F(CaptionStyle, FollowsTheThemeWhileTheProgramRuns) {
  open();
  ASSERT_TRUE(tasks_title_at(false)) << log();
  EXPECT_FALSE(own_caption()) << "the classic theme leaves the caption to the window manager";

  choose_theme("Metro");
  EXPECT_TRUE(fixture::wait_until([&] { return own_caption(); })) << log();
  EXPECT_TRUE(tasks_title_at(true)) << "the menu bar starts under the caption bar";
  EXPECT_TRUE(driver().find_node(main_, NodeRole::button, "Close"));
  EXPECT_TRUE(driver().find_node(main_, NodeRole::button, "Minimize"));

  choose_theme("Classic");
  EXPECT_TRUE(fixture::wait_until([&] { return !own_caption(); })) << log();
  EXPECT_TRUE(tasks_title_at(false)) << "the menu bar back at the top";
}

}  // namespace
