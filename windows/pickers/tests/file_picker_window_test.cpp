// Pickers from a real window (a private Xvfb) with the test's own portal on a private session bus:
// the window keeps drawing while a dialog is open, a second press of the same Browse button starts
// no second dialog, two different pickers are open at once, and an answer arrives without input.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fmt/format.h>
#include <functional>
#include <string>
#include <thread>

#include "testing/ui_driver.h"
#include "testing/window_test.h"
#include "ui/renderer/start_loop.h"
#include "ui/tests/x_window_test.h"
#include "ui/widgets/access_nodes.h"
#include "ui/window/window_options.h"
#include "ui/window/window_shell.h"
#include "windows/pickers/file_picker.h"
#include "windows/pickers/tests/fake_portal.h"

namespace {

using namespace renderer;
using namespace fixture::ui_names;

constexpr const char* kTitle = "Picker window";
constexpr const char* kFolderTitle = "Test folder picker";

struct Shared {
  std::atomic<bool> done = false;
  std::atomic<bool> animate = true;  // asks for frames on its own, as a window showing progress does
  std::atomic<std::uint64_t> frames = 0;
  std::optional<std::filesystem::path> start;  // the folder Browse starts in; set before the window opens
};

class PickerWindow : public window::AppFrame {
 public:
  explicit PickerWindow(Shared& shared) : shared_(shared) {}
  void logic_step() override {}
  void ui_update() override {
    ++shared_.frames;
    // As a window with a "Browse..." field does: a path replaces the field, no path leaves it.
    if (const auto answer = winui::take_picked_file("test-folder")) {
      ++folder_answers_;
      if (*answer) folder_ = answer->value().string();
    }
    if (const auto answer = winui::take_picked_file("test-other")) {
      ++other_answers_;
      if (*answer) other_ = answer->value().string();
    }
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("pickers", nullptr, ImGuiWindowFlags_NoDecoration);
    button("Browse...", [this] {
      winui::pick_file_async("test-folder", {winui::PickKind::Folder, kFolderTitle, shared_.start, "", {}});
    });
    button("Other...", [] {
      winui::pick_file_async("test-other", {winui::PickKind::OpenFile, "Other", {}, "", {{"Torrent files", {"torrent"}}}});
    });
    text(fmt::format("Folder: {} ({} answers)", folder_, folder_answers_));
    text(fmt::format("Other: {} ({} answers)", other_, other_answers_));
    ImGui::End();
    if (shared_.animate) window::repaint_after(15ms);
    if (shared_.done) window::request_close();
  }

 private:
  static void button(const char* caption, const std::function<void()>& pressed) {
    const bool clicked = ImGui::Button(caption);
    winui::widget_info_label(NodeRole::button, caption, true);
    if (clicked || winui::press_requested(ImGui::GetItemID())) pressed();
  }
  static void text(const std::string& shown) {
    ImGui::TextUnformatted(shown.c_str());
    winui::widget_info_label(NodeRole::text, shown, true);
  }

  Shared& shared_;
  std::string folder_ = "-", other_ = "-";
  int folder_answers_ = 0, other_answers_ = 0;
};

class FilePickerWindow : public zdtest::XWindowTest<> {
 protected:
  FilePickerWindow() : XWindowTest("file-picker-window", false) {}

