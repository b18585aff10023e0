// The test driver on a real window (a private Xvfb): a small dialog of the widget layer's controls
// is found by its title, its "OK" is found by role and name and pressed, text typed on the keyboard
// and a value set through the driver are read back from the node table, and the same runs over the
// socket the window opens in the data folder in test mode. Screenshots go to the artefacts folder.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fmt/format.h>
#include <functional>
#include <string>
#include <thread>

#include "testing/temp_folder.h"
#include "testing/ui_driver.h"
#include "testing/xvfb.h"
#include "ui/tests/x_window_test.h"
#include "testing/font_frame.h"
#include "testing/scripted_run.h"
#include "ui/widgets/access_nodes.h"
#include "ui/widgets/driver_socket.h"
#include "ui/widgets/node_windows.h"
#include "ui/window/window_options.h"
#include "ui/window/window_shell.h"

namespace {

using fixture::UiDriver;
using fixture::UiNode;
using widgets::NodeRole;

constexpr const char* kTitle = "Driver dialog";
constexpr const char* kChildTitle = "Driver child";

// A dialog window of its own with one button that closes it.
class ChildDialog : public window::AppFrame {
 public:
  explicit ChildDialog(std::uint64_t& id) : id_(id) {}
  void logic_step() override {}
  void ui_update() override {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::Begin("child", nullptr, ImGuiWindowFlags_NoDecoration);
    const bool clicked = ImGui::Button("Close");
    winui::widget_info_label(NodeRole::button, "&Close", true);
    if (clicked || winui::press_requested(ImGui::GetItemID())) window::close_window(id_);
    ImGui::End();
  }

 private:
  std::uint64_t& id_;
};

// A name field that has the keyboard focus from the start, an OK button that counts its presses
// and shows the count, and a check box.
// The program's font atlas has the Japanese faces, so the screenshot shows what was typed.
class DriverDialog : public fixture::FontFrame {
 public:
  explicit DriverDialog(const std::atomic<bool>& done) : FontFrame("ja", 13, 14), done_(done) {}
  void draw() override {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("dialog", nullptr, ImGuiWindowFlags_NoDecoration);
    // A value set from outside replaces the text; the edit box being typed in lets it go first, or
    // it would write its own copy back.
    if (const auto v = winui::set_value_request(field_)) {
      std::snprintf(name_, sizeof name_, "%s", v->c_str());
      if (ImGui::GetActiveID() == field_) ImGui::ClearActiveID();
    }
    if (first_) ImGui::SetKeyboardFocusHere();
    first_ = false;
    ImGui::InputText("##name", name_, sizeof name_);
    field_ = ImGui::GetItemID();
    winui::widget_info_label(NodeRole::edit, "&Name", true);
    winui::set_node_value(field_, name_);

    if (ImGui::Button("Open")) open_child();
    winui::widget_info_label(NodeRole::button, "&Open", true);
    if (winui::press_requested(ImGui::GetItemID())) open_child();

    const bool clicked = ImGui::Button("OK");
    winui::widget_info_label(NodeRole::button, "&OK", true);
    if (clicked || winui::press_requested(ImGui::GetItemID())) ++presses_;

    ImGui::Checkbox("Keep", &keep_);
    winui::widget_info_label(NodeRole::check_box, "&Keep", true, keep_);
    if (winui::press_requested(ImGui::GetItemID())) keep_ = !keep_;

    const std::string outcome = fmt::format("Pressed {}", presses_);
    ImGui::TextUnformatted(outcome.c_str());
    winui::widget_info_label(NodeRole::text, outcome, true);
    ImGui::End();
    if (done_) window::request_close();
  }

 private:
  void open_child() {
    window::MainWindowInputs in;
    in.version = "0.5.2";
    window::WindowOptions options = window::main_window_options(in);
    options.title = kChildTitle;
    options.inner_size = {240, 120};
    child_ = window::open_window(options, std::make_unique<ChildDialog>(child_));
  }

  const std::atomic<bool>& done_;
  std::uint64_t child_ = 0;
  bool first_ = true;
  ImGuiID field_ = 0;
  char name_[128] = "";
  int presses_ = 0;
  bool keep_ = false;
};

class NodeDriver : public zdtest::XWindowTest<> {
 protected:
  NodeDriver() : XWindowTest("ui-node-driver", false) {}
  void TearDown() override {
    unsetenv("VORQ_TEST_DRIVER");
    XWindowTest::TearDown();
  }

  // Shows the dialog on this thread while `script` drives it from another; the dialog closes when
  // the script ends.
  void with_dialog(const std::function<void()>& script) {
    const auto ran = fixture::run_beside_script([](window::WindowOptions& o) { o.title = kTitle; },
                                                [](const std::atomic<bool>& done) { return std::make_unique<DriverDialog>(done); },
                                                script);
    ASSERT_TRUE(ran) << ran.error();
  }

