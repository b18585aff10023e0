#pragma once
// The base of a test of the real program on the test's X server (zdtest::XWindowTest): a private
// home in the test's folder, the list file the program starts from, the program started over its
// driver socket (fixture::ProgramWindow) and stopped after the test, and its menus chosen as the
// menu bar offers them. A test reads:
//   class BatchProgram : public fixture::ProgramTest {
//    protected:
//     BatchProgram() : ProgramTest("batch-program", ZD_PROGRAM) {}
//   };
//   TEST_F(BatchProgram, Opens) {
//     write_list({{"queue_panel_batch", false}});
//     const auto main = start();
//     ASSERT_TRUE(main) << log();
//     ASSERT_TRUE(fixture::choose_menu(driver(), *main, {"Tasks", "Add batch download"})) << log();
//   }
#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "testing/hand.h"
#include "testing/openbox.h"
#include "testing/program_window.h"
#include "testing/ui_driver.h"
#include "testing/window_test.h"
#include "ui/tests/x_window_test.h"

namespace fixture {

// The names a test of the program reads by, for its file's `using namespace fixture::program_names;`.
namespace program_names {
using namespace ui_names;
using Json = nlohmann::json;
using fixture::wait_until;
}  // namespace program_names

// The title of the window of the menu (or submenu) `level` levels down from the menu bar.
[[nodiscard]] std::string menu_level_title(int level);

// The settings that start the program in `look` (its UI language, the dark theme or not), with
// `more` over them.
[[nodiscard]] nlohmann::json look_settings(const WindowLook& look, const nlohmann::json& more = nlohmann::json::object());

// Opens the menu bar's title `path[0]` of `main` and chooses the entries after it, each in the menu
// the one before opened, through the driver; a failure naming the entry not found.
[[nodiscard]] ::testing::AssertionResult choose_menu(UiDriver& driver, const UiWindow& main,
                                                     std::initializer_list<std::string_view> path);

// The first node of that role and name in any of the driver's windows (a menu that just opened),
// with its window, once one is shown; nothing when none was within the wait.
[[nodiscard]] std::optional<std::pair<UiWindow, UiNode>> node_in_any_window(UiDriver& driver, widgets::NodeRole role,
                                                                            std::string_view name);

class ProgramTest : public zdtest::XWindowTest<> {
 protected:
  // `folder` names the test's folder; `program` is the program's file (ZD_PROGRAM); `offscreen`:
  // the program's windows open off the screen (where no screenshot can be taken).
  ProgramTest(std::string folder, std::filesystem::path program, bool offscreen = false);

  void SetUp() override;     // the home folder made, with its Downloads folder as a desktop has
  void TearDown() override;  // the program stopped

  // Writes the list file the program starts from (fixture::list_file), with the keys of `more`
  // (queues, columns).
  void write_list(const nlohmann::json& settings = nlohmann::json::object(),
                  const nlohmann::json& items = nlohmann::json::array(),
                  const nlohmann::json& more = nlohmann::json::object());
  // Starts the program with more NAME=value variables and arguments; its main window (or the
  // window of `title`) once it drew a frame. Nothing (and a failure with the program's output)
  // when it did not come up.
  std::optional<UiWindow> start(std::vector<std::string> env = {}, std::vector<std::string> args = {},
                                std::string_view title = kMainTitle);
  // Runs a second start of the program with these arguments (a hand-off to the running one) to its
  // end, with the same home and variables; its exit code, its output in the folder's second.log.
  int run_second(std::vector<std::string> args, std::vector<std::string> env = {});
  [[nodiscard]] std::string second_log() const;
  // Stops the program (SIGTERM, then SIGKILL after `wait`): a normal close that saves the list.
  void stop(std::chrono::milliseconds wait = std::chrono::seconds(10)) { program_.stop(wait); }

  [[nodiscard]] UiDriver& driver() { return program_.driver(); }
  [[nodiscard]] std::string log() const { return program_.log(); }
  // The list file as the program saved it last (not an object when missing); its settings.
  [[nodiscard]] nlohmann::json saved_list() const { return program_.saved_list(); }
  [[nodiscard]] nlohmann::json saved_settings() const;
  // The saved list file once `holds` is true of it (the last one read when it was not in time).
  [[nodiscard]] nlohmann::json saved_list_when(const std::function<bool(const nlohmann::json&)>& holds,
                                               std::chrono::milliseconds wait = UiDriver::kWait) const;
  // The window of that title once it drew a frame, and whether it closed, within the wait.
  [[nodiscard]] std::optional<UiWindow> window(std::string_view title) { return program_.wait_for_window(title); }
  [[nodiscard]] bool gone(std::string_view title);
  // The node names of a window's last frame, for failure messages.
  [[nodiscard]] std::string names(const UiWindow& window);
  // Presses the node of that role and name once it is there and enabled; a failure naming the
  // window's nodes, with the program's output, when it was not within the wait.
  bool press(const UiWindow& window, widgets::NodeRole role, std::string_view name);
  // The window's screenshot as `png` once it drew two frames after a key that changes nothing (an
  // idle program draws no frame of its own); false, with a failure, when it drew none.
  bool screenshot(const UiWindow& window, const std::filesystem::path& png);

  std::filesystem::path home_;
  ProgramWindow program_;

 private:
  std::filesystem::path program_file_;
};

// The same under a window manager (openbox, for the whole suite), as on a desktop: windows framed,
// placed and given the keyboard focus; with a hand for real input. Skipped without openbox.
class FramedProgramTest : public ProgramTest {
 protected:
  using ProgramTest::ProgramTest;
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;

  std::optional<Hand> hand_;
  inline static Openbox* wm_ = nullptr;
};

}  // namespace fixture
