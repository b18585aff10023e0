#pragma once
// A real window (on the suite's private X server) whose body a control test gives: the program's
// fonts for a language, the theme named, the body drawn in a window-sized toolkit window inside
// the language's mirror span, while a script drives it from another thread through the test
// driver and, for real pointer and wheel input, xdotool. The window closes when the script ends.
#include <gtest/gtest.h>
#include <imgui.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fmt/format.h>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "testing/ui_driver.h"
#include "testing/font_frame.h"
#include "ui/paint/primitives.h"
#include "ui/renderer/start_loop.h"
#include "ui/tests/x_window_test.h"
#include "ui/theme/current_theme.h"
#include "ui/theme/theme_selection.h"
#include "ui/widgets/mirror.h"
#include "ui/window/window_options.h"
#include "ui/window/window_shell.h"

namespace zdtest {

struct ControlsSetup {
  std::string title;
  int width = 480, height = 360;
  std::string language = "en";  // the fonts' language
  bool right_to_left = false;
  std::string theme = "classic";
  bool dark = false;
};

class ControlsWindow : public XWindowTest<> {
 protected:
  using Body = std::function<void(float width, float height)>;
  using Script = std::function<void(fixture::UiDriver&, const fixture::UiWindow&)>;

  explicit ControlsWindow(std::string folder) : XWindowTest(std::move(folder), false) {}

  // The desktop's settings (lines per wheel notch) come from the test's own folder, so that the
  // machine's do not change what a notch scrolls.
  void SetUp() override {
    XWindowTest::SetUp();
    if (!dir_.empty()) setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("XDG_CONFIG_HOME");
    XWindowTest::TearDown();
  }

  void show(const ControlsSetup& setup, const Body& body, const Script& script) {
    theme::select_theme(setup.theme);
    const bool dark_before = theme::exchange_dark_mode(setup.dark);
    std::atomic<bool> done = false;
    std::thread driver([&] {
      fixture::UiDriver d;
      if (const auto w = d.wait_for_window(setup.title)) {
        script(d, *w);
      } else {
        ADD_FAILURE() << "no window titled " << setup.title;
      }
      done = true;
      window::wake_ui();
    });
    window::MainWindowInputs in;
    in.version = "0.5.2";
    window::WindowOptions options = window::main_window_options(in);
    options.title = setup.title;
    options.inner_size = {setup.width, setup.height};
    options.position = window::Point{0, 0};
    const auto ran = renderer::run_with_fallback(
        {{renderer::kOpenGl, renderer::kAnyAdapter}, false, false, renderer::RendererReason::testing_override}, options,
        window::ShellSwitches{},
        [&](const window::CreationContext&, const std::string&, renderer::RendererCode)
            -> std::expected<std::unique_ptr<window::AppFrame>, std::string> {
          return std::make_unique<Frame>(setup, body, done);
        });
    driver.join();
    theme::exchange_dark_mode(dark_before);
    theme::select_theme("classic");
    ASSERT_TRUE(ran) << ran.error();
  }

  // The X window of a title, for xdotool.
  std::string x11_window(const std::string& title) {
    const std::string found = run_tool({"/usr/bin/xdotool", "search", "--sync", "--name", fmt::format("^{}$", title)});
    return found.substr(0, found.find('\n'));
  }
  // Pointer input at window coordinates (pixels), as the X server delivers it.
  void pointer_to(const std::string& xid, float x, float y) {
    run_tool({"/usr/bin/xdotool", "mousemove", "--window", xid, std::to_string(static_cast<int>(x)),
              std::to_string(static_cast<int>(y))});
  }
  void button(const char* action, int which = 1) { run_tool({"/usr/bin/xdotool", action, std::to_string(which)}); }
  // Notches of the wheel: 5 turns towards the user (down), 4 away.
  void wheel(int notches) {
    run_tool({"/usr/bin/xdotool", "click", "--repeat", std::to_string(notches < 0 ? -notches : notches), "--delay",
              "30", notches < 0 ? "4" : "5"});
  }

  static std::filesystem::path artefacts() {
    const std::filesystem::path dir = std::filesystem::path(ZD_UI_ARTEFACTS) / "controls";
    std::filesystem::create_directories(dir);
    return dir;
  }

 private:
  class Frame : public fixture::FontFrame {
   public:
    Frame(const ControlsSetup& setup, Body body, const std::atomic<bool>& done)
        : FontFrame(setup.language, 13, 14), setup_(setup), body_(std::move(body)), done_(done) {}
    void draw() override {
      const ImVec2 size = ImGui::GetIO().DisplaySize;
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(size);
      ImGui::Begin("controls", nullptr,
                   ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoMove |
                       ImGuiWindowFlags_NoBackground);
      const paint::Painter p{ImGui::GetWindowDrawList(), ImGui::GetIO().DisplayFramebufferScale.x};
      paint::fill_rect_snapped(p, {0, 0, size.x, size.y}, theme::current_palette()[theme::Role::window]);
      {
        widgets::MirrorScope span(0, size.x, setup_.right_to_left);
        body_(size.x, size.y);
      }
      ImGui::End();
      if (done_) window::request_close();
    }

   private:
    const ControlsSetup& setup_;
    Body body_;
    const std::atomic<bool>& done_;
  };
};

// The node of `role` whose rectangle holds the point (pixels), from the last frame.
inline std::optional<fixture::UiNode> node_at(fixture::UiDriver& d, const fixture::UiWindow& w, widgets::NodeRole role,
                                              float x, float y) {
  for (const fixture::UiNode& n : d.nodes(w)) {
    if (n.role == role && x >= n.rect.x && x < n.rect.x + n.rect.width && y >= n.rect.y && y < n.rect.y + n.rect.height)
      return n;
  }
  return std::nullopt;
}

// The first node for which `match` holds, once there is one; none after the driver's wait.
inline std::optional<fixture::UiNode> wait_for_match(fixture::UiDriver& d, const fixture::UiWindow& w,
                                                     const std::function<bool(const fixture::UiNode&)>& match,
                                                     std::chrono::milliseconds wait = fixture::UiDriver::kWait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    for (const fixture::UiNode& n : d.nodes(w)) {
      if (match(n)) return n;
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Frames the window has drawn so far.
inline std::uint64_t frame_count(fixture::UiDriver& d, const fixture::UiWindow& w) {
  for (const fixture::UiWindow& x : d.windows()) {
    if (x.key == w.key) return x.frames;
  }
  return 0;
}
// Waits until the window has drawn a frame after `since` (read before the input that makes it).
inline bool wait_frame_after(fixture::UiDriver& d, const fixture::UiWindow& w, std::uint64_t since) {
  const auto deadline = std::chrono::steady_clock::now() + fixture::UiDriver::kWait;
  while (frame_count(d, w) <= since) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace zdtest
