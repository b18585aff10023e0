#pragma once
// The base of a test of windows in the test's own process: the private X server and data folder
// of zdtest::XWindowTest, English and the light theme back after each test, and the test's main
// window run over a fresh record (an App, a host's state) that each frame draws and a script
// drives. A test reads:
//   class BatchWindow : public fixture::ScriptedWindowTest<app::App> {
//    protected:
//     BatchWindow() : ScriptedWindowTest("batch-window") {}
//     void run(const Script& script) { run_scripted([](app::App& app) { batch::run_batch_dialog(app); }, script); }
//   };
//   TEST_F(BatchWindow, Opens) { run([](Host& host) { host.on_ui([&] { ... }); }); }
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "testing/window_test.h"
#include "ui/tests/x_window_test.h"
#include "ui/theme/current_theme.h"

namespace fixture {

template <class Record, class Base = ::testing::Test>
class ScriptedWindowTest : public zdtest::XWindowTest<Base> {
 protected:
  using Host = WindowScript<Record>;
  using Draw = std::function<void(Record&)>;
  using Script = std::function<void(Host&)>;

  // `folder` names the test's data folder; `offscreen`: the window is off the screen.
  explicit ScriptedWindowTest(std::string folder, bool offscreen = true)
      : zdtest::XWindowTest<Base>(std::move(folder), offscreen) {}

  void SetUp() override {
    zdtest::XWindowTest<Base>::SetUp();
    use_language("en");
  }
  void TearDown() override {
    use_language("en");
    (void)theme::exchange_dark_mode(false);
    zdtest::XWindowTest<Base>::TearDown();
  }

  // The main window at `position`, in `look` (or the language and theme the test set), over a
  // fresh record that `draw` draws in every frame, until `script` returned.
  void run_scripted(const Draw& draw, const Script& script, const std::optional<WindowLook>& look = std::nullopt,
                    window::Point position = {10, 10}) {
    Record record{};
    const auto ran = run_scripted_window([&] { draw(record); },
                                         [&](ScriptedFrame& ui) {
                                           Host host{ui, record};
                                           script(host);
                                         },
                                         look, position);
    ASSERT_TRUE(ran) << ran.error();
  }
};

}  // namespace fixture