  void with_window(Shared& shared, const std::function<void()>& script) {
    std::thread driver([&] {
      script();
      shared.done = true;
      window::wake_ui();
    });
    window::MainWindowInputs in;
    in.version = "0.5.2";
    window::WindowOptions options = window::main_window_options(in);
    options.title = kTitle;
    const auto ran = run_with_fallback({{kOpenGl, kAnyAdapter}, false, false, RendererReason::testing_override},
                                       options, window::ShellSwitches{},
                                       [&](const window::CreationContext&, const std::string&, RendererCode)
                                           -> std::expected<std::unique_ptr<window::AppFrame>, std::string> {
                                         return std::make_unique<PickerWindow>(shared);
                                       });
    driver.join();
    ASSERT_TRUE(ran) << ran.error();
  }
};

// Waits up to 30 s for `done`.
bool eventually(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

TEST_F(FilePickerWindow, TheWindowDrawsOnWhilePickersAreOpenAndTakesTheirAnswers) {
  picker_test::SessionBus bus(true);
  if (!bus.ok()) GTEST_SKIP() << "no dbus-daemon or python3-dbus for the test's portal";
  Shared shared;
  with_window(shared, [&] {
    UiDriver driver;
    const auto win = driver.wait_for_window(kTitle);
    ASSERT_TRUE(win);
    const auto browse = driver.wait_for_node(*win, NodeRole::button, "Browse...");
    ASSERT_TRUE(browse);
    ASSERT_TRUE(driver.press(*win, *browse));
    ASSERT_TRUE(bus.wait_open(1)) << bus.log();

    // The dialog is open: frames go on, and pressing Browse again starts nothing.
    const auto before = shared.frames.load();
    EXPECT_TRUE(eventually([&] { return shared.frames >= before + 30; })) << "the window stopped drawing";
    ASSERT_TRUE(driver.press(*win, *browse));
    const auto pressed = shared.frames.load();
    EXPECT_TRUE(eventually([&] { return shared.frames >= pressed + 10; }));
    EXPECT_EQ(bus.open_count(), 1U) << "a second press while the dialog is open starts no second one";

    // A different picker opens beside it.
    ASSERT_TRUE(fixture::press_node(driver, *win, NodeRole::button, "Other..."));
    ASSERT_TRUE(bus.wait_open(2));

    ASSERT_TRUE(bus.answer("file:///srv/chosen%20folder"));
    EXPECT_TRUE(driver.wait_for_node(*win, NodeRole::text, "Folder: /srv/chosen folder (1 answers)"));

    // With no frames asked for and no input, the answer still comes: the worker wakes the window.
    shared.animate = false;
    ASSERT_TRUE(eventually([&] {
      const auto seen = shared.frames.load();
      std::this_thread::sleep_for(300ms);
      return shared.frames == seen;
    })) << "the window did not come to rest";
    ASSERT_TRUE(bus.answer(""));
    EXPECT_TRUE(driver.wait_for_node(*win, NodeRole::text, "Other: - (1 answers)")) << "a closed dialog answers no path";

    // Each key is free again: Browse opens a new dialog.
    shared.animate = true;
    window::wake_ui();
    ASSERT_TRUE(driver.press(*win, *browse));
    EXPECT_TRUE(bus.wait_open(1));
    EXPECT_TRUE(bus.answer(""));
    EXPECT_TRUE(driver.wait_for_node(*win, NodeRole::text, "Folder: /srv/chosen folder (2 answers)"))
        << "the field keeps its folder when the dialog is closed without a choice";
  });
}

// Where no portal answers, zenity shows the dialog; the window draws on meanwhile.
TEST_F(FilePickerWindow, WithoutAPortalZenityAsksAndTheWindowDrawsOn) {
  const auto xdotool = fixture::find_program({}, "xdotool");
  if (::access("/usr/bin/zenity", X_OK) != 0 || !xdotool) GTEST_SKIP() << "zenity or xdotool is not installed";
  picker_test::SessionBus bus(false);
  if (!bus.ok()) GTEST_SKIP() << "no dbus-daemon";
  const auto chosen = dir_ / "chosen folder";
  std::filesystem::create_directories(chosen);
  Shared shared;
  // Started in a folder, the chooser shows it; started in none, it opens on the recent files, whose
  // search takes the typed keys and whose location field answers Return with its completion of the
  // path (a trailing "/") instead of the folder.
  shared.start = dir_;
  with_window(shared, [&] {
    UiDriver driver;
    const auto win = driver.wait_for_window(kTitle);
    ASSERT_TRUE(win);
    ASSERT_TRUE(fixture::press_node(driver, *win, NodeRole::button, "Browse..."));
    std::string id = run_tool({"/usr/bin/timeout", "60", xdotool->string(), "search", "--sync", "--onlyvisible", "--name",
                               std::string("^") + kFolderTitle + "$"});
    if (const auto end = id.find('\n'); end != std::string::npos) id.resize(end);
    ASSERT_FALSE(id.empty()) << "zenity's dialog did not appear";

    const auto before = shared.frames.load();
    EXPECT_TRUE(eventually([&] { return shared.frames >= before + 30; })) << "the window stopped drawing";
    EXPECT_TRUE(driver.find_node(*win, NodeRole::text, "Folder: - (0 answers)")) << "no answer while the dialog is open";

    // Typed as a user would. Under load the chooser can drop the keys that come while it is still
    // swapping its file list for the location field (the first "/" opens that field), and Return
    // on the cut path then shows its "could not be displayed" message over the chooser. Each round
    // therefore first closes such a message, then replaces whatever the field holds (Ctrl+L opens
    // the location field with its text selected) and types the whole path.
    const auto message_windows = [&] {
      std::vector<std::string> found;
      std::string listed = run_tool({xdotool->string(), "search", "--onlyvisible", "--classname", "zenity"});
      for (std::size_t start = 0; start < listed.size();) {
        auto end = listed.find('\n', start);
        if (end == std::string::npos) end = listed.size();
        if (auto line = listed.substr(start, end - start); !line.empty() && line != id) found.push_back(std::move(line));
        start = end + 1;
      }
      return found;
    };
    bool answered = false;
    for (int round = 0; round < 6 && !answered; ++round) {
      for (const auto& message : message_windows()) {
        run_tool({xdotool->string(), "windowfocus", "--sync", message});
        run_tool({xdotool->string(), "key", "Return"});
      }
      run_tool({xdotool->string(), "windowfocus", "--sync", id});
      run_tool({xdotool->string(), "key", "ctrl+l"});
      run_tool({xdotool->string(), "type", "--delay", "30", chosen.string()});
      run_tool({xdotool->string(), "key", "Return"});
      answered = driver.wait_for_node(*win, NodeRole::text, "Folder: " + chosen.string() + " (1 answers)", {}, 10s).has_value();
    }
    EXPECT_TRUE(answered) << "the chosen folder reached the window";
  });
}

TEST_F(FilePickerWindow, MoveToAnswersFromTheTestSwitchWithoutADialog) {
  picker_test::SessionBus bus(true);
  if (!bus.ok()) GTEST_SKIP() << "no dbus-daemon or python3-dbus for the test's portal";
  ::setenv("VORQ_TEST_MOVE_TO", "/srv/moved", 1);
  Shared shared;
  std::atomic<bool> asked = false;
  struct MoveWindow : window::AppFrame {
    MoveWindow(Shared& s, std::atomic<bool>& a) : shared(s), asked(a) {}
    void logic_step() override {}
    void ui_update() override {
      if (!asked.exchange(true)) winui::pick_file_async("app-move-many", {winui::PickKind::MoveToFolder, "Move", {}, "", {}});
      if (const auto answer = winui::take_picked_file("app-move-many")) chosen = answer->value_or("(none)").string();
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::Begin("move", nullptr, ImGuiWindowFlags_NoDecoration);
      const std::string shown = "Moved to: " + chosen;
      ImGui::TextUnformatted(shown.c_str());
      winui::widget_info_label(NodeRole::text, shown, true);
      ImGui::End();
      if (shared.done) window::request_close();
    }
    Shared& shared;
    std::atomic<bool>& asked;
    std::string chosen = "-";
  };
  std::thread driver([&] {
    UiDriver d;
    const auto win = d.wait_for_window(kTitle);
    ASSERT_TRUE(win);
    EXPECT_TRUE(d.wait_for_node(*win, NodeRole::text, "Moved to: /srv/moved"));
    EXPECT_EQ(bus.open_count(), 0U) << "no dialog was shown";
    shared.done = true;
    window::wake_ui();
  });
  window::MainWindowInputs in;
  in.version = "0.5.2";
  window::WindowOptions options = window::main_window_options(in);
  options.title = kTitle;
  const auto ran = run_with_fallback({{kOpenGl, kAnyAdapter}, false, false, RendererReason::testing_override}, options,
                                     window::ShellSwitches{},
                                     [&](const window::CreationContext&, const std::string&, RendererCode)
                                         -> std::expected<std::unique_ptr<window::AppFrame>, std::string> {
                                       return std::make_unique<MoveWindow>(shared, asked);
                                     });
  driver.join();
  ::unsetenv("VORQ_TEST_MOVE_TO");
  ASSERT_TRUE(ran) << ran.error();
}

}  // namespace
