// The browser set-up window, while open, is followed on the App's steps rather than by a frame a
// second: each step asks only for a tick a second later, an unchanged state leaves what the main
// window shows as it was (so the tick draws nothing), and the extension's first connection, which
// the host program records, changes it (so that tick draws the window again).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "app/app.h"
#include "app/slots/window_slots.h"
#include "app/extension/extension_setup.h"
#include "app/step/logic_step.h"
#include "core/runtime.h"
#include "ipc/data_folder.h"
#include "testing/child_process.h"
#include "testing/scoped_env.h"
#include "testing/temp_folder.h"
#include "windows/main/frame_wish.h"
#include "windows/main/shown_state.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(ExtensionSetupSteps, TheOpenWindowAsksForTicksAndDrawsOnlyWhenItsStateChanged) {
  const fixture::TempFolder home("extension-steps");
  const fixture::ScopedEnv home_env("HOME", home.path().string());
  const fixture::ScopedEnv config_env("XDG_CONFIG_HOME", (home.path() / "config").string());
  const fixture::ScopedEnv data_env("XDG_DATA_HOME", (home.path() / "share").string());
  const fixture::ScopedEnv system_env("XDG_DATA_DIRS", (home.path() / "system").string());
  const fs::path data = home.path() / "data";
  fs::create_directories(data);
  // The data folder through the environment, given back at the end (a folder fixed for the process
  // would stay this run's, and a repeat's marker would go unseen).
  const fixture::ScopedEnv data_dir_env("VORQ_DATA_DIR", data.string());
  ASSERT_EQ(ipc::data_dir(), data);
  rt::Runtime runtime;
  app::AppStart start;
  start.runtime = &runtime;
  auto app = app::create_app(std::move(start));

  extension::open_extension_setup(*app);
  ASSERT_TRUE(app->slots->extension_setup);
  app::logic_step(*app);
  ASSERT_TRUE(app->repaint_at);
  const auto left = *app->repaint_at - std::chrono::steady_clock::now();
  EXPECT_TRUE(mainwin::tick_only(left)) << "a step a second on, not a repaint";
  EXPECT_LE(left, 1s);
  const auto shown = mainwin::shown_state(*app);

  // A second on, nothing changed: the tick finds the window as it was drawn.
  app->slots->extension_setup->refreshed_at -= 2s;
  app::logic_step(*app);
  EXPECT_EQ(mainwin::shown_state(*app), shown);

  // The host recorded the extension's first connection: the next step's look finds it.
  fixture::write_text_file(data / "extension-seen", "Google Chrome\t1.2.0\n");
  app->slots->extension_setup->refreshed_at -= 2s;
  app::logic_step(*app);
  EXPECT_TRUE(app->slots->extension_setup->extension_seen);
  EXPECT_NE(mainwin::shown_state(*app), shown);
}

}  // namespace
