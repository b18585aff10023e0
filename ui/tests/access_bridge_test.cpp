// The program's windows as an assistive tool sees them over AT-SPI: a private session bus with the
// accessibility bus launcher (dbus-run-session), a dialog of the test's own under the private Xvfb
// whose button, check box, combo box and edit box record their nodes, and an AT-SPI client (a
// pyatspi script) that finds the dialog by its name, presses, reads and sets the controls while the
// dialog's body keeps the values it sees change.
#include <gtest/gtest.h>
#include <imgui.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fmt/format.h>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "testing/child_process.h"
#include "testing/scoped_env.h"
#include "ui/access/bus_probe.h"
#include "ui/dialog/dialog_runner.h"
#include "testing/scripted_run.h"
#include "ui/tests/accessibility_bus.h"
#include "ui/tests/x_window_test.h"
#include "ui/widgets/access_nodes.h"
#include "ui/controls/button.h"
#include "ui/window/window_options.h"
#include "ui/window/window_shell.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using widgets::NodeRole;

constexpr const char* kMainTitle = "Access host";
constexpr const char* kDialogTitle = "Access test";

// What the dialog's controls show; the dialog's body changes it on the UI thread, the test reads it
// once the windows are gone.
struct Values {
  int presses = 0;
  bool keep = false;
  std::string speed = "Fast";
  bool speed_open = false;
  std::string folder = "/tmp/Zürich 東京";
};

// Whether this process has a thread named `name`.
bool has_thread(std::string_view name) {
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::string comm = fixture::read_text_file(task.path() / "comm");
    if (!comm.empty() && comm.back() == '\n') comm.pop_back();
    if (comm == name) return true;
  }
  return false;
}

// An item of the toolkit's that a node is recorded for, at (x, y) in window coordinates.
ImGuiID item(const char* id, float x, float y, float width, float height) {
  ImGui::SetCursorScreenPos(ImVec2(x, y));
  ImGui::InvisibleButton(id, ImVec2(width, height));
  return ImGui::GetItemID();
}

// Each control reads what was asked of it before it records its node, so the node published at
// the frame's end already shows the change.
std::optional<int> dialog_body(dialog::BodyContext& b, Values& v) {
  const widgets::RectF apply{b.at_x(16), b.at_y(16), b.at_x(116), b.at_y(40)};
  if (winui::button(b.text, apply, "&Apply", winui::ButtonKind::default_button, b.scale).clicked) ++v.presses;

  const ImGuiID keep = item("keep", b.at_x(16), b.at_y(56), b.pt(200), b.pt(20));
  if (winui::press_requested(keep)) v.keep = !v.keep;
  winui::widget_info_label(NodeRole::check_box, "&Keep partial files", true, v.keep);

  const ImGuiID speed = item("speed", b.at_x(16), b.at_y(84), b.pt(200), b.pt(22));
  const winui::ComboRequests asked = winui::combo_access_requests(speed);
  if (asked.set_value) v.speed = *asked.set_value;
  if (asked.expand) v.speed_open = true;
  if (asked.collapse) v.speed_open = false;
  winui::widget_info_label(NodeRole::combo_box, "&Speed", true);
  winui::set_combo_node(speed, v.speed_open);
  winui::set_node_value(speed, v.speed);

  const ImGuiID folder = item("folder", b.at_x(16), b.at_y(114), b.pt(280), b.pt(22));
  if (const auto set = winui::set_value_request(folder)) v.folder = *set;
  winui::widget_info_label(NodeRole::edit, "&Folder", true);
  winui::set_node_value(folder, v.folder);

  ImGui::SetCursorScreenPos(ImVec2(b.at_x(16), b.at_y(146)));
  ImGui::Dummy(ImVec2(b.pt(120), b.pt(18)));
  winui::widget_info_label(NodeRole::text, fmt::format("Pressed {}", v.presses), true);
  return std::nullopt;
}

// The main window keeps the dialog open until the script is done.
class Host : public window::AppFrame {
 public:
  Host(Values& values, const std::atomic<bool>& done) : values_(values), done_(done) {}
  void logic_step() override {}
  void ui_update() override {
    dialog::DialogRequest r;
    r.id = "access-test";
    r.title = kDialogTitle;
    r.width = 320;
    r.height = 180;
    (void)dialog::show_dialog<int>(r, [this](dialog::BodyContext& b) { return dialog_body(b, values_); }, 0);
    if (done_) window::request_close();
  }

 private:
  Values& values_;
  const std::atomic<bool>& done_;
};