  // Presses OK, types into the name field and sets it, through `driver`.
  static void press_and_type(UiDriver& driver, const std::string& shot) {
    const auto dialog = driver.wait_for_window(kTitle);
    ASSERT_TRUE(dialog) << "no window titled " << kTitle;
    const auto ok = driver.wait_for_node(*dialog, NodeRole::button, "OK");
    ASSERT_TRUE(ok);
    EXPECT_GT(ok->rect.width, 0);
    EXPECT_FALSE(driver.find_node(*dialog, NodeRole::text, "Pressed 1"));
    ASSERT_TRUE(driver.press(*dialog, *ok));
    EXPECT_TRUE(driver.wait_for_node(*dialog, NodeRole::text, "Pressed 1")) << "the press reached the button";

    const auto keep = driver.find_node(*dialog, NodeRole::check_box, "Keep");
    ASSERT_TRUE(keep);
    EXPECT_EQ(keep->checked, false);
    driver.press(*dialog, *keep);
    EXPECT_TRUE(driver.wait_for_node(*dialog, NodeRole::check_box, "Keep",
                                     [](const UiNode& n) { return n.checked == true; }));

    const std::string typed = "Łódź 東京 שלום";
    ASSERT_TRUE(driver.type_text(*dialog, typed));
    const auto field = driver.wait_for_node(*dialog, NodeRole::edit, "Name",
                                            [&](const UiNode& n) { return n.value == typed; });
    ASSERT_TRUE(field) << "typed text did not reach the focused field";
    EXPECT_TRUE(field->focused);
    ASSERT_TRUE(driver.send_key(*dialog, "BackSpace"));
    EXPECT_TRUE(driver.wait_for_node(*dialog, NodeRole::edit, "Name",
                                     [&](const UiNode& n) { return n.value == "Łódź 東京 שלו"; }));

    ASSERT_TRUE(driver.send_key(*dialog, "Ctrl+A"));
    ASSERT_TRUE(driver.type_text(*dialog, "x"));
    EXPECT_TRUE(driver.wait_for_node(*dialog, NodeRole::edit, "Name", [](const UiNode& n) { return n.value == "x"; }))
        << "Ctrl+A selected the whole text and the typed letter replaced it";
    ASSERT_TRUE(driver.type_text(*dialog, "Łódź 東京"));

    const std::filesystem::path artefacts = ZD_UI_ARTEFACTS;
    std::filesystem::create_directories(artefacts);
    EXPECT_TRUE(driver.screenshot(*dialog, artefacts / shot));
    EXPECT_GT(std::filesystem::file_size(artefacts / shot), 100u);

    driver.set_value(*dialog, *field, "set by the driver");
    EXPECT_TRUE(driver.wait_for_node(*dialog, NodeRole::edit, "Name",
                                     [](const UiNode& n) { return n.value == "set by the driver"; }));
    EXPECT_EQ(driver.value(*dialog, NodeRole::edit, "Name"), "set by the driver");
    EXPECT_FALSE(driver.send_key(*dialog, "NoSuchKey"));
  }

};

// Every window has its own table: the driver finds a dialog window by its title, presses its button
// and sees it gone from the list.
TEST_F(NodeDriver, FindsADialogWindowByTitleAndClosesIt) {
  with_dialog([] {
    UiDriver driver;
    const auto main = driver.wait_for_window(kTitle);
    ASSERT_TRUE(main);
    EXPECT_FALSE(driver.find_node(*main, NodeRole::button, "Close")) << "the child's button is in the child's table";
    const auto open = driver.wait_for_node(*main, NodeRole::button, "Open");
    ASSERT_TRUE(open);
    driver.press(*main, *open);
    const auto child = driver.wait_for_window(kChildTitle);
    ASSERT_TRUE(child) << "the dialog window did not open";
    EXPECT_NE(child->key, main->key);
    const auto close = driver.wait_for_node(*child, NodeRole::button, "Close");
    ASSERT_TRUE(close);
    EXPECT_FALSE(driver.find_node(*child, NodeRole::button, "OK"));
    driver.press(*child, *close);
    EXPECT_TRUE(driver.wait_for_node(*main, NodeRole::button, "OK", [&](const UiNode&) {
      return std::ranges::none_of(driver.windows(), [](const fixture::UiWindow& w) { return w.title == kChildTitle; });
    })) << "the closed dialog left the window list";
  });
}

TEST_F(NodeDriver, PressesTypesAndReadsBackInTheSameProcess) {
  with_dialog([] {
    UiDriver driver;
    press_and_type(driver, "node-driver-in-process.png");
  });
}

TEST_F(NodeDriver, DrivesTheWindowOverTheTestModeSocket) {
  const std::filesystem::path socket = dir_ / widgets::kDriverSocketName;
  EXPECT_FALSE(widgets::start_driver_socket(dir_)) << "no socket without the test-mode switch";
  EXPECT_FALSE(std::filesystem::exists(socket));
  setenv("VORQ_TEST_DRIVER", "1", 1);
  with_dialog([&] {
    auto driver = UiDriver::connect(socket);
    ASSERT_TRUE(driver) << driver.error();
    struct stat st{};
    ASSERT_EQ(::stat(socket.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600) << "only the owner may drive the program";
    press_and_type(*driver, "node-driver-socket.png");
  });
  EXPECT_FALSE(std::filesystem::exists(socket)) << "the socket goes with the window";
}

}  // namespace