class AccessBridge : public zdtest::XWindowTest<> {
 protected:
  AccessBridge() : XWindowTest("ui-access", false) {}

  [[nodiscard]] std::string missing() const override { return zdtest::AccessibilityBus::missing(); }
  void TearDown() override {
    bus_.reset();
    XWindowTest::TearDown();
  }

  void start_bus(zdtest::AccessibilityBus::Launcher launcher = zdtest::AccessibilityBus::Launcher::running) {
    bus_ = std::make_unique<zdtest::AccessibilityBus>(dir_, launcher);
    ASSERT_TRUE(bus_->ok()) << bus_->log();
  }

  // Shows the host and its dialog on this thread while `script` runs on another; the windows close
  // when it ends.
  void with_windows(Values& values, const std::function<void()>& script) {
    const auto ran = fixture::run_beside_script(
        [](window::WindowOptions& o) {
          o.title = kMainTitle;
          o.inner_size = {360, 240};
        },
        [&](const std::atomic<bool>& done) { return std::make_unique<Host>(values, done); }, script);
    ASSERT_TRUE(ran) << ran.error();
  }

  // Runs the AT-SPI client script to its end, its steps kept in the artefacts folder for a reader.
  static std::pair<int, std::string> run_client(const std::string& mode, const std::string& title) {
    const fs::path artefacts = ZD_UI_ARTEFACTS;
    fs::create_directories(artefacts);
    return zdtest::AccessibilityBus::run_client(ZD_SOURCE_DIR, {mode, title},
                                                artefacts / fmt::format("access-client-{}.txt", mode));
  }

  std::unique_ptr<zdtest::AccessibilityBus> bus_;
};

TEST_F(AccessBridge, AToolFindsTheDialogPressesItsButtonAndReadsAndSetsItsControls) {
  start_bus();
  if (HasFatalFailure()) return;
  Values values;
  std::pair<int, std::string> client;
  bool published = false;
  with_windows(values, [&] {
    client = run_client("dialog", kDialogTitle);
    published = has_thread("accessibility");
  });
  EXPECT_TRUE(published) << "the windows are published from a thread of their own";
  EXPECT_EQ(client.first, 0) << client.second;
  EXPECT_NE(client.second.find("done"), std::string::npos) << client.second;
  EXPECT_EQ(values.presses, 1) << "the tool's click reached the button once";
  EXPECT_TRUE(values.keep);
  EXPECT_EQ(values.speed, "Slow");
  EXPECT_TRUE(values.speed_open);
  EXPECT_EQ(values.folder, "/srv/files");
}

// The same program on the same desktop twice: the second run's windows are published anew.
TEST_F(AccessBridge, TheWindowsOfASecondRunArePublishedAgain) {
  start_bus();
  if (HasFatalFailure()) return;
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    Values values;
    std::pair<int, std::string> client;
    with_windows(values, [&] { client = run_client("main", kMainTitle); });
    EXPECT_EQ(client.first, 0) << client.second;
  }
}

// A session whose accessibility bus is not running yet when the program starts: the program asks the
// bus launcher for it, which starts it, and a screen reader started later finds the program.
TEST_F(AccessBridge, TheProgramStartsTheAccessibilityBusAndAToolStartedLaterFindsIt) {
  start_bus(zdtest::AccessibilityBus::Launcher::on_demand);
  if (HasFatalFailure()) return;
  Values values;
  bool started = false;
  std::pair<int, std::string> client;
  with_windows(values, [&] {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!(started = bus_->launcher_runs()) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(50ms);
    client = run_client("main", kMainTitle);
  });
  EXPECT_TRUE(started) << "the program's question started the bus launcher\n" << bus_->log();
  EXPECT_EQ(client.first, 0) << client.second;
}

// Without a session bus nothing is published: the check answers at once and the thread that would
// publish ends while the windows are open.
TEST_F(AccessBridge, WithoutABusNothingIsPublished) {
  const fixture::ScopedEnv no_bus("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
  const fixture::ScopedEnv no_runtime("XDG_RUNTIME_DIR", std::nullopt);
  const auto before = std::chrono::steady_clock::now();
  EXPECT_FALSE(a11y::accessibility_bus_reachable());
  EXPECT_LT(std::chrono::steady_clock::now() - before, 500ms);
  Values values;
  bool ended = false;
  with_windows(values, [&] {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!(ended = !has_thread("accessibility")) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(10ms);
  });
  EXPECT_TRUE(ended) << "the thread ended once it found no bus";
}

}  // namespace
